/*
 * Animates a fill image towards a requested amount and raises an event once a target of 1 or more
 * is reached. The animation is a tween tagged with the widget itself, and that tag lets a later
 * update or the widget's destruction stop it. The tween manager must be injected before the first
 * update.
 */
#include <fw/app/loading_bar_widget.h>

#include <engine/log.h>

#include <stdexcept>

namespace fw::app {

void LoadingBarWidget::UpdateProgress(float fillAmount) {
    if (tweens_ == nullptr) {
        throw std::logic_error("LoadingBarWidget on \"" + gameObject().Name() + "\" was not injected");
    }
    // Stops the previous tween before the image check, so two tweens never drive the same image.
    tweens_->Kill(this, false);
    engine::ui::Image* fillImage = loadingFillImage.Get();
    if (fillImage == nullptr) {
        engine::log::Error("LoadingBarWidget on \"" + gameObject().Name() + "\" has no fill image");
        // Nothing to animate, but the loading flow waits for the bar to be full.
        if (fillAmount >= 1.0f) {
            progressBarFilled_.Raise();
        }
        return;
    }
    engine::WeakRef<engine::ui::Image> image(fillImage);
    engine::TweenValue from;
    // Starting from the current fill lets a call with 1.0 that interrupts a run to 0.9 continue
    // without a jump.
    from.v[0] = fillImage->FillAmount();
    engine::TweenValue to;
    to.v[0] = fillAmount;
    tweens_
        ->Start(
            from, {}, to, fillingAnimationDuration, engine::TweenManager::FloatSetter([image](float value) {
                if (engine::ui::Image* target = image.Get()) {
                    target->SetFillAmount(value);
                }
            }),
            [image] { return !image.Expired(); }, this)
        .SetEase(engine::Ease::InCubic)
        .SetTag(this)
        .OnComplete([this, fillAmount] {
            // Tests the requested target, not the animated value: a run to 0.9 ends silently, a
            // run to 1.0 raises the event.
            if (fillAmount >= 1.0f) {
                progressBarFilled_.Raise();
            }
        });
}

void LoadingBarWidget::OnDestroy() {
    // The completion callback holds a raw pointer to this widget, so its tween must not outlive
    // it.
    if (tweens_ != nullptr) {
        tweens_->Kill(this, false);
    }
}

}  // namespace fw::app
