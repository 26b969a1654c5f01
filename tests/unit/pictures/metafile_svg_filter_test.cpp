// The helper's SVG filter: every way an SVG document can name something outside itself is
// removed, and what stays inside (local references, inline raster images, text) is kept.
#include <gtest/gtest.h>

#include <QByteArray>

#include "platform/pictures/metafile_svg_filter.h"

namespace {

constexpr const char* Open = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                             "xmlns:xlink=\"http://www.w3.org/1999/xlink\">";
// A 1 x 1 PNG's first bytes, and an SVG document's, in base64.
constexpr const char* PngData = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB";
constexpr const char* SvgData = "data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53";

struct TFilterCase {
    const char* Name;
    QByteArray Body; // between <svg ...> and </svg>
    QByteArray Gone; // must not be in the output (empty when nothing in particular)
    QByteArray Kept; // must be in the output (empty when nothing in particular)
};

void PrintTo(const TFilterCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class MetafileSvgFilterTest : public testing::TestWithParam<TFilterCase> {};

TEST_P(MetafileSvgFilterTest, RemovesOutsideReferencesOnly) {
    const TFilterCase& c = GetParam();
    const auto out = ConfineSvg(QByteArray(Open) + c.Body + "</svg>");
    ASSERT_TRUE(out.has_value());
    if (!c.Gone.isEmpty()) {
        EXPECT_FALSE(out->contains(c.Gone)) << out->constData();
    }
    EXPECT_TRUE(out->contains(c.Kept)) << out->constData();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MetafileSvgFilterTest,
    testing::Values(
        TFilterCase{"ImageOfAPath", "<image xlink:href=\"/etc/passwd\" width=\"9\"/>", "passwd",
                    ""},
        TFilterCase{"ImageOfAFileUrl", "<image xlink:href=\" file:///etc/hosts\"/><rect/>", "hosts",
                    "<rect"},
        TFilterCase{"UnprefixedHref", "<image href=\"/etc/passwd\"/>", "passwd", ""},
        TFilterCase{"OtherPrefix",
                    "<image xmlns:l=\"http://www.w3.org/1999/xlink\" l:href=\"/etc/passwd\"/>",
                    "passwd", ""},
        TFilterCase{"InlineSvgImage", QByteArray("<image xlink:href=\"") + SvgData + "\"/>",
                    "svg+xml", ""},
        TFilterCase{"InlineDataAfterASpace",
                    QByteArray("<image xlink:href=\" ") + PngData + "/../../etc/passwd\"/>",
                    "passwd", ""},
        TFilterCase{"InlinePngImage", QByteArray("<image xlink:href=\"") + PngData + "\"/>", "",
                    PngData},
        // Long inline data takes another path through the filter than short data.
        TFilterCase{"LongInlinePngImage",
                    QByteArray("<image xlink:href=\"") + PngData + QByteArray(6000, 'A') + "B\"/>",
                    "", QByteArray(PngData) + QByteArray(6000, 'A') + "B\""},
        TFilterCase{"LongPngDataBeforeSvgData",
                    QByteArray("<image xlink:href=\"") + PngData + QByteArray(6000, 'A') +
                        (SvgData + 19) + QByteArray(6000, 'A') + "\"/>",
                    "PHN2Zy", ""},
        TFilterCase{"UseOfAnotherFile", "<use xlink:href=\"/tmp/other.svg#a\"/>", "other.svg",
                    "<use"},
        TFilterCase{"LocalUse", "<use xlink:href=\"#a\"/>", "", "xlink:href=\"#a\""},
        TFilterCase{"FillFromAnotherFile", "<rect fill=\"url(/tmp/g.svg#g)\"/>", "g.svg", "<rect"},
        TFilterCase{"StyleFromAnotherFile", "<rect style=\"fill:url('/tmp/g.svg#g')\"/>", "g.svg",
                    "<rect"},
        TFilterCase{"LocalFill", "<rect fill=\"url(#g)\"/>", "", "url(#g)"},
        TFilterCase{"SheetImport", "<style>@import url(/tmp/a.css); rect{fill:red}</style>",
                    "a.css", "<style"},
        TFilterCase{"ProcessingInstruction", "<?xml-stylesheet href=\"/tmp/a.css\"?><rect/>",
                    "a.css", "<rect"},
        TFilterCase{"TextWithMarkupCharacters", "<text><![CDATA[a<b&c]]></text>", "<b",
                    "a&lt;b&amp;c"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MetafileSvgFilterTest, DocumentTypeAndItsEntitiesAreDropped) {
    const auto out = ConfineSvg("<!DOCTYPE svg [<!ENTITY e SYSTEM \"/etc/passwd\">]>"
                                "<svg><text>&e;</text></svg>");
    // Either refused, or kept without the declaration and without the file's contents.
    if (out) {
        EXPECT_FALSE(out->contains("passwd")) << out->constData();
        EXPECT_FALSE(out->contains("ENTITY")) << out->constData();
    }
}

TEST(MetafileSvgFilterTest, MalformedDocumentIsRefused) {
    EXPECT_FALSE(ConfineSvg("<svg><text>a<b</text></svg>").has_value());
}

} // namespace
