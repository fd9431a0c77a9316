#pragma once
// The loading scene's bar: animates its fill image toward each requested amount and reports when it
// is full.

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/di/container.h>
#include <engine/di/scene_context.h>
#include <engine/signal.h>
#include <engine/tween/tween.h>
#include <engine/ui/graphic.h>

namespace fw::app {

// Scene component. Refers to the fill image (a scene object) weakly and borrows the tween manager
// (project-wide). Without a fill image it logs the error and reports full at once when asked for 1, so
// the loading flow still reaches the game.
class LoadingBarWidget : public engine::Component, public engine::di::Injectable<LoadingBarWidget> {
  public:
    float fillingAnimationDuration = 0.5f;
    engine::WeakRef<engine::ui::Image> loadingFillImage;
    // Raised when an animation toward 1 or more has run to its end.
    engine::Sink<> OnProgressBarFilled() const { return progressBarFilled_; }

    void Construct(engine::TweenManager& tweens) { tweens_ = &tweens; }
    using InjectMethods = engine::di::Methods<&LoadingBarWidget::Construct>;

    // Stops the running fill animation without completing it, then animates the fill from its current
    // value to `fillAmount` over fillingAnimationDuration with a cubic ease-in.
    void UpdateProgress(float fillAmount);

  protected:
    void OnDestroy() override;

  private:
    engine::TweenManager* tweens_ = nullptr;
    engine::Signal<> progressBarFilled_;
};

}  // namespace fw::app
