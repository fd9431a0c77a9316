#pragma once
// A headless world running the game scene as the composition root wires it: a project container with
// the tween manager, the UI event system, and the "Game" scene with its content and installers.

#include <drill/game_config.h>
#include <drill/game_scene.h>

#include <engine/core/scene.h>
#include <engine/di/scene_context.h>
#include <engine/tween/tween.h>
#include <engine/ui/event_system.h>
#include <platform/headless/test_world.h>

#include <memory>

namespace drill::testing {

// The engine services the game scene's components ask the project for: the tweens and the Player.
class TweensInstaller final : public engine::di::Installer {
  public:
    TweensInstaller(engine::TweenManager& tweens, engine::Player& player)
        : tweens_(&tweens), player_(&player) {}
    void InstallBindings(engine::di::Container& container) override {
        container.BindInstance(*tweens_);
        container.BindInstance(*player_);
    }

  private:
    engine::TweenManager* tweens_;
    engine::Player* player_;
};

struct GameWorld {
    // `projectInstallers` come after the engine services (a test's own records and services).
    explicit GameWorld(GameConfig gameConfig = LoadGameConfig(DefaultAssetsDir()), std::uint32_t seed = 7,
                       platform::headless::TestWorldOptions worldOptions = {},
                       engine::di::InstallerList projectInstallers = {})
        : config(std::make_shared<const GameConfig>(std::move(gameConfig))), world(std::move(worldOptions)) {
        tweens.Attach(world.Player());
        events = std::make_unique<engine::ui::EventSystem>(world.Player());
        projectInstallers.insert(projectInstallers.begin(),
                                 std::make_shared<TweensInstaller>(tweens, world.Player()));
        context = std::make_unique<engine::di::ProjectContext>(world.Player(), std::move(projectInstallers));
        GameSceneSetup setup = MakeGameSceneSetup(config, GameSceneOptions{seed});
        world.Scenes().RegisterScene("Game", setup.build, setup.installers);
        scene = world.LoadScene("Game");
    }
    ~GameWorld() { context->Shutdown(); }

    engine::di::Container& Scene() { return *context->ForScene(*scene); }
    template <class T>
    T* Find() {
        return scene->FindFirstObjectOfType<T>(true);
    }

    std::shared_ptr<const GameConfig> config;
    platform::headless::TestWorld world;
    engine::TweenManager tweens;
    std::unique_ptr<engine::ui::EventSystem> events;
    std::unique_ptr<engine::di::ProjectContext> context;
    engine::Scene* scene = nullptr;
};

}  // namespace drill::testing
