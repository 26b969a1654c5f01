// Texts from language files in the main window: substituted in one pass, so that a translation
// holding "%1" or "%2" stays as written, and the maker's credit line back with the built-in texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QTemporaryDir>
#include <QToolButton>

#include "support/message_boxes.h"
#include "viewer/main_window.h"
#include "viewer/picture_info.h"
#include "viewer/preferences_access.h"

namespace {

TEST(LanguageTexts, PlaceholdersInAKindNameStayInTheInformationText) {
    const QLocale English(QLocale::English, QLocale::UnitedStates);
    const QDateTime Created(QDate(2024, 3, 5), QTime(14, 7, 9));
    const char* const Names[] = {"Gif %1", "Gif %2 %3", "100% Gif %9"};
    for (const char* Name : Names) {
        const QString Text =
            InformationText(QString::fromUtf8(Name), 120, 80, 8, 2000, Created, English);
        EXPECT_EQ(Text.split(QStringLiteral("\r\n")).front(),
                  QString::fromUtf8(Name) + QStringLiteral(" (120 x 80) px"))
            << Name;
    }
}

class LanguageTextsWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        MsgLog().SetUnattended(true);
        MsgLog().SetLogFileName(Dir.filePath(QStringLiteral("boxes.log")));
        Window = std::make_unique<TformPelo>();
        Window->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        Window.reset();
        MsgLog().SetUnattended(false);
    }

    QTemporaryDir Dir;
    std::unique_ptr<TformPelo> Window;
};

TEST_F(LanguageTextsWindow, PlaceholdersInTheCurrentWordStayInTheSpeedHint) {
    auto* Speed = Window->findChild<QToolButton*>(QStringLiteral("toolButtonSpeed"));
    ASSERT_NE(Speed, nullptr);
    Window->SetSpeedIndex(2);
    for (const char* Current : {"Now %1", "Now %2", "%1%2"}) {
        Window->SetText(QStringLiteral("Specifications"), QStringLiteral("Current"),
                        QString::fromUtf8(Current));
        EXPECT_TRUE(Window->ToolButtonHint(Speed).endsWith(QString::fromUtf8(Current) +
                                                           QStringLiteral(": 100%")))
            << Window->ToolButtonHint(Speed).toStdString();
    }
}

TEST_F(LanguageTextsWindow, TheBuiltInTextsBringBackTheMakersCreditLine) {
    const QString Maker = Window->CreditText();
    ASSERT_FALSE(Maker.isEmpty());
    // A language file with a credit line of its own, shown while no hint is.
    Window->SetCreditText(QStringLiteral("Traducido por Alguien"));
    Window->kx_AppliHint(QString());
    ASSERT_EQ(Window->StatusPanelText(0), QStringLiteral("Traducido por Alguien"));

    Window->ApplyInternalTexts();
    EXPECT_EQ(Window->CreditText(), Maker);
    EXPECT_EQ(Window->StatusPanelText(0), Maker);
}

} // namespace
