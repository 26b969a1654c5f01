// What the preferences window and the language files do with the main window.
//
// The settings layer sits below the viewer, so it reaches the main window through this interface;
// the main window (viewer/) implements it and hands itself to the preferences window at creation.
// The texts both windows show are not here: they live in the text store both windows read.
// Every call runs on the main thread.
#pragma once

#include <QString>

#include "platform/color.h"

enum TZoomMode { zmActualSize = 0, zmFitWidth = 1, zmFitHeight = 2 };

// Where the main tool bar is docked; the values are the ones stored under "ToolBarPos".
enum TToolBarPosition { tbpNone = 0, tbpLeft = 1, tbpTop = 2, tbpRight = 3 };

// The frame inspector's width until the settings file gives one.
inline constexpr int DefaultInspectorWidth = 500;

class TMainWindowLink {
public:
    virtual ~TMainWindowLink() = default;

    // View state. Each setter returns at once when the value is the current one (after the first
    // show), and otherwise applies it and refreshes the hints, as the window's own commands do.
    virtual void SetBackColor(TColor Color) = 0;
    virtual TColor BackColor() const = 0;
    virtual void SetCommentsVisible(bool Visible) = 0;
    virtual bool CommentsVisible() const = 0;
    virtual void SetSpeedIndex(int Index) = 0;  // 0..4: 25, 50, 100, 200, 300 %
    virtual int SpeedIndex() const = 0;
    virtual void SetZoomMode(TZoomMode Mode) = 0;
    virtual TZoomMode ZoomMode() const = 0;
    virtual void RefreshHints() = 0;

    // Window pieces the preferences drive directly.
    virtual void SetToolBarPosition(TToolBarPosition Position) = 0;  // also shows/hides the top bevel
    // GIF delays timed as web browsers time them, for the picture shown and every one opened.
    virtual void SetBrowserTiming(bool On) = 0;
    virtual void SetToolBarBorders(bool Left, bool Top, bool Right, bool Bottom) = 0;
    virtual void SetStatusBarVisible(bool Visible) = 0;  // with the bevel above it
    virtual void SetShowHints(bool Show) = 0;            // tooltips on, or hints in the status line
    virtual void SetMinClientSize(int Width, int Height) = 0;  // -1 means none
    virtual int MinClientWidth() const = 0;
    virtual int MinClientHeight() const = 0;

    // The language in use: "LanguageID", "Language", "LanguageInternal" of the settings file.
    virtual int LanguageID() const = 0;
    virtual QString LanguageName() const = 0;
    virtual bool LanguageInternal() const = 0;
    virtual void SetLanguage(int Id, const QString &Name, bool Internal) = 0;

    // What goes with the built-in English texts (which the text store holds, see
    // settings/text_store.h): the language state "Internal (English)", 9, internal, the English
    // message catalogue and the maker's credit line.
    virtual void ApplyInternalTexts() = 0;

    // The credit line of the status bar; a language file's "Credits" replaces it.
    virtual QString CreditText() const = 0;
    virtual void SetCreditText(const QString &Text) = 0;

    // The application title, "Pelo".
    virtual QString ApplicationTitle() const = 0;

    // The frame inspector panel beside the picture: shown or not, and its width in pixels (kept
    // while it is hidden). Section "Inspector" of the settings file. A window without the panel
    // has it hidden at the width a new window gives it.
    virtual void SetInspectorVisible(bool) {}
    virtual bool InspectorVisible() const { return false; }
    virtual void SetInspectorWidth(int) {}
    virtual int InspectorWidth() const { return DefaultInspectorWidth; }
};
