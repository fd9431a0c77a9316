/*
 * Moves the game from splash to loading to game scene. The loading flow holds the game scene ready
 * while the bar fills, and the bar's filled event, not the end of the load, triggers the switch.
 */
#include <fw/app/scene_initers.h>

#include <engine/log.h>
#include <engine/tasks/scheduler.h>

#include <exception>

namespace fw::app {

void SplashSceneIniter::RunSceneFlow() {
    Loader().LoadScene(SceneLoader::GetSceneNameByType(SceneType::Loading));
}

void LoadingSceneIniter::RunSceneFlow() {
    flow_ = RunFlow();
}

engine::Task<void> LoadingSceneIniter::RunFlow() {
    try {
        // Connected before any progress update, because a bar without a fill image raises the
        // event inside UpdateProgress(1.0f) itself.
        filledConnection_ = loadingBar_->OnProgressBarFilled().Connect([this] { UnloadCurrentScene(); });
        loadingBar_->UpdateProgress(0.9f);
        _loadSceneAsync = Loader().LoadSceneAsyncOperation(SceneType::Game, engine::LoadSceneMode::Single);
        co_await _loadSceneAsync;
        loadingBar_->UpdateProgress(1.0f);
    } catch (const engine::OperationCanceled&) {
        throw;
    } catch (const std::exception& error) {
        engine::log::Error(std::string("Loading flow failed: ") + error.what());
    }
}

void LoadingSceneIniter::UnloadCurrentScene() {
    engine::Forget(
        Loader().UnloadSceneAsync(std::string(SceneLoader::GetSceneNameByType(SceneType::Loading))));
    // Result is read only once the load task has succeeded; setting the flag then lets the held
    // scene activate.
    if (_loadSceneAsync.IsCompletedSuccessfully()) {
        _loadSceneAsync.Result()->SetAllowSceneActivation(true);
    }
}

void LoadingSceneIniter::Dispose() {
    filledConnection_.Disconnect();
}

}  // namespace fw::app
