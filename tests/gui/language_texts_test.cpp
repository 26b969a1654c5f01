// Texts from language files in the main window: substituted in one pass, so that a translation
// holding "%1" or "%2" stays as written, and the maker's credit line back with the built-in texts.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QGroupBox>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "platform/ini_file.h"
#include "settings/form_config.h"
#include "settings/kx_app.h"
#include "settings/language_manager.h"
#include "support/message_boxes.h"
#include "viewer/main_window.h"
#include "viewer/picture_info.h"
#include "viewer/preferences_access.h"
#include "widgets/tag_action.h"

namespace {

// Each name looks like a placeholder pattern, yet the first CRLF-separated line must still be the
// name as given plus the size, so "Gif %1" may not take the width 120 or any later argument.
TEST(LanguageTexts, PlaceholdersInAKindNameStayInTheInformationText) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime created(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The last name adds a lone percent sign and a placeholder number past every argument passed,
    // both of which must come through untouched.
    const char* const names[] = {"Gif %1", "Gif %2 %3", "100% Gif %9"};
    for (const char* name : names) {
        const QString text =
            InformationText(QString::fromUtf8(name), 120, 80, 8, 2000, created, english);
        EXPECT_EQ(text.split(QStringLiteral("\r\n")).front(),
                  QString::fromUtf8(name) + QStringLiteral(" (120 x 80) px"))
            << name;
    }
}

// Each test gets a fresh temporary folder, a text store and a main window built on that store,
// with boxes answered unattended into a log in the folder.
class LanguageTextsWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        MsgLog().SetUnattended(true);
        MsgLog().SetLogFileName(Dir.filePath(QStringLiteral("boxes.log")));
        Window = std::make_unique<TformPelo>(Texts);
        Window->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The window goes first, while boxes are still unattended, so anything it raises on the
        // way out still lands in the log.
        Window.reset();
        MsgLog().SetUnattended(false);
    }

    QTemporaryDir Dir;
    // Declared before Window, so even without TearDown the store outlives the window that holds
    // it.
    TTextStore Texts;
    std::unique_ptr<TformPelo> Window;
};

TEST_F(LanguageTextsWindow, PlaceholdersInTheCurrentWordStayInTheSpeedHint) {
    auto* speed = Window->findChild<QToolButton*>(QStringLiteral("toolButtonSpeed"));
    ASSERT_NE(speed, nullptr);
    // Index 2 is the speed of 100, as the main window tests check through DefaultPlaybackSpeed,
    // hence the ": 100%" ending.
    Window->SetSpeedIndex(2);
    for (const char* current : {"Now %1", "Now %2", "%1%2"}) {
        // The hint is read again after each new word, so the expectation only holds if the hint is
        // built from the store each time it is asked for.
        Texts.SetText(QStringLiteral("Specifications"), QStringLiteral("Current"),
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

    // Applying the built-in texts must restore both the stored credit and what status panel 0
    // shows, to the maker's line read before the change.
    Window->ApplyInternalTexts();
    EXPECT_EQ(Window->CreditText(), maker);
    EXPECT_EQ(Window->StatusPanelText(0), maker);
}

// The language chosen in the preferences window, while the program runs: both windows show it at
// once, and both go back to the built-in English with "Internal (English)".
TEST_F(LanguageTextsWindow, ChoosingALanguageInThePreferencesChangesBothWindows) {
    // Only this copied file is in the language folder, so the list holds the built-in entry at
    // index 0 and the file at index 1.
    const QString fileName = QStringLiteral("Pelo_00000a.lng");
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(PELO_TEST_LANGUAGE_DIR "/") + fileName, Dir.filePath(fileName)));
    TKx_App app(Window.get());
    // Parented to the window, the preferences window is deleted with it in TearDown.
    auto* config = new TformConfig(*Window, app, Texts, Window.get());
    TLanguageManager& languages = *config->LanguageManager();
    languages.SetLanguageFolders({Dir.path()});
    languages.RefreshLanguageList();
    ASSERT_EQ(config->comboBoxLanguage->count(), 2);

    const TIniFile spanish(Dir.filePath(fileName));
    // The expected texts come from the copied file itself, trimmed, so the test holds no
    // translated strings.
    const auto translated = [&](const char* Section, const char* Key) {
        return spanish.ReadString(QLatin1String(Section), QLatin1String(Key), QString()).trimmed();
    };
    struct Shown {
        const char* Section;
        const char* Key;
        std::function<QString()> Text;
        const char* English;
    };
    const Shown shown[] = {
        {"Actions", "OpenFile", [&] { return Window->actionOpenFile->text(); }, "Open"},
        {"Zoom", "zoomToWidth", [&] { return Window->ZoomItems[1]->text(); }, "Adjust to &width"},
        {"Preferences", "Loop", [&] { return config->checkBoxLoop->text(); }, "C&ontinuous"},
        {"Preferences", "Button_Cancel", [&] { return config->buttonCancel->text(); }, "Cancel"},
        {"LanguageFile", "ButtonHint", [&] { return config->btnLng->toolTip(); },
         "Create language file"},
    };

    languages.SelectIndex(1);
    EXPECT_FALSE(Window->LanguageInternal());
    EXPECT_EQ(Window->LanguageID(), 0x000a);
    for (const Shown& s : shown) {
        // An empty key would let an empty widget text match, so each key must first be found in
        // the file.
        EXPECT_FALSE(translated(s.Section, s.Key).isEmpty()) << s.Key;
        EXPECT_EQ(s.Text(), translated(s.Section, s.Key)) << s.Key;
    }
    EXPECT_EQ(config->groupBoxShow->title(), u' ' + translated("Preferences", "GroupShow") + u' ');

    languages.SelectIndex(0);
    EXPECT_TRUE(Window->LanguageInternal());
    for (const Shown& s : shown)
        EXPECT_EQ(s.Text(), QString::fromUtf8(s.English)) << s.Key;
    EXPECT_EQ(config->groupBoxShow->title(), QStringLiteral(" Show "));
}

} // namespace
