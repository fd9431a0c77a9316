#pragma once
// The "screens" module: the rewarded-ad face (InstantRewardedAds until an ads service binds it) and the
// store page settings ("framework/AppVersionComparerSettings") and the settings window's SettingsController
// (made and initialised with the project) in the project container; the end windows' models and the
// settings window's view templates in the scene that shows them, and on request the UI layer there. The end
// windows' controllers are made by the host, which owns their views and the navigation between screens.

#include <fw/screens/ui_scene.h>

#include <engine/di/module.h>

#include <string>

namespace fw::screens {

inline constexpr const char* kAppVersionComparerSettingsAsset = "framework/AppVersionComparerSettings";

// `bindInstantAds` false: the program binds IRewardedAds itself (to its ads service). `uiLayer`: the scene
// also gets the UI layer (UiSceneInstaller with `uiOptions`: stacked windows, main and game screens, the
// update prompt after the main screen's first show).
engine::di::Module MakeModule(std::string scene = "Game", bool bindInstantAds = true, bool uiLayer = false,
                              UiSceneOptions uiOptions = {});

}  // namespace fw::screens
