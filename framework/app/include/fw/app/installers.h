#pragma once
// The composition root's installers. Project-wide, in this order: EngineServicesInstaller,
// SaveSystemInstaller, ProjectServicesInstaller, the user profile, vibration and level-system installers,
// SettingsInstaller, then the game's own. Per scene: the
// splash and loading scenes' installers; in "Game", GameSceneInstaller, CommonInstaller, RootVfxInstaller,
// then the game's scene installers.

#include <engine/core/player.h>
#include <engine/di/installer.h>
#include <engine/tween/tween.h>

#include <filesystem>

namespace fw::app {

class Resources;

// The engine's own services as instances: Player, SceneManager, Application, Time, Prefs, the tween
// manager and the resources. They outlive every container.
class EngineServicesInstaller final : public engine::di::Installer {
  public:
    EngineServicesInstaller(engine::Player& player, engine::TweenManager& tweens, Resources& resources)
        : player_(&player), tweens_(&tweens), resources_(&resources) {}
    void InstallBindings(engine::di::Container& container) override;

  private:
    engine::Player* player_;
    engine::TweenManager* tweens_;
    Resources* resources_;
};

// The save registry, single, over "<persistent data folder>/Saves". Runs before any installer that
// registers a record.
class SaveSystemInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

// Long-lived services: scene loader, application-level events, saving on focus loss, frame-rate policy;
// registers the settings record.
class ProjectServicesInstaller final : public engine::di::Installer {
  public:
    static constexpr const char* kMonoEventsBroadcasterResource = "MonoEventsBroadcaster";
    void InstallBindings(engine::di::Container& container) override;
};

// Configuration assets as instances: the settings asset ("SettingsSO.json") and the level reward
// ("LevelReward.json"), read from `assetsDir`. Without a folder the built-in defaults serve. A missing
// or invalid file fails the install with a message naming the file, the member and the reason.
class SettingsInstaller final : public engine::di::Installer {
  public:
    explicit SettingsInstaller(std::filesystem::path assetsDir = {}) : assetsDir_(std::move(assetsDir)) {}
    void InstallBindings(engine::di::Container& container) override;

  private:
    std::filesystem::path assetsDir_;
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
