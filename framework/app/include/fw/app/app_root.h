#pragma once
// The composition root: registers the scene flow (splash -> "Loading" -> "Game"), owns the project
// context, the tween manager, the UI event system and the resources, installs its own modules ("engine",
// "data", "app") and then the program's, in the order their `after` constraints give, and starts the
// splash scene.
//
// Ownership: lives as long as the Player it was given and must be destroyed before it (its destructor
// shuts the Player's scenes down first, so the project container is disposed — saving every record —
// while the services it borrows still exist).

#include <fw/app/resources.h>

#include <engine/core/player.h>
#include <engine/di/module.h>
#include <engine/di/scene_context.h>
#include <engine/json/config_assets.h>
#include <engine/tween/tween.h>
#include <engine/ui/event_system.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::app {

struct AppRootOptions {
    // The program's modules: framework subsystems and the game's own, in any order that their `after`
    // constraints allow. They may come after the built-in "engine", "data" and "app".
    engine::di::ModuleList modules;
    // The configuration assets every module reads; null: the built-in defaults of every record.
    std::shared_ptr<engine::json::ConfigAssets> assets;
    // Content of the "Game" scene; empty: a placeholder scene with a camera and a title.
    engine::SceneBuilder buildGameScene;
    // Seconds the loading bar takes for each of its two animations.
    float loadingBarDuration = 0.5f;
};

class AppRoot {
  public:
    static constexpr std::string_view kSplashSceneName = "Splash";
    // The built-in modules, in install order; every module may use "engine".
    static const std::vector<std::string>& BuiltInModules();

    AppRoot(engine::Player& player, AppRootOptions options = {});
    ~AppRoot();
    AppRoot(const AppRoot&) = delete;
    AppRoot& operator=(const AppRoot&) = delete;

    // Loads every module's assets, builds the project container, then loads the splash scene; the flow
    // then runs on its own. On failure nothing is started and the reason comes back: a module list that
    // cannot be ordered, an asset that does not load (file, member, reason) or a container that does not
    // build.
    std::optional<std::string> Start();

    // The program's modules in install order (empty when the list could not be ordered).
    const std::vector<const engine::di::Module*>& Modules() const { return ordered_; }

    engine::Player& Player() const { return *player_; }
    engine::di::ProjectContext& Context() { return *context_; }
    engine::TweenManager& Tweens() { return tweens_; }
    Resources& GetResources() { return resources_; }
    engine::ui::EventSystem& Events() { return *eventSystem_; }
    engine::json::ConfigAssets& Assets() { return *options_.assets; }

  private:
    void RegisterScenes();

    engine::Player* player_;
    AppRootOptions options_;
    std::vector<const engine::di::Module*> ordered_;
    std::optional<std::string> orderError_;
    Resources resources_;
    engine::TweenManager tweens_;
    std::unique_ptr<engine::ui::EventSystem> eventSystem_;
    std::unique_ptr<engine::di::ProjectContext> context_;
};

}  // namespace fw::app
