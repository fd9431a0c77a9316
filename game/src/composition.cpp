#include <drill/composition.h>

#include <drill/game_config.h>
#include <fw/analytics/analytics_module.h>
#include <fw/hud/hud.h>
#include <fw/levels/levels_module.h>
#include <fw/privacy/privacy_module.h>
#include <fw/profile/profile_module.h>
#include <fw/settings/settings_module.h>

#include <string_view>

namespace drill {

namespace {

// The game's values, made once from the service's records (which the composition root has loaded and
// checked before any scene exists).
class SharedGameConfig {
  public:
    explicit SharedGameConfig(std::shared_ptr<engine::json::ConfigAssets> assets)
        : assets_(std::move(assets)) {}
    const std::shared_ptr<const GameConfig>& Get() {
        if (!config_) {
            config_ = std::make_shared<const GameConfig>(LoadGameConfig(*assets_));
        }
        return config_;
    }

  private:
    std::shared_ptr<engine::json::ConfigAssets> assets_;
    std::shared_ptr<const GameConfig> config_;
};

}  // namespace

GameModule MakeGameModule(std::shared_ptr<engine::json::ConfigAssets> assets, GameSceneOptions options) {
    auto config = std::make_shared<SharedGameConfig>(std::move(assets));
    GameModule game;
    game.module.name = "drill";
    game.module.assets = GameAssetUses();
    game.module.checkAssets = CheckGameAssets;
    game.module.installScene = [config](engine::di::Container& c, std::string_view scene) {
        if (scene != "Game") {
            return;
        }
        for (const auto& installer : MakeGameSceneSetup(config->Get()).installers) {
            c.Install(*installer);
        }
    };
    game.buildGameScene = [config, options](engine::Scene& scene) {
        BuildGameScene(scene, *config->Get(), options);
    };
    return game;
}

fw::app::AppRootOptions MakeComposition(std::shared_ptr<engine::json::ConfigAssets> assets,
                                        GameSceneOptions options) {
    GameModule game = MakeGameModule(assets, options);
    fw::app::AppRootOptions composition;
    composition.assets = std::move(assets);
    // The plain run pays nothing and sells nothing, so a coin counter there would be a figure that never
    // moves: the HUD's project bindings only, on screen in no scene (the campaign shows it in "Game").
    composition.modules = {
        fw::settings::MakeModule(), fw::profile::MakeModule(),   fw::levels::MakeModule(),
        fw::privacy::MakeModule(),  fw::analytics::MakeModule(), fw::hud::MakeModule(""),
        std::move(game.module),
    };
    composition.buildGameScene = std::move(game.buildGameScene);
    return composition;
}

}  // namespace drill
