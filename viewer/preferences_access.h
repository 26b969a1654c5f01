// The main window's road to the preferences window and the settings store. Without them (a test,
// or a run before they exist) every preference keeps the value of the preferences window's design.
#pragma once

class QWidget;
class TformConfig;
class TKx_App;

enum class TPreference { Loop, AutoPlay, AutoCenter, SizeToImage, SaveOnExit };

// The check box's state, or its design value without a preferences window.
bool PreferenceChecked(const TformConfig* Config, TPreference Preference);
// Design values the tests and a missing preferences window use; a test may change them.
void SetDesignPreference(TPreference Preference, bool Checked);

void LoadPreferences(TformConfig* Config);
void SavePreferencesOnExit(TformConfig* Config);
// Runs the preferences window modally.
void ShowPreferences(TformConfig* Config);
void RestorePlacement(TKx_App* App, QWidget* Window);
void SavePlacement(TKx_App* App, QWidget* Window);
// Writes the minimum client size to the settings file's main section.
void WriteMinimumSize(TKx_App* App, int Width, int Height);
