/*
 * These tests cover the about box support. They read the version information of the running test
 * executable, both as raw values and as named strings. They recolour images by exact colour match,
 * and they check the TKX_FormAbout dialog: its texts, its layout rules, the way the maker group
 * grows, and its mail link. The dialog takes its texts from the global catalogue chosen with
 * SelectCatalogue, so a test that switches language switches back to English. Tests that measure
 * geometry first show the dialog and process events, so the layout is settled before they measure.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QUrlQuery>

#include "support/about_box.h"
#include "support/image_label.h"
#include "support/link_label.h"
#include "support/maker.h"
#include "support/message_catalogue.h"

namespace {

// The test executable itself is the file whose version information the tests read.
QString Program() {
    return QCoreApplication::applicationFilePath();
}

TEST(VersionInformation, QueryOfTheRunningProgram) {
    QByteArray translation;
    // QueryVersionValue returns the bytes stored under a resource path unchanged, so the result is
    // compared as a byte array and not as text.
    ASSERT_TRUE(
        QueryVersionValue(Program(), QStringLiteral("\\VarFileInfo\\Translation"), translation));
    EXPECT_EQ(translation, QByteArray("\x09\x04\xe4\x04", 4));
    QByteArray raw;
    ASSERT_TRUE(QueryVersionValue(Program(),
                                  QStringLiteral("\\StringFileInfo\\040904e4\\ProductName"), raw));
    EXPECT_EQ(raw, QByteArray("Pelo", 5)); // with its terminating zero

    // Each item is looked up by name and overwritten only when a value is found. NoSuchItem and
    // LegalCopyright show that their preset Value survives otherwise.
    QList<TVersionItem> items{{QStringLiteral("FileVersion"), QString()},
                              {QStringLiteral("CompanyName"), QString()},
                              {QStringLiteral("NoSuchItem"), QStringLiteral("kept")},
                              {QStringLiteral("LegalCopyright"), QStringLiteral("kept too")}};
    ASSERT_TRUE(ReadVersionStrings(Program(), items));
    EXPECT_EQ(items[0].Value, QStringLiteral(PELO_TEST_PROJECT_VERSION));
    EXPECT_EQ(items[1].Value, QString::fromUtf8(MakerCompanyName));
    EXPECT_EQ(items[2].Value, QStringLiteral("kept"));
    EXPECT_EQ(items[3].Value, QStringLiteral("kept too")); // empty values leave the item alone
    // ProgramFileVersion gives the same file version without needing an item list.
    EXPECT_EQ(ProgramFileVersion(), QStringLiteral(PELO_TEST_PROJECT_VERSION));

    // Other files carry no version information.
    QList<TVersionItem> other{{QStringLiteral("FileVersion"), QStringLiteral("none")}};
    // A file without version information, or an empty path, makes the read return false and leaves
    // every item as it was.
    EXPECT_FALSE(ReadVersionStrings(QStringLiteral("/bin/sh"), other));
    EXPECT_FALSE(ReadVersionStrings(QString(), other));
    EXPECT_EQ(other[0].Value, QStringLiteral("none"));
}

// The source and target arrays are paired by index. Grey becomes (100,101,102) and (9,9,9) becomes
// (7,7,7), while (1,2,3) is in neither list and stays.
TEST(RecolourBitmap, ReplacesMatchingPixelsOnly) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    image.setPixel(1, 1, qRgb(1, 2, 3));
    image.setPixel(2, 0, qRgb(9, 9, 9));
    const QRgb source[] = {qRgb(128, 128, 128), qRgb(9, 9, 9)};
    const QRgb target[] = {qRgb(100, 101, 102), qRgb(7, 7, 7)};
    RecolourBitmap(image, source, target);
    EXPECT_EQ(image.pixel(0, 0), qRgb(100, 101, 102));
    EXPECT_EQ(image.pixel(1, 1), qRgb(1, 2, 3));
    EXPECT_EQ(image.pixel(2, 0), qRgb(7, 7, 7));

    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(128, 128, 128), qRgb(0, 0, 0)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    // One-element spans pass only the first pair. The indexed pixel with colour index 0 (grey)
    // reads back as the target colour, and index 1 (black) is left alone.
    RecolourBitmap(indexed, std::span(source, 1), std::span(target, 1));
    EXPECT_EQ(indexed.pixel(0, 0), qRgb(100, 101, 102));
    EXPECT_EQ(indexed.pixel(1, 0), qRgb(0, 0, 0));
}

TEST(AboutBox, TextsFromTheVersionInformation) {
    SelectCatalogue(clEnglish);
    TKX_FormAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.GB_Application->title(), QStringLiteral(" Pelo "));
    // The version line is the catalogue's ctVersion text, one blank, then the project version.
    EXPECT_EQ(about.Label_Ap_Version->text(),
              CatalogueText(ctVersion) + u' ' + QStringLiteral(PELO_TEST_PROJECT_VERSION));
    // No LegalCopyright: "© " and the maker, then the year.
    EXPECT_EQ(about.Label_Ap_Copyright->text(), QStringLiteral("© Varnholt 2026"));
    // Three ";"-separated parts, blanks after the ";" dropped.
    const QStringList lines = about.Memo_AP_Info->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_FALSE(lines[1].startsWith(u' '));
    EXPECT_FALSE(lines[2].startsWith(u' '));
    EXPECT_EQ(about.lklContactEMail->text(), QString::fromUtf8(MakerEMail));
    EXPECT_EQ(about.lklContactWWW->text(), QString::fromUtf8(MakerWebAddress));
    EXPECT_TRUE(about.Memo_AP_Info->isReadOnly());
    EXPECT_EQ(about.Memo_AP_Info->focusPolicy(), Qt::NoFocus);

    SelectCatalogue(clSpanish);
    TKX_FormAbout sobre;
    EXPECT_EQ(sobre.windowTitle(), QStringLiteral("Sobre"));
    // The version line is in the catalogue's language of the moment it is made.
    EXPECT_EQ(sobre.Label_Ap_Version->text(),
              CatalogueText(ctVersion) + u' ' + QStringLiteral(PELO_TEST_PROJECT_VERSION));
    // This proves the second dialog took its text from the Spanish catalogue, not from the first
    // dialog.
    EXPECT_NE(sobre.Label_Ap_Version->text(), about.Label_Ap_Version->text());
    // The catalogue is global, so English is restored for the tests that follow.
    SelectCatalogue(clEnglish);
}

TEST(AboutBox, LayoutRules) {
    TKX_FormAbout about;
    about.show();
    QApplication::processEvents();
    // The dialog width is fixed, whatever its content.
    EXPECT_EQ(about.width(), 425);
    // The version line is as high as "Mg" in its font plus 2.
    EXPECT_EQ(about.Label_Ap_Version->height(),
              QFontMetrics(about.Label_Ap_Version->font()).height() + 2);
    // The icon sits at the top-left of its column, the right part beside it.
    EXPECT_LT(about.Img_AP_Icon->geometry().right(), about.Label_Ap_Version->x());
    EXPECT_EQ(about.Img_AP_Icon->size(), QSize(32, 32));
    EXPECT_EQ(about.Img_Logo->size(), QSize(56, 56));
    // Groups stack without overlapping inside the window.
    EXPECT_LE(about.GB_Application->geometry().bottom(), about.GB_Maker->y());
    EXPECT_LE(about.GB_Maker->geometry().bottom(), about.PanelButtons->y());
    EXPECT_LE(about.PanelButtons->geometry().bottom(), about.height());
    EXPECT_GE(about.GB_Maker->height(), 83);
    EXPECT_EQ(about.PanelButtons->height(), 34);
    // The description fits its memo without scrolling.
    EXPECT_FALSE(about.Memo_AP_Info->verticalScrollBar()->isVisible());

    // Without an Info handler, Ok alone and centred.
    EXPECT_FALSE(about.B_Info->isVisible());
    const QRect ok = about.B_Ok->geometry();
    // The tolerance of 1 absorbs integer rounding. For example, a button spanning x 10..89 has
    // center 49, while a 100-wide panel gives 50.
    EXPECT_LE(std::abs(ok.center().x() - about.PanelButtons->width() / 2), 1);
    EXPECT_LE(std::abs(ok.center().y() - about.PanelButtons->height() / 2), 1);
    // The check also passes when no widget has focus at all.
    EXPECT_TRUE(about.B_Ok->hasFocus() || QApplication::focusWidget() == nullptr);
    about.close();

    TKX_FormAbout withInfo;
    int infoClicks = 0;
    withInfo.OnInfoClick = [&infoClicks] { ++infoClicks; };
    withInfo.show();
    QApplication::processEvents();
    ASSERT_TRUE(withInfo.B_Info->isVisible());
    const QRect first = withInfo.B_Ok->geometry();
    const QRect second = withInfo.B_Info->geometry();
    // right() is inclusive, so right()+1 is the first pixel after Ok. For example, Ok at 10..84
    // and Info at 95 give 95-84-1 = 10, the same as Ok's left margin.
    EXPECT_EQ(second.left() - first.right() - 1, first.left()); // the same gap
    EXPECT_GE(second.width(), first.width());
    withInfo.B_Info->click();
    EXPECT_EQ(infoClicks, 1);
}

// The dialog is never shown here; after the address text changes, LayoutParts is called directly
// to recompute the layout.
TEST(AboutBox, LongAddressGrowsTheMakerGroup) {
    TKX_FormAbout about;
    const int height = about.height();
    const int makerHeight = about.GB_Maker->height();
    EXPECT_EQ(about.Memo_Address->height(), 56); // as high as the logo
    about.Memo_Address->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
    about.LayoutParts();
    const int growth = about.GB_Maker->height() - makerHeight;
    EXPECT_GT(growth, 0);
    // The window and the address memo grow by exactly the amount the maker group grew, so nothing
    // else moves or shrinks.
    EXPECT_EQ(about.height(), height + growth);
    EXPECT_EQ(about.Memo_Address->height(), 56 + growth);
}

TEST(AboutBox, MailUrlCarriesTheSubject) {
    // The "&" in the subject must be encoded. Decoding the subject query item must give it back
    // whole, not cut at the "&" into a second item.
    const QUrl url(TKX_FormAbout::MailUrl(QStringLiteral("pelo@varnholt.example"),
                                          QStringLiteral("Pelo & friends")));
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("pelo@varnholt.example"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Pelo & friends"));
}

} // namespace
