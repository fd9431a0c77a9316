#pragma once
// The "settings" module: the SettingsData record, the sound, music and haptic services, the vibration
// switch and the "framework/SettingsSO" asset. Comes after "data" (it registers a record).

#include <engine/di/module.h>

namespace fw::settings {

inline constexpr const char* kSettingsAsset = "framework/SettingsSO";

engine::di::Module MakeModule();

}  // namespace fw::settings
