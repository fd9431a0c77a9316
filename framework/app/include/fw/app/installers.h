#pragma once
// The composition root's own installers, one per built-in module. Project-wide, in this order:
// EngineServicesInstaller ("engine"), SaveSystemInstaller ("data"), ProjectServicesInstaller ("app"), then
// the program's modules (see <engine/di/module.h>). Per scene: the splash and loading scenes' installers;
// in "Game", GameSceneInstaller, CommonInstaller, RootVfxInstaller; then each module's scene installs.

#include <engine/core/player.h>
#include <engine/di/installer.h>
#include <engine/tween/tween.h>

#include <engine/json/config_assets.h>

namespace fw::app {

class Resources;

// The engine's own services as instances: Player, SceneManager, Application, Time, Prefs, the tween
// manager, the resources and the configuration assets. They outlive every container.
class EngineServicesInstaller final : public engine::di::Installer {
  public:
    EngineServicesInstaller(engine::Player& player, engine::TweenManager& tweens, Resources& resources,
                            engine::json::ConfigAssets& assets)
        : player_(&player), tweens_(&tweens), resources_(&resources), assets_(&assets) {}
    void InstallBindings(engine::di::Container& container) override;

  private:
    engine::Player* player_;
    engine::TweenManager* tweens_;
    Resources* resources_;
    engine::json::ConfigAssets* assets_;
};

// The save registry, single, over "<persistent data folder>/Saves". Runs before any installer that
// registers a record.
class SaveSystemInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

// Long-lived services: scene loader, application-level events, saving on focus loss, frame-rate policy.
class ProjectServicesInstaller final : public engine::di::Installer {
  public:
    static constexpr const char* kMonoEventsBroadcasterResource = "MonoEventsBroadcaster";
    void InstallBindings(engine::di::Container& container) override;
};

class SplashSceneInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

class LoadingSceneInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

class GameSceneInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& /*container*/) override {}
};

// GameController, lazily, on a new object of the scene.
class CommonInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

class RootVfxInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

}  // namespace fw::app
