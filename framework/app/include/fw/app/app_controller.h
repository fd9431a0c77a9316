#pragma once
// Saving player data at the moments the application may be killed: every loss of focus, and when the
// project-wide container is torn down at exit.

#include <fw/app/broadcasters.h>
#include <fw/data/data_container.h>

#include <engine/core/component.h>
#include <engine/di/container.h>
#include <engine/di/roles.h>
#include <engine/di/scene_context.h>
#include <engine/signal.h>

namespace fw::app {

// Single, non-lazy, project-wide. Borrows the broadcaster and the registry (both outlive it).
class AppController final : public engine::di::IInitializable, public engine::di::IDisposable {
  public:
    using Inject = engine::di::Ctor<MonoEventsBroadcaster&, data::DataContainer&>;
    AppController(MonoEventsBroadcaster& monoEventsBroadcaster, data::DataContainer& dataContainer)
        : monoEventsBroadcaster_(&monoEventsBroadcaster), dataContainer_(&dataContainer) {}

    void Initialize() override;
    void Dispose() override;
    void OnApplicationFocus(bool hasFocus);

  private:
    MonoEventsBroadcaster* monoEventsBroadcaster_;
    data::DataContainer* dataContainer_;
    engine::ScopedConnection focusConnection_;
};

// Optional scene component: saves when the application loses focus and when it is destroyed.
class GameController : public engine::Component, public engine::di::Injectable<GameController> {
  public:
    void Construct(data::DataContainer& dataContainer) { _dataContainer = &dataContainer; }
    using InjectMethods = engine::di::Methods<&GameController::Construct>;

  protected:
    void OnApplicationFocus(bool hasFocus) override;
    void OnDestroy() override;

  private:
    data::DataContainer* _dataContainer = nullptr;
};

}  // namespace fw::app
