/*
 * Plays the show and hide animations of a window and reports when they are over. A command calls
 * AnimateShow or AnimateHide, which fires one trigger on the listed animators and then waits for a
 * stored length before raising the matching event. ComputeLengths fills those lengths from the
 * animators' clips, so it has to run again when the animators or their clips change.
 */
#include <fw/ui/screen_animator.h>

#include <fw/app/tasks/cancellation_source_root.h>

#include <engine/tasks/scheduler.h>

#include <algorithm>
#include <stdexcept>

namespace fw::ui {

// Captureless and by value: the frame must not refer to the component, which may be gone on resume.
engine::Task<void> ScreenAnimator::WaitThenRaise(engine::WeakRef<ScreenAnimator> self, double delay,
                                                 bool show) {
    engine::MainThreadScheduler* scheduler = engine::MainThreadScheduler::Current();
    if (scheduler == nullptr) {
        throw std::logic_error("ScreenAnimator: no main-thread scheduler to wait on");
    }
    // The wait is tied to the application-wide token as well as to the time.
    co_await scheduler->Delay(delay, fw::app::CancellationSourceRoot::Token());
    // The component is looked up again only after the wait; if it is gone, no event is raised and
    // the task still ends normally.
    if (ScreenAnimator* animator = self.Get()) {
        if (show) {
            animator->onShow_.Raise();
        } else {
            animator->onHide_.Raise();
        }
    }
}

engine::Task<void> ScreenAnimator::AnimateShow() {
    return InnerSetTrigger(ANIM_SHOW, showLength, true);
}

engine::Task<void> ScreenAnimator::AnimateHide() {
    return InnerSetTrigger(ANIM_HIDE, hideLength, false);
}

engine::Task<void> ScreenAnimator::InnerSetTrigger(std::string_view triggerName, float delay, bool show) {
    // Triggers are set before the wait begins, so the delay counts from the start of the
    // animation. Entries whose animator is gone are skipped.
    for (const auto& entry : windowAnimators) {
        if (engine::Animator* animator = entry.Get()) {
            animator->SetTrigger(triggerName);
        }
    }
    return WaitThenRaise(engine::WeakRef<ScreenAnimator>(this), delay, show);
}

// The longest match counts, so the event waits for the slowest animator: clips of 0.3 and 0.5 give
// 0.5. With no match the result is 0.
float ScreenAnimator::LongestClip(const std::vector<engine::WeakRef<engine::Animator>>& animators,
                                  std::string_view clipName) {
    float longest = 0.0f;
    for (const auto& entry : animators) {
        const engine::Animator* animator = entry.Get();
        if (animator == nullptr || animator->Controller() == nullptr) {
            continue;
        }
        for (const auto& clip : animator->Controller()->AnimationClips()) {
            if (clip != nullptr && clip->name == clipName) {
                longest = std::max(longest, clip->length);
            }
        }
    }
    return longest;
}

void ScreenAnimator::ComputeLengths() {
    // The same constant serves as trigger name and clip name, so a clip named differently from its
    // trigger adds nothing to the wait.
    showLength = LongestClip(windowAnimators, ANIM_SHOW);
    hideLength = LongestClip(windowAnimators, ANIM_HIDE);
}

engine::Task<void> BaseScreenAnimatorCommand::Execute() {
    return engine::CompletedTask();
}

engine::Task<void> ShowScreenAnimatorCommand::Execute() {
    // Without an animator the command returns a finished task, so a caller that awaits it moves
    // on.
    if (ScreenAnimator* animator = screenAnimator.Get()) {
        return animator->AnimateShow();
    }
    return engine::CompletedTask();
}

engine::Task<void> HideScreenAnimatorCommand::Execute() {
    if (ScreenAnimator* animator = screenAnimator.Get()) {
        return animator->AnimateHide();
    }
    return engine::CompletedTask();
}

}  // namespace fw::ui
