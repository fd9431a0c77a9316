/*
 * Plays a level as a series of sub-level stages. The config turns a stage number into a prefab
 * name, the generator creates the view for that name, and the controller listens to the view's
 * completed and failed signals. A won stage leads to the next one until none is left; only then,
 * or on the first failure, is the result that StartFlow awaits settled. The stage number lives in
 * the progress saveable, so it must be set before a view is generated, and a view must be loaded
 * before it can be started.
 */
#include <fw/levels/flow/sublevels.h>

#include <algorithm>

namespace fw::levels {

// Stage numbers in GetStage index this filtered list, not levelPrefabs: {"a", "", "b"} gives {"a",
// "b"}, so stage 1 is "b".
std::vector<std::string> SublevelConfig::CleanPrefabs() const {
    std::vector<std::string> clean;
    for (const std::string& name : levelPrefabs) {
        if (!name.empty()) {
            clean.push_back(name);
        }
    }
    return clean;
}

std::string SublevelConfig::GetStage(int stage) const {
    const std::vector<std::string> stages = CleanPrefabs();
    if (stages.empty()) {
        return {};
    }
    // Out-of-range stages fall back to the nearest end: with three names, 5 gives index 2 and -1
    // gives 0. The empty case has to return earlier, since the upper bound would then be -1, below
    // the lower one, which std::clamp does not allow.
    return stages[static_cast<std::size_t>(std::clamp(stage, 0, static_cast<int>(stages.size()) - 1))];
}

std::shared_ptr<SublevelConfig> SublevelGenerator::GenerateConfig() {
    loadedConfig_ = AbstractGenerator::GenerateConfig();
    progressSaveable_->SetStagesCount(loadedConfig_->StageCount());
    // Every config load goes back to the first stage; RestartLevel relies on this.
    progressSaveable_->SetStage(0);
    progressSaveable_->ShowStagesBar(true);
    return loadedConfig_;
}

void SublevelGenerator::NextLevel() {
    AbstractGenerator::NextLevel();
    GenerateConfig();
}

bool SublevelGenerator::IncreaseStage() {
    // Stages count from zero: with three, stages 0 and 1 advance, while at 2 the test is 3 >= 3
    // and the stage stays as it is.
    if (progressSaveable_->Stage() + 1 >= progressSaveable_->TotalStagesCount()) {
        return false;
    }
    progressSaveable_->IncreaseStage();
    return true;
}

AbstractLevelView& SublevelGenerator::GenerateSublevel() {
    if (!loadedConfig_) {
        GenerateConfig();
    }
    const std::string stage = loadedConfig_->GetStage(progressSaveable_->Stage());
    if (!resources_->HasTemplate(stage)) {
        throw LevelGenerationError("level \"" + loadedConfig_->LevelId() + "\": no template named \"" + stage + "\"");
    }
    AbstractLevelView& view = objectFactory_->Create<AbstractLevelView>(resources_->Template(stage));
    loadedLevel_ = &view;
    return view;
}

engine::Task<void> SublevelGenerator::Unload() {
    AbstractLevelView* view = loadedLevel_.Get();
    // Cleared before the unload starts, so a second call meanwhile finds no view and returns a
    // finished task.
    loadedLevel_ = nullptr;
    return view != nullptr ? view->Unload() : engine::CompletedTask();
}

void SublevelController::Initialize() {
    levelGenerator_->GenerateConfig();
    AbstractLevelController::Initialize();
}

engine::Task<void> SublevelController::LoadLevel() {
    currentSublevel_ = &levelGenerator_->GenerateSublevel();
    return engine::CompletedTask();
}

engine::Task<void> SublevelController::StartSubLevel() {
    gameAnalytics_->SubLevelStart();
    AbstractLevelView* view = currentSublevel_.Get();
    if (view == nullptr) {
        return engine::CompletedTask();
    }
    // Connected before the view starts, so a result raised during StartLevel still arrives.
    completedConnection_ = view->LevelCompleted().Connect([this] { OnSubLevelCompleted(); });
    failedConnection_ = view->LevelFailed().Connect([this] { OnSubLevelFailed(); });
    return view->StartLevel();
}

engine::Task<void> SublevelController::StopSubLevel() {
    AbstractLevelView* view = currentSublevel_.Get();
    if (view == nullptr) {
        return engine::CompletedTask();
    }
    // Disconnected first, so nothing the view raises while stopping counts as another result.
    completedConnection_.Disconnect();
    failedConnection_.Disconnect();
    return view->StopLevel();
}

void SublevelController::OnSubLevelCompleted() {
    if (!HasPendingResult()) {
        return;  // no running level: nothing to win
    }
    engine::Forget(SubLevelCompletedFlow(this));
}

// Runs detached on a raw pointer, so the controller must outlive it. With three stages, the first
// two wins load the next stage and the third completes the pending result.
engine::Task<void> SublevelController::SubLevelCompletedFlow(SublevelController* self) {
    engine::Task<void> stop = self->StopSubLevel();
    co_await stop;
    self->gameObservable_->FireStageCompleted();
    self->gameAnalytics_->SubLevelComplete();
    if (self->levelGenerator_->IncreaseStage()) {
        engine::Task<void> next = LoadStage(self);
        co_await next;
    } else {
        self->CompletePending(true);
    }
}

void SublevelController::OnSubLevelFailed() {
    CompletePending(false);
}

// Uses whatever stage is current, so callers advance or reset it beforehand.
engine::Task<void> SublevelController::LoadStage(SublevelController* self) {
    engine::Task<void> unload = self->levelGenerator_->Unload();
    co_await unload;
    engine::Task<void> load = self->LoadLevel();
    co_await load;
    engine::Task<void> start = self->StartSubLevel();
    co_await start;
}

void SublevelController::StartLevel() {
    engine::Forget(StartFlow(this));
}

engine::Task<void> SublevelController::StartFlow(SublevelController* self) {
    self->BeginLevel();
    try {
        engine::Task<void> start = self->StartSubLevel();
        co_await start;
        engine::Task<bool> wait = self->AwaitLevelResult();
        const bool result = co_await wait;
        engine::Task<void> stop = self->StopSubLevel();
        co_await stop;
        if (result) {
            self->levelGenerator_->Complete();
        }
        self->LevelCompleted(result);
    } catch (const engine::OperationCanceled&) {
    }
}

engine::Task<void> SublevelController::LoadNextLevel() {
    return NextLevelFlow(this);
}

// Leaves the new view loaded but not started; StartLevel does that.
engine::Task<void> SublevelController::NextLevelFlow(SublevelController* self) {
    engine::Task<void> unload = self->levelGenerator_->Unload();
    co_await unload;
    self->levelGenerator_->NextLevel();
    engine::Task<void> load = self->LoadLevel();
    co_await load;
}

engine::Task<void> SublevelController::RestartLevel() {
    levelGenerator_->GenerateConfig();
    gameAnalytics_->RestartLevel();
    return LoadStage(this);
}

// Unlike RestartLevel, keeps the stage number, so play resumes at the stage that was lost.
engine::Task<void> SublevelController::RestoreLevel() {
    gameAnalytics_->ReviveLevel();
    return LoadStage(this);
}

void SublevelController::Victory() {
    OnSubLevelCompleted();
}

void SublevelLogicInstaller::InstallBindings(engine::di::Container& c) {
    c.Bind<SublevelContainer>().FromInstance(container_);
    BindLevelController<SublevelController>(c);
    c.Bind<SublevelGenerator>().AsSingle();
}

}  // namespace fw::levels
