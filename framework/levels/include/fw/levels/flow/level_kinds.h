/*
 * Carries the configuration chosen by AbstractGenerator to the screen in three ways, which differ
 * in what is kept of the loaded level: a lasting injected view, a weakly held instance or a scene
 * name. In each kind the generator works from the container and the saved progress, and the
 * controller overrides loading, restarting and starting. StartLevel's flow is shared through
 * detail::RunLevel and rests on the pending result inherited from AbstractLevelController, so a
 * level is loaded first and started afterwards. BindLevelController publishes one controller
 * object under all its roles, so whoever starts a level and whoever ends it meet at the same
 * pending result.
 */
#pragma once
// Three ready-made ways to present a level: a configuration value drawn as text (Config kind), a template
// object instantiated per level (Template kind) and a scene loaded additively per level (Scene kind).
// Each is a configuration, a container, a generator, a view or loader, a controller and an installer.
//
// A restart really restarts: the running level is taken down and loaded again (the analytics restart goes
// out once), so nothing of the failed attempt stays on screen.

#include <fw/app/factories.h>
#include <fw/app/resources.h>
#include <fw/app/scene_loader.h>
#include <fw/levels/flow/level_flow.h>

#include <engine/di/container.h>
#include <engine/di/scene_context.h>
#include <engine/ui/graphic.h>

#include <memory>
#include <string>

namespace fw::levels {

namespace detail {
// StartLevel's flow for the kinds: the base start, the view's start, the result, the view's stop, the
// progress on a win, then analytics and the game event. A cancelled wait (a new start, or dispose) ends it.
template <class Controller>
engine::Task<void> RunLevel(Controller* self, AbstractLevelView* view);
}  // namespace detail

// ---- Config kind ----------------------------------------------------------------------------------------------

struct ConfigLevelConfig : AbstractLevelConfig {
    static constexpr std::string_view kTypeName = "Core.LevelSystem.ConfigLevelConfig";
    std::int32_t levelValue = 0;
    template <class V>
    void Fields(V& v) {
        // This template hides the base's Fields, so the base call is needed for the shared fields
        // to be visited as well; they come before this kind's own.
        AbstractLevelConfig::Fields(v);
        v("levelValue", levelValue);
    }
};
// Adds no emptiness rule of its own, unlike the other two containers, so a levelValue of 0 is not
// singled out here.
struct ConfigLevelContainer : AbstractLevelContainer<ConfigLevelConfig> {
    static constexpr std::string_view kTypeName = "Core.LevelSystem.ConfigLevelContainer";
};

class ConfigLevelView : public AbstractLevelView {
  public:
    // Null until assigned, and held as a plain pointer that the view does not delete.
    engine::ui::Text* targetText = nullptr;
    // "{0} parrots" with the level's value.
    void Draw(const ConfigLevelConfig& config);
    // Nothing has to be awaited to start or stop a drawn text, so both tasks are already complete.
    engine::Task<void> StartLevel() override { return engine::CompletedTask(); }
    engine::Task<void> StopLevel() override { return engine::CompletedTask(); }

  protected:
    void Awake() override;
};

// Inherits the choice of level unchanged. With three usable levels and no exclusions, Level() 2
// takes the default rule and entry 2; Level() 3 is past the list, and the loop rule wraps it to
// entry 0. In debug mode GenerateConfig returns null if the container has no debug level, while
// the other rules throw LevelGenerationError when no level is left.
class ConfigLevelGenerator : public AbstractGenerator<ConfigLevelContainer, ConfigLevelConfig> {
  public:
    using Inject = engine::di::Ctor<std::shared_ptr<ConfigLevelContainer>, ILevelProgressSaveable&>;
    // The container must not be null, because the base dereferences it while building its
    // behaviour factory. Progress is kept by pointer and has to outlive the generator; the seed
    // stays at the base's default of 0.
    ConfigLevelGenerator(std::shared_ptr<ConfigLevelContainer> container, ILevelProgressSaveable& progress)
        : AbstractGenerator(std::move(container), progress) {}
};

// Works with one view that is injected at construction and reused for each level, so a new level
// means new content in the same object.
class ConfigLevelController final : public AbstractLevelController {
  public:
    using Inject = engine::di::Ctor<IGameObservable&, analytics::GameAnalytics&, ConfigLevelGenerator&, ConfigLevelView&>;
    // The parameters follow the order of the types in Inject, so a change to one list needs the
    // same change in the other.
    ConfigLevelController(IGameObservable& observable, analytics::GameAnalytics& analytics, ConfigLevelGenerator& generator,
                          ConfigLevelView& view)
        : AbstractLevelController(observable, analytics), generator_(&generator), view_(&view) {}

    // The base leaves LoadLevel and LoadNextLevel pure, so each kind has to supply both;
    // RestoreLevel is not overridden and stays the base's.
    engine::Task<void> LoadLevel() override;
    engine::Task<void> LoadNextLevel() override;
    engine::Task<void> RestartLevel() override;
    // Returns void, so a caller has no task to await; the outcome is reported through analytics
    // and the game event.
    void StartLevel() override;

    ConfigLevelGenerator& Generator() { return *generator_; }

  private:
    // RunLevel receives the concrete controller type, and this friendship opens to it the private
    // members here and the protected steps of the base, such as BeginLevel and LevelCompleted.
    template <class C>
    friend engine::Task<void> detail::RunLevel(C*, AbstractLevelView*);
    ConfigLevelGenerator* generator_;
    ConfigLevelView* view_;
};

class ConfigLevelInstaller final : public engine::di::Installer {
  public:
    // Shares ownership of the container, which keeps it alive from here until InstallBindings
    // runs.
    explicit ConfigLevelInstaller(std::shared_ptr<ConfigLevelContainer> container) : container_(std::move(container)) {}
    void InstallBindings(engine::di::Container& container) override;

  private:
    std::shared_ptr<ConfigLevelContainer> container_;
};

// ---- Template kind --------------------------------------------------------------------------------------------

struct LevelConfig : AbstractLevelConfig {
    static constexpr std::string_view kTypeName = "Core.LevelSystem.LevelConfig";
    // The name of a template registered with the resources; its root carries a LevelView.
    std::string levelPrefab;
    template <class V>
    void Fields(V& v) {
        AbstractLevelConfig::Fields(v);
        v("levelPrefab", levelPrefab);
    }
};
struct LevelContainer : AbstractLevelContainer<LevelConfig> {
    static constexpr std::string_view kTypeName = "Core.LevelSystem.LevelContainer";
    // An entry without a template name counts as empty just like a null one. The null test has to
    // stay first, since it guards the dereference after it.
    bool IsConfigEmpty(const ConfigPtr& config) const override { return config == nullptr || config->levelPrefab.empty(); }
};

class LevelView : public AbstractLevelView {
  public:
    engine::Task<void> StartLevel() override;
    engine::Task<void> StopLevel() override { return engine::CompletedTask(); }
};

struct LevelModel {};

// Adds to the inherited choice of level the creation of its object and the tracking of the current
// instance.
class PrefabLevelGenerator : public AbstractGenerator<LevelContainer, LevelConfig> {
  public:
    using Inject = engine::di::Ctor<std::shared_ptr<LevelContainer>, ILevelProgressSaveable&, app::IPrefabFactory&,
                                    app::Resources&>;
    PrefabLevelGenerator(std::shared_ptr<LevelContainer> container, ILevelProgressSaveable& progress,
                         app::IPrefabFactory& prefabFactory, app::Resources& resources)
        : AbstractGenerator(std::move(container), progress), prefabFactory_(&prefabFactory), resources_(&resources) {}

    // The chosen level's template, instantiated through the factory (so it is injected).
    LevelView& GenerateLevel();
    // The base version only returns a completed task; this kind overrides it because it has an
    // instance to take down.
    engine::Task<void> Unload() override;
    LevelView* LoadedLevel() const { return loadedLevel_.Get(); }

  private:
    app::IPrefabFactory* prefabFactory_;
    app::Resources* resources_;
    // Held weakly, as the view's object can be destroyed through its own Unload. LoadedLevel
    // therefore returns a pointer that callers must test, whereas GenerateLevel returns a
    // reference.
    engine::WeakRef<LevelView> loadedLevel_;
};

// Has no view at construction, unlike the Config kind: the view comes with each loaded level, so
// CurrentView can be null before a load or after the level is taken down.
class PrefabLevelController final : public AbstractLevelController {
  public:
    using Inject = engine::di::Ctor<IGameObservable&, analytics::GameAnalytics&, PrefabLevelGenerator&>;
    PrefabLevelController(IGameObservable& observable, analytics::GameAnalytics& analytics, PrefabLevelGenerator& generator)
        : AbstractLevelController(observable, analytics), generator_(&generator) {}

    engine::Task<void> LoadLevel() override;
    engine::Task<void> LoadNextLevel() override;
    engine::Task<void> RestartLevel() override;
    void StartLevel() override;
    LevelView* CurrentView() const { return levelView_.Get(); }

  private:
    template <class C>
    friend engine::Task<void> detail::RunLevel(C*, AbstractLevelView*);
    // Private here, so outside code cannot reach the generator through this controller; RunLevel
    // still can, as a friend.
    PrefabLevelGenerator& Generator() { return *generator_; }
    PrefabLevelGenerator* generator_;
    engine::WeakRef<LevelView> levelView_;
};

class PrefabLevelSystemInstaller final : public engine::di::Installer {
  public:
    explicit PrefabLevelSystemInstaller(std::shared_ptr<LevelContainer> container) : container_(std::move(container)) {}
    void InstallBindings(engine::di::Container& container) override;

  private:
    std::shared_ptr<LevelContainer> container_;
};

// ---- Scene kind -----------------------------------------------------------------------------------------------

struct SceneLevelConfig : AbstractLevelConfig {
    static constexpr std::string_view kTypeName = "Core.LevelSystem.SceneLevelConfig";
    // Identifies the level's scene by name; a blank name makes the container treat the entry as
    // empty.
    std::string sceneName;
    template <class V>
    void Fields(V& v) {
        AbstractLevelConfig::Fields(v);
        v("sceneName", sceneName);
    }
};
struct SceneLevelContainer : AbstractLevelContainer<SceneLevelConfig> {
    static constexpr std::string_view kTypeName = "Core.LevelSystem.SceneLevelContainer";
    bool IsConfigEmpty(const ConfigPtr& config) const override { return config == nullptr || config->sceneName.empty(); }
};

// Keeps only the name of its scene, not a view, so the name is the link between loading a level
// and unloading it.
class SceneLevelGenerator : public AbstractGenerator<SceneLevelContainer, SceneLevelConfig> {
  public:
    using Inject = engine::di::Ctor<std::shared_ptr<SceneLevelContainer>, ILevelProgressSaveable&, app::SceneLoader&>;
    SceneLevelGenerator(std::shared_ptr<SceneLevelContainer> container, ILevelProgressSaveable& progress,
                        app::SceneLoader& sceneLoader)
        : AbstractGenerator(std::move(container), progress), sceneLoader_(&sceneLoader) {}

    engine::Task<void> LoadScene();
    engine::Task<void> Unload() override;
    const std::string& ActiveSceneName() const { return activeSceneName_; }

  private:
    // The flows are static and take the generator as a plain pointer, so it must stay alive until
    // a started task has ended.
    static engine::Task<void> LoadSceneFlow(SceneLevelGenerator* self);
    static engine::Task<void> UnloadFlow(SceneLevelGenerator* self);
    app::SceneLoader* sceneLoader_;
    // Empty from construction on, so ActiveSceneName can return an empty string before a scene is
    // loaded.
    std::string activeSceneName_;
};

// Stores no view, only the generator; as in the other kinds, Victory and Loose are inherited from
// the base and act on its pending result.
class SceneLevelController final : public AbstractLevelController {
  public:
    using Inject = engine::di::Ctor<IGameObservable&, analytics::GameAnalytics&, SceneLevelGenerator&>;
    SceneLevelController(IGameObservable& observable, analytics::GameAnalytics& analytics, SceneLevelGenerator& generator)
        : AbstractLevelController(observable, analytics), generator_(&generator) {}

    engine::Task<void> LoadLevel() override;
    engine::Task<void> LoadNextLevel() override;
    engine::Task<void> RestartLevel() override;
    void StartLevel() override;

  private:
    template <class C>
    friend engine::Task<void> detail::RunLevel(C*, AbstractLevelView*);
    SceneLevelGenerator& Generator() { return *generator_; }
    SceneLevelGenerator* generator_;
};

class SceneLevelSystemInstaller final : public engine::di::Installer {
  public:
    explicit SceneLevelSystemInstaller(std::shared_ptr<SceneLevelContainer> container) : container_(std::move(container)) {}
    void InstallBindings(engine::di::Container& container) override;

  private:
    std::shared_ptr<SceneLevelContainer> container_;
};

// Binds a level controller to every role the screens and the container ask for, and to itself.
template <class Controller>
void BindLevelController(engine::di::Container& c) {
    // AsSingle makes all these roles resolve to one object. With an instance per role, a Victory
    // call through ITestLevelControl would reach a controller whose pending result is not the one
    // StartLevel created.
    c.Bind<ILevelController, IGameStartable, IGameLoadable, IGameRestartable, IGameRestorable, ITestLevelControl,
           engine::di::IInitializable, engine::di::IDisposable>()
        .template To<Controller>()
        .AndSelf()
        .AsSingle();
}

// The game-side stub: not bound anywhere.
class GameLevelController {
  public:
    explicit GameLevelController(analytics::GameAnalytics& gameAnalytics) : gameAnalytics_(&gameAnalytics) {}
    // Sends the analytics start and nothing else; no pending result is created, unlike in
    // AbstractLevelController::BeginLevel.
    void StartLevel() { gameAnalytics_->StartLevel(); }
    void VictoryLevel() {}
    void ContinueLevel();
    void RestartLevel();

  private:
    analytics::GameAnalytics* gameAnalytics_;
};

}  // namespace fw::levels
