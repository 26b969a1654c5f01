// A main window for the preferences window to drive in tests: every value it is handed, kept.
#pragma once

#include <array>

#include <QString>

#include "settings/form_config.h"
#include "settings/main_window_link.h"

// Stores each setter's argument in a public field that the matching getter returns. Tests preset
// what the main window shows and read back what the preferences window applied.
class TFakeMainWindow : public TMainWindowLink {
public:
    void SetBackColor(TColor Color) override { FBackColor = Color; }
    TColor BackColor() const override { return FBackColor; }
    void SetCommentsVisible(bool Visible) override { FComments = Visible; }
    bool CommentsVisible() const override { return FComments; }
    void SetSpeedIndex(int Index) override { FSpeed = Index; }
    int SpeedIndex() const override { return FSpeed; }
    void SetZoomMode(TZoomMode Mode) override { FZoom = Mode; }
    TZoomMode ZoomMode() const override { return FZoom; }
    // Hints keep no state here, so a refresh records nothing.
    void RefreshHints() override {}
    void SetToolBarPosition(TToolBarPosition Position) override { FToolBar = Position; }
    void SetBrowserTiming(bool On) override { FBrowserTiming = On; }
    // Kept in Left, Top, Right, Bottom order, the order the tests compare FBorders in.
    void SetToolBarBorders(bool Left, bool Top, bool Right, bool Bottom) override {
        FBorders = {Left, Top, Right, Bottom};
    }
    void SetStatusBarVisible(bool Visible) override { FStatusBar = Visible; }
    void SetShowHints(bool Show) override { FHints = Show; }
    void SetMinClientSize(int Width, int Height) override {
        FMinWidth = Width;
        FMinHeight = Height;
    }
    int MinClientWidth() const override { return FMinWidth; }
    int MinClientHeight() const override { return FMinHeight; }
    int LanguageID() const override { return FLanguageId; }
    QString LanguageName() const override { return FLanguageName; }
    bool LanguageInternal() const override { return FLanguageInternal; }
    void SetLanguage(int Id, const QString& Name, bool Internal) override {
        FLanguageId = Id;
        FLanguageName = Name;
        FLanguageInternal = Internal;
    }
    // Sets id 9, the internal name and the internal flag, the same values the fields start with.
    void ApplyInternalTexts() override {
        SetLanguage(9, QStringLiteral("Internal (English)"), true);
    }
    QString CreditText() const override { return FCredit; }
    void SetCreditText(const QString& Text) override { FCredit = Text; }
    // A fixed title, which the first-run question quotes as "View with Pelo".
    QString ApplicationTitle() const override { return QStringLiteral("Pelo"); }
    void SetInspectorVisible(bool Visible) override { FInspector = Visible; }
    bool InspectorVisible() const override { return FInspector; }
    void SetInspectorWidth(int Width) override { FInspectorWidth = Width; }
    int InspectorWidth() const override { return FInspectorWidth; }

    // These starting values are what a first run saves for the tool-bar keys: 0xF0F0F0, shown
    // comments, speed 2 and zoom 0.
    TColor FBackColor = 0xF0F0F0;
    bool FComments = true;
    int FSpeed = 2;
    bool FBrowserTiming = false;
    TZoomMode FZoom = zmActualSize;
    TToolBarPosition FToolBar = tbpNone;
    std::array<bool, 4> FBorders{false, false, false, false};
    bool FStatusBar = true;
    bool FHints = true;
    // -1 means never set. A load of a file without the window size keys leaves both at -1.
    int FMinWidth = -1;
    int FMinHeight = -1;
    int FLanguageId = 9;
    QString FLanguageName = QStringLiteral("Internal (English)");
    bool FLanguageInternal = true;
    QString FCredit;
    bool FInspector = false;
    int FInspectorWidth = DefaultInspectorWidth;
};
