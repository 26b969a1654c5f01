/*
 * Gives the main window one place to read the preferences window's check boxes, run that window,
 * load and save its settings, and restore or save the main window's placement and minimum size.
 * Each call does nothing when the window or application object it needs is null, except
 * PreferenceChecked, which falls back to a stored design value. An Exception thrown while saving
 * or writing settings is shown in an error box and goes no further.
 */
#include "viewer/preferences_access.h"

#include <array>

#include <QCheckBox>

#include "platform/exceptions.h"
#include "platform/ini_file.h"
#include "settings/form_config.h"
#include "settings/kx_app.h"
#include "support/message_boxes.h"

namespace {

// The preferences window's design states: continuous, auto play and centring on; the window is
// not sized to the picture and the options are not saved on exit.
std::array<bool, 5> DesignValues = {true, true, true, false, false};

// Maps each preference to its check box. The switch covers every enumerator, so the null after it
// is reached only for a value outside the enum.
const QCheckBox* Box(const TformConfig& Config, TPreference Preference) {
    switch (Preference) {
    case TPreference::Loop:
        return Config.checkBoxLoop;
    case TPreference::AutoPlay:
        return Config.checkBoxAutoPlay;
    case TPreference::AutoCenter:
        return Config.checkBoxAutoCenter;
    case TPreference::SizeToImage:
        return Config.checkBoxSetSizeToImage;
    case TPreference::SaveOnExit:
        return Config.checkBoxAutoSave;
    }
    return nullptr;
}

} // namespace

bool PreferenceChecked(const TformConfig* Config, TPreference Preference) {
    if (Config != nullptr)
        if (const QCheckBox* box = Box(*Config, Preference))
            return box->isChecked();
    // The enumerator's position is the array index, so DesignValues must keep the enum's order:
    // Loop is entry 0 and SaveOnExit entry 4.
    return DesignValues[static_cast<int>(Preference)];
}

void SetDesignPreference(TPreference Preference, bool Checked) {
    DesignValues[static_cast<int>(Preference)] = Checked;
}

void LoadPreferences(TformConfig* Config) {
    if (Config != nullptr)
        Config->LoadSettings();
}

void SavePreferencesOnExit(TformConfig* Config) {
    if (Config == nullptr)
        return;
    try {
        Config->FormDestroy();
    } catch (const Exception& error) {
        ShowError({QString::fromStdString(error.Message())});
    }
}

void ShowPreferences(TformConfig* Config) {
    if (Config != nullptr)
        Config->exec();
}

void RestorePlacement(TKx_App* App, QWidget*) {
    if (App != nullptr)
        App->RestoreMainWindowPlacement();
}

void SavePlacement(TKx_App* App, QWidget*) {
    if (App == nullptr)
        return;
    try {
        App->SaveMainWindowPlacement();
    } catch (const Exception& error) {
        ShowError({QString::fromStdString(error.Message())});
    }
}

void WriteMinimumSize(TKx_App* App, int Width, int Height) {
    if (App == nullptr)
        return;
    try {
        // The ini object is released when the unique_ptr leaves the try block, also when a write
        // throws.
        std::unique_ptr<TIniFile> ini = App->OpenIniFile();
        ini->WriteInteger(App->mainSection(), QStringLiteral("windowMinHeight"), Height);
        ini->WriteInteger(App->mainSection(), QStringLiteral("windowMinWidth"), Width);
    } catch (const Exception& error) {
        ShowError({QString::fromStdString(error.Message())});
    }
}
