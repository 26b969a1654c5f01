// A language manager over temporary folders, a main window that keeps its texts in a table, and
// message boxes answered unattended into a log.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>

#include "settings/language_manager.h"
#include "settings/main_window_link.h"
#include "settings/text_catalogue.h"
#include "settings/text_store.h"
#include "support/link_label.h"
#include "support/message_catalogue.h"
#include "tests/unit/support/unattended_log.h"

// Implements TMainWindowLink with fixed answers for the look-and-feel members, while the language
// id, name, internal flag and credit text live in public fields that tests read back directly.
class TTextWindow : public TMainWindowLink {
public:
    // Calling ApplyInternalTexts here makes each new window start as the built-in language (id 9,
    // internal), with the English catalogue selected and a credit text set.
    TTextWindow() { ApplyInternalTexts(); }

    void SetBackColor(TColor) override {}
    TColor BackColor() const override { return 0; }
    void SetCommentsVisible(bool) override {}
    bool CommentsVisible() const override { return true; }
    void SetSpeedIndex(int) override {}
    int SpeedIndex() const override { return 2; }
    void SetZoomMode(TZoomMode) override {}
    TZoomMode ZoomMode() const override { return zmActualSize; }
    void RefreshHints() override {}
    void SetToolBarPosition(TToolBarPosition) override {}
    void SetBrowserTiming(bool) override {}
    void SetToolBarBorders(bool, bool, bool, bool) override {}
    void SetStatusBarVisible(bool) override {}
    void SetShowHints(bool) override {}
    void SetMinClientSize(int, int) override {}
    int MinClientWidth() const override { return -1; }
    int MinClientHeight() const override { return -1; }

    int LanguageID() const override { return FId; }
    QString LanguageName() const override { return FName; }
    bool LanguageInternal() const override { return FInternal; }
    // Only stores the three values. Tests check FId, FName and FInternal to see which language the
    // manager chose.
    void SetLanguage(int Id, const QString& Name, bool Internal) override {
        FId = Id;
        FName = Name;
        FInternal = Internal;
    }
    // Resets the window to the built-in language. UseInternalTexts calls it after resetting the
    // text store, so that both sides agree.
    void ApplyInternalTexts() override {
        SetLanguage(9, QStringLiteral("Internal (English)"), true);
        SelectCatalogue(clEnglish);
        FCredit = QStringLiteral("Pelo © Varnholt - www.varnholt.example");
    }
    QString CreditText() const override { return FCredit; }
    void SetCreditText(const QString& Text) override { FCredit = Text; }
    QString ApplicationTitle() const override { return QStringLiteral("Pelo"); }

    int FId = 9;
    QString FName;
    bool FInternal = true;
    QString FCredit;
};

// Gives each test a manager wired to a combo box, a tool button and a link label inside one parent
// widget. Its language folder is a fresh temporary folder, so only files that a test writes there
// can be listed or loaded.
class LanguageFixture : public testing::Test {
protected:
    LanguageFixture() {
        // The three widgets are children of Window, which deletes them. Manager is declared after
        // Window, so it is destroyed first, while the widgets it was given still exist.
        Combo = new QComboBox(&Window);
        Button = new QToolButton(&Window);
        Link = new TKX_LinkLabel(&Window);
        Link->resize(200, 20);
        Manager = std::make_unique<TLanguageManager>(Main, Texts, Combo, Button, Link, &Window);
        Manager->SetLanguageFolders({Dir.path()});
        // Opening the editor records the path and reports success, so tests can check which file
        // was opened without starting any program. A test may replace this callback with one that
        // reports failure.
        Manager->OnOpenEditor = [this](const QString& Path) {
            Edited += Path;
            return true;
        };
        // Counts each button refresh; tests compare the count before and after a choice.
        Manager->OnUpdateButtons = [this] { ++ButtonUpdates; };
    }

    QString PathOf(const QString& Name) const { return Dir.filePath(Name); }

    // The built-in texts, as choosing "Internal (English)" gives them.
    void UseInternalTexts() {
        Texts.SetInternalTexts();
        Main.ApplyInternalTexts();
    }

    // Every text of the store, in catalogue order.
    QStringList AllTexts() const {
        QStringList texts;
        for (const TCatalogueEntry& entry : TextCatalogue())
            texts += Texts.Text(entry);
        return texts;
    }

    void WriteFile(const QString& Name, const QByteArray& Content) {
        QFile file(PathOf(Name));
        // If the open fails, the assertion returns from WriteFile only, and the test goes on
        // without the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Content);
    }

    QStringList ComboTexts() const {
        QStringList texts;
        for (int i = 0; i < Combo->count(); ++i)
            texts += Combo->itemText(i);
        return texts;
    }

    // The create-menu item of Id.
    const TLanguageManager::TLanguage* Language(int Id) const {
        // Returns null for an id the manager does not list, so tests can assert on the pointer
        // before dereferencing it.
        const int index = Manager->LanguageIndexOf(Id);
        return index < 0 ? nullptr : &Manager->Languages()[index];
    }

    // Dir is declared first, so it is destroyed last, removing the folder and its files after the
    // manager has gone.
    QTemporaryDir Dir;
    // Tests read the texts and answers of the boxes shown during a test from Log.Lines() and
    // Log.Text().
    TUnattendedLog Log;
    TTextWindow Main;
    TTextStore Texts;
    QWidget Window;
    QComboBox* Combo = nullptr;
    QToolButton* Button = nullptr;
    TKX_LinkLabel* Link = nullptr;
    std::unique_ptr<TLanguageManager> Manager;
    QStringList Edited;
    int ButtonUpdates = 0;
};
