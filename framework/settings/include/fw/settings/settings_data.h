/*
 * Holds three on/off flags that SettingsController reads and changes through the accessors, while
 * Fields passes the same flags to a visitor under short keys.
 */
#pragma once
// The player's sound, music and haptic switches, one saved record ("SettingsData.sav").

#include <fw/data/saveable_base.h>

#include <string_view>

namespace fw::settings {

class SettingsData final : public data::Saveable<SettingsData> {
  public:
    static constexpr std::string_view kTypeName = "UI.Windows.Settings.SettingsData";

    bool soundEnabled = true;
    bool musicEnabled = true;
    bool hapticEnabled = true;

    // Has to match the member initialisers above, so a reset record equals a new one.
    void InitDefaultData() override {
        soundEnabled = true;
        musicEnabled = true;
        hapticEnabled = true;
    }

    template <class V>
    void Fields(V& v) {
        // The keys differ from the member names; changing one would no longer match records
        // already saved.
        v("sound", soundEnabled);
        v("music", musicEnabled);
        v("haptic", hapticEnabled);
    }

    bool SoundEnabled() const { return soundEnabled; }
    // Changes the record only; SettingsController tells the service.
    void SetSoundEnabled(bool value) { soundEnabled = value; }
    bool MusicEnabled() const { return musicEnabled; }
    void SetMusicEnabled(bool value) { musicEnabled = value; }
    bool HapticEnabled() const { return hapticEnabled; }
    void SetHapticEnabled(bool value) { hapticEnabled = value; }
};

}  // namespace fw::settings
