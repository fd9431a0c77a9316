#pragma once
// Touch gestures: drag (the main finger moved, by a fraction of the screen), hold (it rests longer than a
// delay) and end of input (a finger was lifted or cancelled). One finger at a time is followed as the
// main touch. Both variants read the engine's Input, where the mouse is touch 0, so real touches, the
// mouse and scripted input all arrive the same way.
//
// Ownership: an input object borrows the engine's Input, Time and screen description (the Player's,
// which must outlive it). Listeners must unsubscribe before they die (movement models do in Stop).
// Main thread only; a tick never allocates.

#include <fw/input/player_input_settings.h>

#include <engine/core/application.h>
#include <engine/core/input.h>
#include <engine/core/time.h>
#include <engine/di/container.h>
#include <engine/di/roles.h>
#include <engine/math.h>
#include <engine/signal.h>

namespace engine {
class Player;
}

namespace fw::input {

class IHoldListener {
  public:
    virtual ~IHoldListener() = default;
    virtual void OnInputHold(engine::Vector2 position) = 0;
};

class IDragListener {
  public:
    virtual ~IDragListener() = default;
    virtual void OnInputDrag(engine::Vector2 inputPos, engine::Vector2 offset) = 0;
};

class IInputFinishedListener {
  public:
    virtual ~IInputFinishedListener() = default;
    virtual void OnInputFinished() = 0;
};

class IInputListener : public IHoldListener, public IDragListener, public IInputFinishedListener {};

class IPlayerInput {
  public:
    virtual ~IPlayerInput() = default;
    // A full listener gets hold, drag and finished, connected in that order.
    virtual void Subscribe(IInputListener& listener) = 0;
    virtual void Subscribe(IHoldListener& listener) = 0;
    virtual void Subscribe(IDragListener& listener) = 0;
    virtual void Subscribe(IInputFinishedListener& listener) = 0;
    virtual void Unsubscribe(IInputListener& listener) = 0;
    virtual void Unsubscribe(IHoldListener& listener) = 0;
    virtual void Unsubscribe(IDragListener& listener) = 0;
    virtual void Unsubscribe(IInputFinishedListener& listener) = 0;
};

class BasePlayerInput : public IPlayerInput {
  public:
    void Inject(const PlayerInputSettings& settings) { settings_ = settings; }

    void Subscribe(IInputListener& listener) override;
    void Subscribe(IHoldListener& listener) override;
    void Subscribe(IDragListener& listener) override;
    void Subscribe(IInputFinishedListener& listener) override;
    void Unsubscribe(IInputListener& listener) override;
    void Unsubscribe(IHoldListener& listener) override;
    void Unsubscribe(IDragListener& listener) override;
    void Unsubscribe(IInputFinishedListener& listener) override;

    engine::Sink<> TouchEndEvent() const { return touchEndEvent_; }
    engine::Sink<engine::Vector2, engine::Vector2> DragEvent() const { return dragEvent_; }
    engine::Sink<engine::Vector2> HoldEvent() const { return holdEvent_; }

    void PushTouchEndEvent() { touchEndEvent_.Raise(); }
    void PushDragEvent(engine::Vector2 inputPos, engine::Vector2 offset) {
        dragEvent_.Raise(inputPos, offset);
    }
    void PushHoldEvent(engine::Vector2 value) { holdEvent_.Raise(value); }

    const PlayerInputSettings& Settings() const { return settings_; }

  protected:
    BasePlayerInput(const engine::Input& input, const engine::Time& time, const engine::ScreenInfo& screen)
        : input_(&input), time_(&time), screen_(&screen) {}
    // The screen size in pixels, never zero (a zero-sized screen would divide offsets by zero).
    engine::Vector2 ScreenSize() const;
    float Now() const { return static_cast<float>(time_->TimeSinceStart()); }

    const engine::Input* input_;
    const engine::Time* time_;
    const engine::ScreenInfo* screen_;
    PlayerInputSettings settings_;

  private:
    engine::Signal<> touchEndEvent_;
    engine::Signal<engine::Vector2, engine::Vector2> dragEvent_;
    engine::Signal<engine::Vector2> holdEvent_;
};

// Follows one finger of the touches.
//
// A followed finger that vanishes without an ended or cancelled phase (a touch the platform dropped) is
// reported once with "Cannot find touch by fingerId: {0}" and treated as lifted (touchEndEvent); the
// first finger still down is followed from then on, so its next move drags instead of the tick failing
// every frame until all fingers lift. A cancelled touch reports its end like an ended one.
class TouchPushPlayerInput final : public BasePlayerInput, public engine::di::ITickable {
  public:
    using Inject = engine::di::Ctor<engine::Player&>;
    using InjectMethods = engine::di::Methods<&BasePlayerInput::Inject>;
    explicit TouchPushPlayerInput(engine::Player& player);
    TouchPushPlayerInput(const engine::Input& input, const engine::Time& time,
                         const engine::ScreenInfo& screen)
        : BasePlayerInput(input, time, screen) {}

    void Tick() override;

    int MainTouchId() const { return mainTouchId_; }

  private:
    void Follow(const engine::Touch& touch);

    engine::Vector2 prevPos_{};
    int mainTouchId_ = -1;
    float lastMoveTime_ = 0.0f;
};

// The mouse variant: the primary button is the finger. It restarts the hold timer only on a raised drag.
class EditorPlayerInput final : public BasePlayerInput, public engine::di::ITickable {
  public:
    using Inject = engine::di::Ctor<engine::Player&>;
    using InjectMethods = engine::di::Methods<&BasePlayerInput::Inject>;
    explicit EditorPlayerInput(engine::Player& player);
    EditorPlayerInput(const engine::Input& input, const engine::Time& time, const engine::ScreenInfo& screen)
        : BasePlayerInput(input, time, screen) {}

    void Tick() override;

  private:
    engine::Vector2 prevPos_{};
    bool touchExisted_ = false;
    float lastMoveTime_ = 0.0f;
};

}  // namespace fw::input
