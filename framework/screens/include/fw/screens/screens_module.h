#pragma once
// The "screens" module: the rewarded-ad face (InstantRewardedAds until an ads service binds it) and the
// store page settings ("framework/AppVersionComparerSettings") and the settings window's SettingsController
// (made and initialised with the project) in the project container; the end windows' models and the
// settings window's view templates in the scene that shows them. The windows' controllers are made by the host, which owns the views
// and the navigation between screens.

#include <engine/di/module.h>

#include <string>

namespace fw::screens {

inline constexpr const char* kAppVersionComparerSettingsAsset = "framework/AppVersionComparerSettings";

// `bindInstantAds` false: the program binds IRewardedAds itself (to its ads service).
engine::di::Module MakeModule(std::string scene = "Game", bool bindInstantAds = true);

}  // namespace fw::screens
