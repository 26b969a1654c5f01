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

QString Program() {
    return QCoreApplication::applicationFilePath();
}

TEST(VersionInformation, QueryOfTheRunningProgram) {
    QByteArray Translation;
    ASSERT_TRUE(
        QueryVersionValue(Program(), QStringLiteral("\\VarFileInfo\\Translation"), Translation));
    EXPECT_EQ(Translation, QByteArray("\x09\x04\xe4\x04", 4));
    QByteArray Raw;
    ASSERT_TRUE(QueryVersionValue(Program(),
                                  QStringLiteral("\\StringFileInfo\\040904e4\\ProductName"), Raw));
    EXPECT_EQ(Raw, QByteArray("Pelo", 5)); // with its terminating zero

    QList<TVersionItem> Items{{QStringLiteral("FileVersion"), QString()},
                              {QStringLiteral("CompanyName"), QString()},
                              {QStringLiteral("NoSuchItem"), QStringLiteral("kept")},
                              {QStringLiteral("LegalCopyright"), QStringLiteral("kept too")}};
    ASSERT_TRUE(ReadVersionStrings(Program(), Items));
    EXPECT_EQ(Items[0].Value, QStringLiteral(PELO_TEST_PROJECT_VERSION));
    EXPECT_EQ(Items[1].Value, QString::fromUtf8(MakerCompanyName));
    EXPECT_EQ(Items[2].Value, QStringLiteral("kept"));
    EXPECT_EQ(Items[3].Value, QStringLiteral("kept too")); // empty values leave the item alone
    EXPECT_EQ(ProgramFileVersion(), QStringLiteral(PELO_TEST_PROJECT_VERSION));

    // Other files carry no version information.
    QList<TVersionItem> Other{{QStringLiteral("FileVersion"), QStringLiteral("none")}};
    EXPECT_FALSE(ReadVersionStrings(QStringLiteral("/bin/sh"), Other));
    EXPECT_FALSE(ReadVersionStrings(QString(), Other));
    EXPECT_EQ(Other[0].Value, QStringLiteral("none"));
}

TEST(RecolourBitmap, ReplacesMatchingPixelsOnly) {
    QImage Image(3, 2, QImage::Format_RGB32);
    Image.fill(qRgb(128, 128, 128));
    Image.setPixel(1, 1, qRgb(1, 2, 3));
    Image.setPixel(2, 0, qRgb(9, 9, 9));
    const QRgb Source[] = {qRgb(128, 128, 128), qRgb(9, 9, 9)};
    const QRgb Target[] = {qRgb(100, 101, 102), qRgb(7, 7, 7)};
    RecolourBitmap(Image, Source, Target);
    EXPECT_EQ(Image.pixel(0, 0), qRgb(100, 101, 102));
    EXPECT_EQ(Image.pixel(1, 1), qRgb(1, 2, 3));
    EXPECT_EQ(Image.pixel(2, 0), qRgb(7, 7, 7));

    QImage Indexed(2, 1, QImage::Format_Indexed8);
    Indexed.setColorTable({qRgb(128, 128, 128), qRgb(0, 0, 0)});
    Indexed.setPixel(0, 0, 0);
    Indexed.setPixel(1, 0, 1);
    RecolourBitmap(Indexed, std::span(Source, 1), std::span(Target, 1));
    EXPECT_EQ(Indexed.pixel(0, 0), qRgb(100, 101, 102));
    EXPECT_EQ(Indexed.pixel(1, 0), qRgb(0, 0, 0));
}

TEST(AboutBox, TextsFromTheVersionInformation) {
    SelectCatalogue(clEnglish);
    TKX_FormAbout About;
    EXPECT_EQ(About.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(About.GB_Application->title(), QStringLiteral(" Pelo "));
    EXPECT_EQ(About.Label_Ap_Version->text(),
              QStringLiteral("Version ") + QStringLiteral(PELO_TEST_PROJECT_VERSION));
    // No LegalCopyright: "© " and the maker, then the year.
    EXPECT_EQ(About.Label_Ap_Copyright->text(), QStringLiteral("© Varnholt 2026"));
    // Three ";"-separated parts, blanks after the ";" dropped.
    const QStringList Lines = About.Memo_AP_Info->toPlainText().split(u'\n');
    ASSERT_EQ(Lines.size(), 3);
    EXPECT_FALSE(Lines[1].startsWith(u' '));
    EXPECT_FALSE(Lines[2].startsWith(u' '));
    EXPECT_EQ(About.lklContactEMail->text(), QString::fromUtf8(MakerEMail));
    EXPECT_EQ(About.lklContactWWW->text(), QString::fromUtf8(MakerWebAddress));
    EXPECT_TRUE(About.Memo_AP_Info->isReadOnly());
    EXPECT_EQ(About.Memo_AP_Info->focusPolicy(), Qt::NoFocus);

    SelectCatalogue(clSpanish);
    TKX_FormAbout Sobre;
    EXPECT_EQ(Sobre.windowTitle(), QStringLiteral("Sobre"));
    EXPECT_TRUE(Sobre.Label_Ap_Version->text().startsWith(QStringLiteral("Versión ")));
    SelectCatalogue(clEnglish);
}

TEST(AboutBox, LayoutRules) {
    TKX_FormAbout About;
    About.show();
    QApplication::processEvents();
    EXPECT_EQ(About.width(), 425);
    // The version line is as high as "Mg" in its font plus 2.
    EXPECT_EQ(About.Label_Ap_Version->height(),
              QFontMetrics(About.Label_Ap_Version->font()).height() + 2);
    // The icon sits at the top-left of its column, the right part beside it.
    EXPECT_LT(About.Img_AP_Icon->geometry().right(), About.Label_Ap_Version->x());
    EXPECT_EQ(About.Img_AP_Icon->size(), QSize(32, 32));
    EXPECT_EQ(About.Img_Logo->size(), QSize(56, 56));
    // Groups stack without overlapping inside the window.
    EXPECT_LE(About.GB_Application->geometry().bottom(), About.GB_Maker->y());
    EXPECT_LE(About.GB_Maker->geometry().bottom(), About.PanelButtons->y());
    EXPECT_LE(About.PanelButtons->geometry().bottom(), About.height());
    EXPECT_GE(About.GB_Maker->height(), 83);
    EXPECT_EQ(About.PanelButtons->height(), 34);
    // The description fits its memo without scrolling.
    EXPECT_FALSE(About.Memo_AP_Info->verticalScrollBar()->isVisible());

    // Without an Info handler, Ok alone and centred.
    EXPECT_FALSE(About.B_Info->isVisible());
    const QRect Ok = About.B_Ok->geometry();
    EXPECT_LE(std::abs(Ok.center().x() - About.PanelButtons->width() / 2), 1);
    EXPECT_LE(std::abs(Ok.center().y() - About.PanelButtons->height() / 2), 1);
    EXPECT_TRUE(About.B_Ok->hasFocus() || QApplication::focusWidget() == nullptr);
    About.close();

    TKX_FormAbout WithInfo;
    int InfoClicks = 0;
    WithInfo.OnInfoClick = [&InfoClicks] { ++InfoClicks; };
    WithInfo.show();
    QApplication::processEvents();
    ASSERT_TRUE(WithInfo.B_Info->isVisible());
    const QRect First = WithInfo.B_Ok->geometry();
    const QRect Second = WithInfo.B_Info->geometry();
    EXPECT_EQ(Second.left() - First.right() - 1, First.left()); // the same gap
    EXPECT_GE(Second.width(), First.width());
    WithInfo.B_Info->click();
    EXPECT_EQ(InfoClicks, 1);
}

TEST(AboutBox, LongAddressGrowsTheMakerGroup) {
    TKX_FormAbout About;
    const int Height = About.height();
    const int MakerHeight = About.GB_Maker->height();
    EXPECT_EQ(About.Memo_Address->height(), 56); // as high as the logo
    About.Memo_Address->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
    About.LayoutParts();
    const int Growth = About.GB_Maker->height() - MakerHeight;
    EXPECT_GT(Growth, 0);
    EXPECT_EQ(About.height(), Height + Growth);
    EXPECT_EQ(About.Memo_Address->height(), 56 + Growth);
}

TEST(AboutBox, MailUrlCarriesTheSubject) {
    const QUrl Url(TKX_FormAbout::MailUrl(QStringLiteral("pelo@varnholt.example"),
                                          QStringLiteral("Pelo & friends")));
    EXPECT_EQ(Url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(Url.path(), QStringLiteral("pelo@varnholt.example"));
    EXPECT_EQ(QUrlQuery(Url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Pelo & friends"));
}

} // namespace
