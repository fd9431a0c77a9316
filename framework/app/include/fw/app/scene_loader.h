#pragma once
// Loading and unloading scenes by name or by SceneType; every other module goes through this.
//
// Ownership: bound single in the project-wide container; borrows the engine's SceneManager, which
// outlives it. Main thread only: the asynchronous forms wait one frame at a time on the main-thread
// scheduler.

#include <engine/core/scene.h>
#include <engine/di/container.h>
#include <engine/tasks/task.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace fw::app {

// A scene's name is the value's name, exactly.
enum class SceneType : std::int32_t { Loading = 0, Game = 1, Ui = 2 };

class SceneLoader {
  public:
    using Inject = engine::di::Ctor<engine::SceneManager&>;
    explicit SceneLoader(engine::SceneManager& scenes) : scenes_(&scenes) {}

    // Progress at which a load with activation held has finished loading and waits.
    static constexpr float kReadyProgress = 0.9f;

    // Loads the named scene at once, replacing all loaded scenes. Throws when the scene is unknown.
    void LoadScene(std::string_view name);

    // Loads with activation held, waits one frame at a time while progress < 0.9, then allows activation;
    // with `waitFullLoading` also waits until the load reports done. Fails (the task carries the error)
    // when the scene is unknown.
    engine::Task<void> LoadSceneAsync(SceneType sceneType, engine::LoadSceneMode mode, bool waitFullLoading);
    engine::Task<void> LoadSceneAsync(std::string sceneName, engine::LoadSceneMode mode,
                                      bool waitFullLoading);

    // Loads with activation held and returns the operation once it is at 0.9, still held: the caller
    // allows activation later.
    engine::Task<std::shared_ptr<engine::SceneLoadOperation>> LoadSceneAsyncOperation(
        SceneType sceneType, engine::LoadSceneMode mode);

    // Unloads the named scene; the task completes when the unload does.
    engine::Task<void> UnloadSceneAsync(std::string sceneName);
    // Unloads the scene of that type; nothing waits for it.
    void UnloadSceneAsync(SceneType sceneType);

    static std::string_view GetSceneNameByType(SceneType type);

  private:
    engine::Task<std::shared_ptr<engine::SceneLoadOperation>> StartHeldLoad(std::string sceneName,
                                                                            engine::LoadSceneMode mode);

    engine::SceneManager* scenes_;
};

}  // namespace fw::app
