#pragma once
// Engine events handed to services that are not components: application focus and pause
// (MonoEventsBroadcaster, a surviving scene component), and per-frame calls (FrameEventsBroadcaster).

#include <engine/core/component.h>
#include <engine/di/roles.h>
#include <engine/event.h>

namespace fw::app {

// Lives on an object that survives every scene load, from the project container's build to exit.
class MonoEventsBroadcaster : public engine::Component {
  public:
    // True when the application gains focus.
    engine::Event<bool> ApplicationFocus;
    // True when the application is paused.
    engine::Event<bool> ApplicationPause;

  protected:
    void Awake() override;
    void OnApplicationFocus(bool hasFocus) override { ApplicationFocus.Raise(hasFocus); }
    void OnApplicationPause(bool paused) override { ApplicationPause.Raise(paused); }
};

// Marks its object to survive scene loads as soon as it exists.
class PersistentSceneObject : public engine::Component {
  protected:
    void Awake() override;
};

// Per-frame events for services that want a frame call without being tickable themselves.
class FrameEventsBroadcaster final : public engine::di::ITickable,
                                     public engine::di::ILateTickable,
                                     public engine::di::IFixedTickable,
                                     public engine::di::IDisposable {
  public:
    engine::Event<> OnTick;
    engine::Event<> OnLateTick;
    engine::Event<> OnFixedTick;
    engine::Event<> OnDispose;

    void Tick() override { OnTick.Raise(); }
    void LateTick() override { OnLateTick.Raise(); }
    void FixedTick() override { OnFixedTick.Raise(); }
    void Dispose() override { OnDispose.Raise(); }
};

}  // namespace fw::app
