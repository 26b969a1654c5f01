#include "viewer/preferences_access.h"

#include <array>

namespace {

// The preferences window's design states: continuous, auto play and centring on; the window is
// not sized to the picture and the options are not saved on exit.
std::array<bool, 5> DesignValues = {true, true, true, false, false};

} // namespace

bool PreferenceChecked(const TformConfig* Config, TPreference Preference) {
    (void)Config;
    return DesignValues[static_cast<int>(Preference)];
}

void SetDesignPreference(TPreference Preference, bool Checked) {
    DesignValues[static_cast<int>(Preference)] = Checked;
}

void LoadPreferences(TformConfig*) {}
void SavePreferencesOnExit(TformConfig*) {}
void ShowPreferences(TformConfig*) {}
void RestorePlacement(TKx_App*, QWidget*) {}
void SavePlacement(TKx_App*, QWidget*) {}
void WriteMinimumSize(TKx_App*, int, int) {}
void ForwardInternalTexts(TformConfig*) {}
QString ForwardedText(const TformConfig*, const QString&, const QString&) {
    return {};
}
void ForwardText(TformConfig*, const QString&, const QString&, const QString&) {}
