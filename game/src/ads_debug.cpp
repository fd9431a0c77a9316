/*
 * Turns debug button presses into ad shows: a handler asks the availability service about the
 * debug placement, then hands the show to the display service. Interstitial and rewarded shows run
 * as coroutines, and their tasks are kept in optional members so that a second press during a show
 * starts nothing.
 */
#include <drill/ads_debug.h>

#include <engine/log.h>

#include <string>

namespace drill {

void AdsDebugController::OnBannerClick() {
    if (available_->IsBannerAvailable(kDebugPanelPlacement)) {
        display_->ShowBanner();
        engine::log::Info("Banner is available --- show");
    }
}

void AdsDebugController::OnInterClick() {
    if (!available_->IsInterstitialAvailable(kDebugPanelPlacement)) {
        engine::log::Info("Inter is unavailable");
        return;
    }
    // A finished task is replaced in place. An unfinished one must stay, since emplace would
    // destroy it while its coroutine is still waiting.
    if (!inter_ || inter_->IsDone()) {
        inter_.emplace(ShowInter(this));
    }
}

void AdsDebugController::OnRewardedClick() {
    if (!available_->IsRewardedAvailable(kDebugPanelPlacement)) {
        engine::log::Info("Rewarded is unavailable");
        return;
    }
    if (!rewarded_ || rewarded_->IsDone()) {
        rewarded_.emplace(ShowRewarded(this));
    }
}

bool AdsDebugController::Busy() const {
    return (inter_ && !inter_->IsDone()) || (rewarded_ && !rewarded_->IsDone());
}

engine::Task<void> AdsDebugController::ShowInter(AdsDebugController* self) {
    engine::Task<bool> show = self->display_->ShowInterstitialAsync(kDebugPanelPlacement);
    const bool result = co_await show;
    engine::log::Info(std::string("Inter result : ") + (result ? "True" : "False"));
}

engine::Task<void> AdsDebugController::ShowRewarded(AdsDebugController* self) {
    engine::Task<bool> show = self->display_->ShowRewardedAsync(kDebugPanelPlacement);
    const bool result = co_await show;
    engine::log::Info(std::string("Rewarded result : ") + (result ? "True" : "False"));
}

}  // namespace drill
