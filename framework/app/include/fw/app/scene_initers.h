#pragma once
// The scene flow: splash -> "Loading" (bar to 0.9, "Game" loads with activation held, bar to 1) -> "Game".

#include <fw/app/loading_bar_widget.h>
#include <fw/app/scene_loader.h>

#include <engine/di/container.h>
#include <engine/di/roles.h>
#include <engine/signal.h>
#include <engine/tasks/task.h>

#include <memory>

namespace fw::app {

// Runs its scene's flow as soon as the scene's container is built.
class BaseSceneIniter : public engine::di::IInitializable {
  public:
    explicit BaseSceneIniter(SceneLoader& sceneLoader) : sceneLoader_(&sceneLoader) {}
    void Initialize() override { RunSceneFlow(); }

  protected:
    virtual void RunSceneFlow() = 0;
    SceneLoader& Loader() const { return *sceneLoader_; }

  private:
    SceneLoader* sceneLoader_;
};

class SplashSceneIniter final : public BaseSceneIniter {
  public:
    using Inject = engine::di::Ctor<SceneLoader&>;
    explicit SplashSceneIniter(SceneLoader& sceneLoader) : BaseSceneIniter(sceneLoader) {}

  protected:
    void RunSceneFlow() override;
};

// Lives in the "Loading" scene's container. Its flow is owned by the initer: if the scene goes before the
// flow ends, the flow is destroyed with it and never resumes. An error ends the flow and is logged; the
// loading screen then stays.
class LoadingSceneIniter final : public BaseSceneIniter, public engine::di::IDisposable {
  public:
    using Inject = engine::di::Ctor<SceneLoader&, LoadingBarWidget&>;
    LoadingSceneIniter(SceneLoader& sceneLoader, LoadingBarWidget& loadingBar)
        : BaseSceneIniter(sceneLoader), loadingBar_(&loadingBar) {}

    void Dispose() override;

  protected:
    void RunSceneFlow() override;

  private:
    engine::Task<void> RunFlow();
    void UnloadCurrentScene();

    LoadingBarWidget* loadingBar_;
    engine::ScopedConnection filledConnection_;
    engine::Task<std::shared_ptr<engine::SceneLoadOperation>> _loadSceneAsync;
    engine::Task<void> flow_;
};

}  // namespace fw::app
