#pragma once
// Window transitions: a fade of an input group's alpha and a slide of a UI rectangle between two
// marker rectangles, each calling back when its animation completes. Starting a transition stops the
// one still running (without completing it, so its callback never runs).
//
// Ownership: a transition is a plain value held by its window; it borrows its targets (weakly: a
// destroyed target stops the animation silently) and the tween manager, which must outlive it or be
// cleared with SetTweenManager(nullptr). Without a tween manager a transition jumps to its end value
// and calls back at once.

#include <engine/core/object.h>
#include <engine/math.h>
#include <engine/tween/tween.h>

#include <functional>

namespace engine::ui {
class CanvasGroup;
class RectTransform;
}  // namespace engine::ui

namespace fw::ui {

class WindowsTransition {
  public:
    using Callback = std::function<void()>;

    virtual ~WindowsTransition() = default;

    // The base calls the callback at once (when given).
    virtual void Open(Callback open);
    virtual void Close(Callback close);

    engine::TweenManager* TweenManager() const { return tweens_; }
    void SetTweenManager(engine::TweenManager* tweens) { tweens_ = tweens; }

  protected:
    WindowsTransition() = default;
    explicit WindowsTransition(engine::TweenManager* tweens) : tweens_(tweens) {}

  private:
    engine::TweenManager* tweens_ = nullptr;
};

class FadeTransition : public WindowsTransition {
  public:
    FadeTransition() = default;
    FadeTransition(engine::TweenManager* tweens, engine::ui::CanvasGroup* targetRect, float transitionTime,
                   float transitionDelay = 0.0f);

    // Alpha 0, then a fade to 1 over the transition time after the delay.
    void Open(Callback open) override;
    // Alpha 1, then a fade to 0 over the transition time, at once.
    void Close(Callback close) override;

    engine::ui::CanvasGroup* Target() const { return targetRect_.Get(); }
    void SetTarget(engine::ui::CanvasGroup* target) { targetRect_ = target; }
    float TransitionTime() const { return transitionTime_; }
    void SetTransitionTime(float seconds) { transitionTime_ = seconds; }
    float TransitionDelay() const { return transitionDelay_; }
    void SetTransitionDelay(float seconds) { transitionDelay_ = seconds; }
    // The running fade (inactive when none runs).
    const engine::TweenHandle& Running() const { return transitionTween_; }

  private:
    void Fade(float from, float to, float delay, Callback done);

    engine::WeakRef<engine::ui::CanvasGroup> targetRect_;
    float transitionTime_ = 0.0f;
    float transitionDelay_ = 0.0f;
    engine::TweenHandle transitionTween_;
};

class RectTransition : public WindowsTransition {
  public:
    RectTransition() = default;
    RectTransition(engine::TweenManager* tweens, engine::ui::RectTransform* targetrect,
                   engine::ui::RectTransform* startPositionRect, engine::ui::RectTransform* endPositionRect,
                   float transitionTime);

    // Captures both markers' world positions and slides the target from the start to the end.
    void Open(Callback open) override;
    // Slides the target from the end captured by the last Open back to its start.
    void Close(Callback close) override;

    engine::ui::RectTransform* Target() const { return targetrect_.Get(); }
    engine::Vector2 StartPosition() const { return startPosition_; }
    engine::Vector2 EndPosition() const { return endPosition_; }
    const engine::TweenHandle& Running() const { return transitionTween_; }

  private:
    void Slide(engine::Vector2 from, engine::Vector2 to, Callback done);

    engine::WeakRef<engine::ui::RectTransform> targetrect_;
    engine::WeakRef<engine::ui::RectTransform> startPositionRect_;
    engine::WeakRef<engine::ui::RectTransform> endPositionRect_;
    float transitionTime_ = 0.0f;
    engine::Vector2 startPosition_{};
    engine::Vector2 endPosition_{};
    engine::TweenHandle transitionTween_;
};

}  // namespace fw::ui
