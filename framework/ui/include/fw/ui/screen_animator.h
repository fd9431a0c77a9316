#pragma once
// ScreenAnimator: plays a window's "show" or "hide" animation on all its animation controllers and
// completes a task once the longest clip of that name has had time to finish. The commands wrap one
// animate call each, so views run them without knowing whether an animator is there.
//
// The wait runs on the main-thread scheduler and is tied to the application-wide cancellation token;
// the done event is raised only when the wait ended normally. Overlapping show and hide calls each
// raise their own event after their own delay.
//
// Ownership: the animator component is owned by its object and borrows its animation controllers
// (weak references: a destroyed one is skipped). A pending animate task outlives the component safely:
// it then completes without raising anything. Commands refer to their animator weakly too.

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/render/animator.h>
#include <engine/signal.h>
#include <engine/tasks/task.h>

#include <memory>
#include <string_view>
#include <vector>

namespace fw::ui {

// Raised when a show animation has finished.
using ShowAnimationDone = engine::Sink<>;
// Raised when a hide animation has finished.
using HideAnimationDone = engine::Sink<>;

class ScreenAnimator : public engine::Component {
  public:
    // The trigger names, which are also the clip names.
    static constexpr std::string_view ANIM_SHOW = "show";
    static constexpr std::string_view ANIM_HIDE = "hide";

    // Animation controllers driven by this window (set in the editor).
    std::vector<engine::WeakRef<engine::Animator>> windowAnimators;
    // Seconds the show and hide animations take; ComputeLengths fills them from the clips.
    float showLength = 0.0f;
    float hideLength = 0.0f;
    ShowAnimationDone OnShow() const { return onShow_; }
    HideAnimationDone OnHide() const { return onHide_; }

    engine::Task<void> AnimateShow();
    engine::Task<void> AnimateHide();

    // Editor-time validation: each length becomes the greatest length among the clips named exactly
    // "show" ("hide") in the controllers of the animators that are set; 0 when there is none.
    void ComputeLengths();
    // The greatest length of the clips named `clipName` in the given animators' controllers.
    static float LongestClip(const std::vector<engine::WeakRef<engine::Animator>>& animators,
                             std::string_view clipName);

  private:
    engine::Task<void> InnerSetTrigger(std::string_view triggerName, float delay, bool show);
    static engine::Task<void> WaitThenRaise(engine::WeakRef<ScreenAnimator> self, double delay, bool show);

    engine::Signal<> onShow_;
    engine::Signal<> onHide_;
};

// A command that animates a screen; executed any number of times.
class BaseScreenAnimatorCommand {
  public:
    virtual ~BaseScreenAnimatorCommand() = default;
    // Completed at once by default.
    virtual engine::Task<void> Execute();
};

class ShowScreenAnimatorCommand : public BaseScreenAnimatorCommand {
  public:
    explicit ShowScreenAnimatorCommand(ScreenAnimator* animator) : screenAnimator(animator) {}
    // The animator's show, or a completed task when there is no animator.
    engine::Task<void> Execute() override;

    engine::WeakRef<ScreenAnimator> screenAnimator;
};

class HideScreenAnimatorCommand : public BaseScreenAnimatorCommand {
  public:
    explicit HideScreenAnimatorCommand(ScreenAnimator* animator) : screenAnimator(animator) {}
    engine::Task<void> Execute() override;

    engine::WeakRef<ScreenAnimator> screenAnimator;
};

// Makes commands for one animator (which may be missing).
class ScreenAnimatorCommandFactory {
  public:
    explicit ScreenAnimatorCommandFactory(ScreenAnimator* animator) : screenAnimator(animator) {}

    std::unique_ptr<ShowScreenAnimatorCommand> CreateShowScreenCommand() const {
        return std::make_unique<ShowScreenAnimatorCommand>(screenAnimator.Get());
    }
    std::unique_ptr<HideScreenAnimatorCommand> CreateHideScreenCommand() const {
        return std::make_unique<HideScreenAnimatorCommand>(screenAnimator.Get());
    }

    engine::WeakRef<ScreenAnimator> screenAnimator;
};

}  // namespace fw::ui
