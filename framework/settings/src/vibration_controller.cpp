/*
 * Keeps the vibration switch in memory as a copy of the stored integer and gates haptic playback
 * on it. Until Initialize runs the switch is off, so PlayVibration does nothing.
 */
#include <fw/settings/vibration_controller.h>

namespace fw::settings {

void VibrationController::Initialize() {
    isVibrationEnabled = prefs_->GetInt(isVibrationEnabledKey, 1) == 1;
}

void VibrationController::SetIsVibrationEnabled(bool value) {
    isVibrationEnabled = value;
    prefs_->SetInt(isVibrationEnabledKey, value ? 1 : 0);
    prefs_->Save();  // logs its own failure; the switch still holds for this run
}

void VibrationController::PlayVibration(sdk::haptics::HapticTypes hapticType, bool isEnabledOnAndroid) {
    if (isVibrationEnabled && isEnabledOnAndroid) {
        haptics_->Play(hapticType);
    }
}

void VibrationInstaller::InstallBindings(engine::di::Container& container) {
    container.Bind<sdk::haptics::IHapticPlayer>().To<sdk::haptics::DesktopHapticPlayer>().AsSingle();
    // One instance serves both roles, so the object Initialize fills is the one callers play
    // through.
    container.Bind<engine::di::IInitializable>().To<VibrationController>().AndSelf().AsSingle().NonLazy();
}

}  // namespace fw::settings
