// Hostile metafiles: text that closes the markup the metafile libraries wrap it in and adds an
// image of a local file, and a tiny polygon that takes the drawing code minutes. Neither may
// reach the file nor hold up the caller beyond the time limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include <QImage>
#include <QTemporaryDir>

#include "picture_files.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/metafile_converter.h"
#include "platform/stream.h"

namespace {

using namespace std::chrono_literals;

// Generous: the load's own limit, and start-up on a busy machine.
const auto LoadDeadline = std::chrono::milliseconds(MetafileTimeLimitMs) + 2s;

struct TMarkupCase {
    const char* Name;
    bool Enhanced;
    bool Fifo; // the image names a FIFO nobody writes; else a green picture file
};

void PrintTo(const TMarkupCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class MetafileMarkupTest : public testing::TestWithParam<TMarkupCase> {};

// The text closes the library's text element (and, for enhanced metafiles, the character data
// section around the text) and adds an image covering the picture. The metafile library cuts
// texts of 127 characters or more, so the path must be short.
TBytes InjectingFile(bool Enhanced, const std::string& Path) {
    const std::string image = "</text><image xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                              "width=\"99\" height=\"80\" xlink:href=\"" +
                              Path + "\"/><text>";
    if (!Enhanced)
        return MakeMetafileWithText(image);
    const std::string text = "]]>" + image + "<![CDATA[";
    return MakeEnhancedMetafileWithText(std::u16string(text.begin(), text.end()));
}

TEST_P(MetafileMarkupTest, TextCannotMakeTheViewerReadAFile) {
    const TMarkupCase& c = GetParam();
    QTemporaryDir folder("/tmp/pm-XXXXXX");
    const std::string target = folder.filePath(c.Fifo ? "f" : "m").toStdString();
    if (c.Fifo) {
        ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    } else {
        QImage marker(100, 80, QImage::Format_RGB32);
        marker.fill(Qt::green);
        ASSERT_TRUE(marker.save(QString::fromStdString(target), "PNG"));
    }
    TMemoryStream stream(InjectingFile(c.Enhanced, target));
    TMetafile metafile;
    auto load = std::async(std::launch::async, [&] {
        try {
            metafile.LoadFromStream(stream);
        } catch (const EInvalidGraphic&) {
        }
    });
    if (load.wait_for(LoadDeadline) != std::future_status::ready) {
        ADD_FAILURE() << "the load waits on the FIFO the metafile names";
        // A writer coming and going lets the blocked reader go on.
        const int writer = open(target.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
    }
    load.get();
    if (metafile.Empty())
        return;
    TBitmap bitmap(metafile.Width(), metafile.Height(), pf32bit);
    bitmap.Canvas().Brush().Color = clWhite;
    bitmap.Canvas().FillRect({0, 0, metafile.Width(), metafile.Height()});
    bitmap.Canvas().Draw(0, 0, metafile);
    int green = 0;
    for (int y = 0; y < metafile.Height(); ++y)
        for (int x = 0; x < metafile.Width(); ++x)
            green += bitmap.PixelColor(x, y) == 0x00FF00 ? 1 : 0; // TColor is 0x00BBGGRR
    EXPECT_EQ(green, 0) << "the picture file the metafile names is shown";
}

INSTANTIATE_TEST_SUITE_P(Kinds, MetafileMarkupTest,
                         testing::Values(TMarkupCase{"EnhancedMarker", true, false},
                                         TMarkupCase{"EnhancedFifo", true, true},
                                         TMarkupCase{"StandardMarker", false, false},
                                         TMarkupCase{"StandardFifo", false, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MetafileBudgetTest, RandomPolygonLoadsAndDrawsWithinTheLimit) {
    // 1.3 KB: a picture of 8000 x 8000 pixels, each row crossed by dozens of edges.
    TMemoryStream stream(MakeEnhancedMetafileWithPolygon(8000, 150, 1));
    TMetafile metafile;
    const auto start = std::chrono::steady_clock::now();
    try {
        metafile.LoadFromStream(stream);
        TBitmap bitmap(metafile.Width(), metafile.Height(), pf32bit);
        bitmap.Canvas().Draw(0, 0, metafile);
        // The window draws again at another size when zoomed.
        TBitmap zoomed(metafile.Width() * 3, metafile.Height() * 3, pf32bit);
        zoomed.Canvas().StretchDraw({0, 0, zoomed.Width(), zoomed.Height()}, metafile);
    } catch (const EInvalidGraphic&) {
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, LoadDeadline);
}

} // namespace
