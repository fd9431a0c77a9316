#pragma once
// The "Game" scene: its content (the rig with three drill-head kinds, recycled ground segments, the
// earth cylinder, traffic, run windows, the state machine) and its installers.
//
// The composition root registers the scene with MakeGameSceneSetup(...): `build` goes to the scene's
// builder and `installers` after the framework's own game-scene installers. The scene's container then
// needs a TweenManager from a parent container (the win window's fade); without one the fade jumps.
//
// The look comes from the process-wide art kit (drill::art::ArtKit::Shared()): its meshes, materials and
// textures are built once and shared by every load of the scene; the layout around the rig and the
// camera are in <drill/run_camera.h>. Building the scene writes the kit's light, ambient and sky into
// engine::RenderWorld::Of(scenes).Settings().
//
// Ownership: the setup shares the configuration (std::shared_ptr) with the installers and the builder;
// the scene owns everything the builder creates.

#include <drill/game_config.h>

#include <engine/core/scene.h>
#include <engine/di/installer.h>
#include <engine/di/scene_context.h>

#include <cstdint>
#include <memory>

namespace drill {

// An empty configuration asset the scene binds for the framework.
struct CoreConfig {};

// WindowsManager and SceneStatesManager, each the component found in the scene.
class CoreSceneInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

// ICoreGameplay to CoreGameplay, ICoreManager to CoreManager, and the scene's LevelHolder and
// DrillContainer.
class ContainersInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

// The configuration assets: CoreGameplayConfigs, WindowsManagerConfig, CoreConfig (and the whole GameConfig).
class GameScriptableInstaller final : public engine::di::Installer {
  public:
    explicit GameScriptableInstaller(std::shared_ptr<const GameConfig> config) : config_(std::move(config)) {}
    void InstallBindings(engine::di::Container& container) override;

  private:
    std::shared_ptr<const GameConfig> config_;
};

struct GameSceneOptions {
    // Seeds the traffic; the same seed replays the same cars.
    std::uint32_t seed = 0;
};

// Creates the scene's objects (life cycle held by the scene manager while it runs).
void BuildGameScene(engine::Scene& scene, const GameConfig& config, const GameSceneOptions& options = {});

struct GameSceneSetup {
    engine::SceneBuilder build;
    engine::di::InstallerList installers;
};
GameSceneSetup MakeGameSceneSetup(std::shared_ptr<const GameConfig> config, GameSceneOptions options = {});

}  // namespace drill
