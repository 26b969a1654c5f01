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
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime created(QDate(2024, 3, 5), QTime(14, 7, 9));
    const char* const names[] = {"Gif %1", "Gif %2 %3", "100% Gif %9"};
    for (const char* name : names) {
        const QString text =
            InformationText(QString::fromUtf8(name), 120, 80, 8, 2000, created, english);
        EXPECT_EQ(text.split(QStringLiteral("\r\n")).front(),
                  QString::fromUtf8(name) + QStringLiteral(" (120 x 80) px"))
            << name;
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
    auto* speed = Window->findChild<QToolButton*>(QStringLiteral("toolButtonSpeed"));
    ASSERT_NE(speed, nullptr);
    Window->SetSpeedIndex(2);
    for (const char* current : {"Now %1", "Now %2", "%1%2"}) {
        Window->SetText(QStringLiteral("Specifications"), QStringLiteral("Current"),
                        QString::fromUtf8(current));
        EXPECT_TRUE(Window->ToolButtonHint(speed).endsWith(QString::fromUtf8(current) +
                                                           QStringLiteral(": 100%")))
            << Window->ToolButtonHint(speed).toStdString();
    }
}

TEST_F(LanguageTextsWindow, TheBuiltInTextsBringBackTheMakersCreditLine) {
    const QString maker = Window->CreditText();
    ASSERT_FALSE(maker.isEmpty());
    // A language file with a credit line of its own, shown while no hint is.
    Window->SetCreditText(QStringLiteral("Traducido por Alguien"));
    Window->kx_AppliHint(QString());
    ASSERT_EQ(Window->StatusPanelText(0), QStringLiteral("Traducido por Alguien"));

    Window->ApplyInternalTexts();
    EXPECT_EQ(Window->CreditText(), maker);
    EXPECT_EQ(Window->StatusPanelText(0), maker);
}

} // namespace
