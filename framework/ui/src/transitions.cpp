/*
 * Opens and closes a window by fading a canvas group or sliding a rectangle, and calls back when
 * done. Open and Close of each transition differ only in the end points they hand to a shared
 * helper, Fade or Slide. The helper stops the previous tween, puts the target at its start value
 * and begins a new tween that owns the callback. When the target or the tween manager is missing,
 * the callback runs at once, so a caller waiting for it is not left hanging.
 */
#include <fw/ui/transitions.h>

#include <engine/log.h>
#include <engine/ui/canvas.h>
#include <engine/ui/rect_transform.h>

namespace fw::ui {

namespace {
void Call(const WindowsTransition::Callback& callback) {
    // An empty std::function throws when called, so callers may pass no callback.
    if (callback) {
        callback();
    }
}
}  // namespace

// The base transition has no animation: the callback runs before Open returns.
void WindowsTransition::Open(Callback open) {
    Call(open);
}

void WindowsTransition::Close(Callback close) {
    Call(close);
}

// ---- FadeTransition ------------------------------------------------------------------------------

FadeTransition::FadeTransition(engine::TweenManager* tweens, engine::ui::CanvasGroup* targetRect,
                               float transitionTime, float transitionDelay)
    : WindowsTransition(tweens),
      targetRect_(targetRect),
      transitionTime_(transitionTime),
      transitionDelay_(transitionDelay) {}

void FadeTransition::Open(Callback open) {
    Fade(0.0f, 1.0f, transitionDelay_, std::move(open));
}

void FadeTransition::Close(Callback close) {
    // Only opening uses the configured delay; closing starts immediately.
    Fade(1.0f, 0.0f, 0.0f, std::move(close));
}

void FadeTransition::Fade(float from, float to, float delay, Callback done) {
    // A tween still running would keep writing alpha and compete with the new one, as when Close
    // is called halfway through Open.
    transitionTween_.Kill(false);
    engine::ui::CanvasGroup* group = targetRect_.Get();
    if (group == nullptr) {
        engine::log::Error("FadeTransition has no input group to fade; it completes at once");
        Call(done);
        return;
    }
    // Set before the delay, so an opening group is already transparent while it waits to fade in.
    group->SetAlpha(from);
    if (TweenManager() == nullptr) {
        engine::log::Error("FadeTransition has no tween manager; the fade completes at once");
        // Jumping to the end value leaves the group looking as it would after a finished fade.
        group->SetAlpha(to);
        Call(done);
        return;
    }
    transitionTween_ = TweenManager()->Fade(*group, to, transitionTime_);
    transitionTween_.SetDelay(delay);
    transitionTween_.OnComplete(std::move(done));
}

// ---- RectTransition ------------------------------------------------------------------------------

RectTransition::RectTransition(engine::TweenManager* tweens, engine::ui::RectTransform* targetrect,
                               engine::ui::RectTransform* startPositionRect,
                               engine::ui::RectTransform* endPositionRect, float transitionTime)
    : WindowsTransition(tweens),
      targetrect_(targetrect),
      startPositionRect_(startPositionRect),
      endPositionRect_(endPositionRect),
      transitionTime_(transitionTime) {}

void RectTransition::Open(Callback open) {
    // Both markers are read afresh on every Open, so a moved marker or a changed layout is picked
    // up. If a marker is gone, the position stored earlier is used.
    if (engine::ui::RectTransform* start = startPositionRect_.Get()) {
        startPosition_ = {start->Position().x, start->Position().y};
    }
    if (engine::ui::RectTransform* end = endPositionRect_.Get()) {
        endPosition_ = {end->Position().x, end->Position().y};
    }
    Slide(startPosition_, endPosition_, std::move(open));
}

void RectTransition::Close(Callback close) {
    // Reuses the positions stored by the last Open, in reverse: a window that slid from (0, -800)
    // to (0, 0) goes back to (0, -800), even if the markers have moved since.
    Slide(endPosition_, startPosition_, std::move(close));
}

void RectTransition::Slide(engine::Vector2 from, engine::Vector2 to, Callback done) {
    transitionTween_.Kill(false);
    engine::ui::RectTransform* target = targetrect_.Get();
    if (target == nullptr) {
        engine::log::Error("RectTransition has no rectangle to slide; it completes at once");
        Call(done);
        return;
    }
    // The stored positions are two-dimensional, so the target's own depth is carried through the
    // slide.
    const float z = target->Position().z;
    target->SetPosition({from.x, from.y, z});
    if (TweenManager() == nullptr) {
        engine::log::Error("RectTransition has no tween manager; the slide completes at once");
        target->SetPosition({to.x, to.y, z});
        Call(done);
        return;
    }
    transitionTween_ = TweenManager()->Move(*target, {to.x, to.y, z}, transitionTime_);
    transitionTween_.OnComplete(std::move(done));
}

}  // namespace fw::ui
