#pragma once
// The device-local vibration switch and the one place that plays haptic patterns.
//
// The switch lives in the local preferences under "isVibrationEnabledKey" as an integer (1 on, 0 off; a
// missing key reads as on, any other stored value as off), independent of the saved settings record's
// haptic switch. Ownership: bound single and created eagerly by VibrationInstaller; it keeps references
// to the preferences and the haptic player, which the container owns and which outlive it.

#include <engine/di/container.h>
#include <engine/di/installer.h>
#include <engine/di/roles.h>
#include <engine/services/prefs.h>

#include <sdk/haptics/haptics.h>

#include <string_view>

namespace fw::settings {

class VibrationController final : public engine::di::IInitializable {
  public:
    static constexpr std::string_view isVibrationEnabledKey = "isVibrationEnabledKey";

    using Inject = engine::di::Ctor<engine::Prefs&, sdk::haptics::IHapticPlayer&>;
    VibrationController(engine::Prefs& prefs, sdk::haptics::IHapticPlayer& haptics)
        : prefs_(&prefs), haptics_(&haptics) {}

    // Reads the switch from the preferences.
    void Initialize() override;

    bool IsVibrationEnabled() const { return isVibrationEnabled; }
    // Stores the switch and writes it to the preferences (saved at once: it is a rare, deliberate choice).
    void SetIsVibrationEnabled(bool value);

    // Plays the pattern when the switch is on and the caller allows it on this device; otherwise nothing.
    void PlayVibration(sdk::haptics::HapticTypes hapticType, bool isEnabledOnAndroid);

  private:
    engine::Prefs* prefs_;
    sdk::haptics::IHapticPlayer* haptics_;
    bool isVibrationEnabled = false;
};

// Binds the haptic player of this platform (the logging desktop player) and VibrationController single,
// non-lazy, to its initializable role and itself. Needs engine::Prefs bound in the same or a parent
// container.
class VibrationInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

}  // namespace fw::settings
