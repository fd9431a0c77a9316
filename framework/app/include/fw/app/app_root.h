#pragma once
// The composition root: registers the scene flow (splash -> "Loading" -> "Game"), owns the project
// context with its installers, the tween manager, the UI event system and the resources, and starts the
// splash scene.
//
// Ownership: lives as long as the Player it was given and must be destroyed before it (its destructor
// shuts the Player's scenes down first, so the project container is disposed — saving every record —
// while the services it borrows still exist).

#include <fw/app/resources.h>

#include <engine/core/player.h>
#include <engine/di/scene_context.h>
#include <engine/tween/tween.h>
#include <engine/ui/event_system.h>

#include <filesystem>
#include <memory>
#include <string_view>

namespace fw::app {

struct AppRootOptions {
    // Installers of the game's project-wide services, after the framework's.
    engine::di::InstallerList projectInstallers;
    // Content of the "Game" scene; empty: a placeholder scene with a camera and a title.
    engine::SceneBuilder buildGameScene;
    // The game scene's own installers, after GameSceneInstaller, CommonInstaller and RootVfxInstaller.
    engine::di::InstallerList gameSceneInstallers;
    // Seconds the loading bar takes for each of its two animations.
    float loadingBarDuration = 0.5f;
    // Folder of the framework's configuration assets (SettingsSO.json, LevelReward.json); empty: the
    // built-in defaults.
    std::filesystem::path frameworkAssetsDir;
};

class AppRoot {
  public:
    static constexpr std::string_view kSplashSceneName = "Splash";

    AppRoot(engine::Player& player, AppRootOptions options = {});
    ~AppRoot();
    AppRoot(const AppRoot&) = delete;
    AppRoot& operator=(const AppRoot&) = delete;

    // Loads the splash scene; the project container is built first, then the flow runs on its own.
    void Start();

    engine::Player& Player() const { return *player_; }
    engine::di::ProjectContext& Context() { return *context_; }
    engine::TweenManager& Tweens() { return tweens_; }
    Resources& GetResources() { return resources_; }
    engine::ui::EventSystem& Events() { return *eventSystem_; }

  private:
    void RegisterScenes();

    engine::Player* player_;
    AppRootOptions options_;
    Resources resources_;
    engine::TweenManager tweens_;
    std::unique_ptr<engine::ui::EventSystem> eventSystem_;
    std::unique_ptr<engine::di::ProjectContext> context_;
};

}  // namespace fw::app
