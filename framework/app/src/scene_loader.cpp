/*
 * Maps scene types to names and loads or unloads scenes, either at once or across frames.
 * Asynchronous loads share one path that holds the scene just before activation. One public form
 * then releases it, while the other hands the held operation to the caller, who must allow
 * activation.
 */
#include <fw/app/scene_loader.h>
#include <fw/app/tasks/extended_tasks.h>

#include <engine/log.h>
#include <engine/tasks/scheduler.h>

#include <stdexcept>

namespace fw::app {

// The views point at string literals, so they stay valid for the whole run. A value outside the
// enum gives "Unknown".
std::string_view SceneLoader::GetSceneNameByType(SceneType type) {
    switch (type) {
        case SceneType::Loading:
            return "Loading";
        case SceneType::Game:
            return "Game";
        case SceneType::Ui:
            return "Ui";
    }
    return "Unknown";
}

void SceneLoader::LoadScene(std::string_view name) {
    if (scenes_->LoadScene(name) == nullptr) {
        throw std::runtime_error("Cannot load scene \"" + std::string(name) + "\": it is not registered");
    }
}

// The name is taken by value because the coroutine still needs it after suspending, when a
// caller's string could be gone.
engine::Task<std::shared_ptr<engine::SceneLoadOperation>> SceneLoader::StartHeldLoad(
    std::string sceneName, engine::LoadSceneMode mode) {
    std::shared_ptr<engine::SceneLoadOperation> operation = scenes_->LoadSceneAsync(sceneName, mode);
    // Must precede the wait, otherwise the scene could activate before the caller decides.
    operation->SetAllowSceneActivation(false);
    // A failed load never reaches 0.9; without this check its waiter would spin for ever.
    while (operation->Progress() < kReadyProgress) {
        if (operation->Failed()) {
            throw std::runtime_error("Cannot load scene \"" + sceneName + "\": " + operation->Error());
        }
        co_await engine::NextFrame();
    }
    // The operation is returned still held: ready, but not activated.
    co_return operation;
}

engine::Task<void> SceneLoader::LoadSceneAsync(SceneType sceneType, engine::LoadSceneMode mode,
                                               bool waitFullLoading) {
    co_await LoadSceneAsync(std::string(GetSceneNameByType(sceneType)), mode, waitFullLoading);
}

engine::Task<void> SceneLoader::LoadSceneAsync(std::string sceneName, engine::LoadSceneMode mode,
                                               bool waitFullLoading) {
    std::shared_ptr<engine::SceneLoadOperation> operation = co_await StartHeldLoad(sceneName, mode);
    operation->SetAllowSceneActivation(true);
    // Without waitFullLoading the task ends as soon as activation is allowed, which may be before
    // the operation is done.
    if (waitFullLoading) {
        while (!operation->IsDone()) {
            co_await engine::NextFrame();
        }
    }
}

engine::Task<std::shared_ptr<engine::SceneLoadOperation>> SceneLoader::LoadSceneAsyncOperation(
    SceneType sceneType, engine::LoadSceneMode mode) {
    co_return co_await StartHeldLoad(std::string(GetSceneNameByType(sceneType)), mode);
}

engine::Task<void> SceneLoader::UnloadSceneAsync(std::string sceneName) {
    std::shared_ptr<engine::SceneUnloadOperation> operation = scenes_->UnloadSceneAsync(sceneName);
    // Waits without a token of its own, then checks for failure, which is logged rather than
    // thrown to the awaiting flow.
    co_await ExtendedTasks::WaitEngineOperation(operation);
    // A scene that a single-mode activation already replaced is gone, which is what the caller wanted.
    if (operation->Failed()) {
        engine::log::Info("Unload of scene \"" + sceneName + "\" did nothing: " + operation->Error());
    }
}

// Starts the unload and drops the operation, so the caller can neither wait for it nor learn of a
// failure.
void SceneLoader::UnloadSceneAsync(SceneType sceneType) {
    scenes_->UnloadSceneAsync(GetSceneNameByType(sceneType));
}

}  // namespace fw::app
