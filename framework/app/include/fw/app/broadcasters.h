#pragma once
// Engine events handed to services that are not components: application focus and pause
// (MonoEventsBroadcaster, a surviving scene component), and per-frame calls (FrameEventsBroadcaster).

#include <engine/core/component.h>
#include <engine/di/roles.h>
#include <engine/signal.h>

namespace fw::app {

// Lives on an object that survives every scene load, from the project container's build to exit.
class MonoEventsBroadcaster : public engine::Component {
  public:
    // True when the application gains focus.
    engine::Sink<bool> ApplicationFocus() const { return applicationFocus_; }
    // True when the application is paused.
    engine::Sink<bool> ApplicationPause() const { return applicationPause_; }

  protected:
    void Awake() override;
    void OnApplicationFocus(bool hasFocus) override { applicationFocus_.Raise(hasFocus); }
    void OnApplicationPause(bool paused) override { applicationPause_.Raise(paused); }

  private:
    engine::Signal<bool> applicationFocus_;
    engine::Signal<bool> applicationPause_;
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
    engine::Sink<> OnTick() const { return tick_; }
    engine::Sink<> OnLateTick() const { return lateTick_; }
    engine::Sink<> OnFixedTick() const { return fixedTick_; }
    engine::Sink<> OnDispose() const { return dispose_; }

    void Tick() override { tick_.Raise(); }
    void LateTick() override { lateTick_.Raise(); }
    void FixedTick() override { fixedTick_.Raise(); }
    void Dispose() override { dispose_.Raise(); }

  private:
    engine::Signal<> tick_;
    engine::Signal<> lateTick_;
    engine::Signal<> fixedTick_;
    engine::Signal<> dispose_;
};

}  // namespace fw::app
