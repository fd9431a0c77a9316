/*
 * Implements three kinds of level that differ in where the content comes from: a configuration
 * drawn on one lasting view, a template instantiated per load, or a scene loaded additively. In
 * each, the controller loads through its generator, and StartLevel launches RunLevel, which begins
 * the level, waits for its result and reports it. Loading and running are separate steps:
 * StartLevel neither loads content nor waits for a load in progress, so the load has to be
 * finished first.
 */
#include <fw/levels/flow/level_kinds.h>

#include <engine/core/game_object.h>
#include <engine/log.h>

namespace fw::levels {

namespace detail {

template <class Controller>
engine::Task<void> RunLevel(Controller* self, AbstractLevelView* view) {
    // Comes before the view starts, so that a Victory or Loose raised during view->StartLevel()
    // already finds a result to settle.
    self->BeginLevel();
    try {
        if (view != nullptr) {
            engine::Task<void> start = view->StartLevel();
            co_await start;
        }
        engine::Task<bool> wait = self->AwaitLevelResult();
        // If the level is replaced or disposed, this wait throws: the view is not stopped, nothing
        // is recorded and no event is fired.
        const bool result = co_await wait;
        if (view != nullptr) {
            engine::Task<void> stop = view->StopLevel();
            co_await stop;
        }
        // Only a win reaches the generator, and it does so before LevelCompleted, so listeners of
        // the completed event run after Complete has returned.
        if (result) {
            self->Generator().Complete();
        }
        self->LevelCompleted(result);
    } catch (const engine::OperationCanceled&) {
        // A new start or the container's end replaced this level.
    }
}

}  // namespace detail

// ---- Config kind ----------------------------------------------------------------------------------------------

void ConfigLevelView::Awake() {
    // The label is optional; when present it stays blank until the first Draw.
    if (targetText != nullptr) {
        targetText->SetText("");
    }
}

void ConfigLevelView::Draw(const ConfigLevelConfig& config) {
    if (targetText != nullptr) {
        targetText->SetText(std::to_string(config.levelValue) + " parrots");
    }
}

// The same view serves every level, so loading is only a redraw and there is nothing to unload
// before the next level or a restart.
engine::Task<void> ConfigLevelController::LoadLevel() {
    view_->Draw(*generator_->GenerateConfig());
    return engine::CompletedTask();
}

engine::Task<void> ConfigLevelController::LoadNextLevel() {
    generator_->NextLevel();
    return LoadLevel();
}

engine::Task<void> ConfigLevelController::RestartLevel() {
    gameAnalytics_->RestartLevel();
    return LoadLevel();
}

void ConfigLevelController::StartLevel() {
    engine::Forget(detail::RunLevel(this, view_));
}

void ConfigLevelInstaller::InstallBindings(engine::di::Container& c) {
    c.Bind<ConfigLevelContainer>().FromInstance(container_);
    c.Bind<ConfigLevelView>().AsSingle().From(engine::di::ComponentInHierarchy());
    BindLevelController<ConfigLevelController>(c);
    c.Bind<ConfigLevelGenerator>().AsSingle();
}

// ---- Template kind --------------------------------------------------------------------------------------------

engine::Task<void> LevelView::StartLevel() {
    gameObject().SetActive(true);
    return engine::CompletedTask();
}

LevelView& PrefabLevelGenerator::GenerateLevel() {
    const std::shared_ptr<LevelConfig> config = GenerateConfig();
    // Checked before anything is created, so a failure leaves loadedLevel_ as it was. For level
    // "L3" with levelPrefab "Bridge" the message reads: level "L3": no template named "Bridge".
    if (!resources_->HasTemplate(config->levelPrefab)) {
        throw LevelGenerationError("level \"" + config->LevelId() + "\": no template named \"" +
                                   config->levelPrefab + "\"");
    }
    LevelView& view = prefabFactory_->Create<LevelView>(resources_->Template(config->levelPrefab));
    // Only the latest view is remembered, so Unload has to run before another level is generated.
    loadedLevel_ = &view;
    return view;
}

engine::Task<void> PrefabLevelGenerator::Unload() {
    LevelView* view = loadedLevel_.Get();
    // Cleared before the view is unloaded, so a second Unload finds null and returns a completed
    // task.
    loadedLevel_ = nullptr;
    return view != nullptr ? view->Unload() : engine::CompletedTask();
}

engine::Task<void> PrefabLevelController::LoadLevel() {
    levelView_ = &generator_->GenerateLevel();
    return engine::CompletedTask();
}

namespace {

// Replaces the loaded content in a fixed order: unload, advance if next is set, load. An unload
// that throws ends the flow before NextLevel, so the level does not advance. With next false,
// LoadLevel asks the generator for a configuration again without advancing, which is how a restart
// works.
template <class Controller, class Generator>
engine::Task<void> UnloadThenLoad(Controller* self, Generator* generator, bool next) {
    engine::Task<void> unload = generator->Unload();
    co_await unload;
    if (next) {
        generator->NextLevel();
    }
    engine::Task<void> load = self->LoadLevel();
    co_await load;
}

}  // namespace

engine::Task<void> PrefabLevelController::LoadNextLevel() {
    return UnloadThenLoad(this, generator_, true);
}

engine::Task<void> PrefabLevelController::RestartLevel() {
    gameAnalytics_->RestartLevel();
    return UnloadThenLoad(this, generator_, false);
}

void PrefabLevelController::StartLevel() {
    // A view that was never loaded or is already destroyed arrives as null, and RunLevel then
    // skips both view steps.
    engine::Forget(detail::RunLevel(this, static_cast<AbstractLevelView*>(levelView_.Get())));
}

void PrefabLevelSystemInstaller::InstallBindings(engine::di::Container& c) {
    c.Bind<LevelContainer>().FromInstance(container_);
    BindLevelController<PrefabLevelController>(c);
    c.Bind<PrefabLevelGenerator>().AsSingle();
}

// ---- Scene kind -----------------------------------------------------------------------------------------------

engine::Task<void> SceneLevelGenerator::LoadScene() {
    return LoadSceneFlow(this);
}

engine::Task<void> SceneLevelGenerator::LoadSceneFlow(SceneLevelGenerator* self) {
    const std::shared_ptr<SceneLevelConfig> config = self->GenerateConfig();
    // Kept because Unload finds the scene by this name; the additive load leaves the scenes
    // already open in place.
    self->activeSceneName_ = config->sceneName;
    engine::Task<void> load =
        self->sceneLoader_->LoadSceneAsync(self->activeSceneName_, engine::LoadSceneMode::Additive, false);
    co_await load;
}

engine::Task<void> SceneLevelGenerator::Unload() {
    return UnloadFlow(this);
}

engine::Task<void> SceneLevelGenerator::UnloadFlow(SceneLevelGenerator* self) {
    // An empty name means no scene is held, so unloading before the first load does nothing.
    if (self->activeSceneName_.empty()) {
        co_return;
    }
    // The member is emptied before the wait, so another Unload arriving meanwhile returns early.
    // With "Level2" loaded, name becomes "Level2" and activeSceneName_ becomes empty, while the
    // local copy lasts until the unload ends.
    const std::string name = std::exchange(self->activeSceneName_, {});
    engine::Task<void> unload = self->sceneLoader_->UnloadSceneAsync(name);
    co_await unload;
}

engine::Task<void> SceneLevelController::LoadLevel() {
    return generator_->LoadScene();
}

engine::Task<void> SceneLevelController::LoadNextLevel() {
    return UnloadThenLoad(this, generator_, true);
}

engine::Task<void> SceneLevelController::RestartLevel() {
    gameAnalytics_->RestartLevel();
    return UnloadThenLoad(this, generator_, false);
}

void SceneLevelController::StartLevel() {
    // A scene level has no view to start or stop, so RunLevel goes from BeginLevel straight to
    // waiting for the result.
    engine::Forget(detail::RunLevel(this, nullptr));
}

void SceneLevelSystemInstaller::InstallBindings(engine::di::Container& c) {
    c.Bind<SceneLevelContainer>().FromInstance(container_);
    BindLevelController<SceneLevelController>(c);
    c.Bind<SceneLevelGenerator>().AsSingle();
}

// ---- the stub -------------------------------------------------------------------------------------------------

void GameLevelController::ContinueLevel() {
    engine::log::Error("Please implement it!");
}

void GameLevelController::RestartLevel() {
    engine::log::Error("Please implement it!");
}

}  // namespace fw::levels
