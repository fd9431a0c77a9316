#pragma once
// The game's composition: every module drillrun runs, listed in one place, and the "Game" scene's
// content. The framework's composition root (fw::app::AppRoot) takes the result and orders the modules.
//
//   settings   sound, music, haptics, vibration; framework/SettingsSO
//   profile    wallet and inventory
//   levels     level progress and the start-up reward; framework/LevelReward
//   drill      the drill run's scene installers; the game's five assets

#include <drill/game_scene.h>

#include <engine/json/config_assets.h>
#include <fw/app/app_root.h>

#include <memory>

namespace drill {

// The "drill" module: the game scene's installers and the game's configuration assets. The returned
// config is read from `assets` the first time a "Game" scene is built or installed, after the
// composition root has loaded and checked every asset.
struct GameModule {
    engine::di::Module module;
    engine::SceneBuilder buildGameScene;
};
GameModule MakeGameModule(std::shared_ptr<engine::json::ConfigAssets> assets, GameSceneOptions options = {});

// The whole composition over the assets in `assets`.
fw::app::AppRootOptions MakeComposition(std::shared_ptr<engine::json::ConfigAssets> assets,
                                        GameSceneOptions options = {});

}  // namespace drill
