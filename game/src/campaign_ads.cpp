#include <drill/campaign_ads.h>

#include <engine/log.h>

namespace drill {

void CampaignAds::Initialize() {
    won_ = states_->RunWon().Connect([this] { BetweenLevels(); });
}

void CampaignAds::BetweenLevels() {
    if (show_.has_value() && !show_->IsDone()) {
        return;  // one on show already
    }
    if (!available_->IsInterstitialAvailable(kCampaignInterPlacement)) {
        engine::log::Info("Inter is unavailable");
        return;
    }
    show_.emplace(Show(this));
}

engine::Task<void> CampaignAds::Show(CampaignAds* self) {
    engine::Task<bool> show = self->display_->ShowInterstitialAsync(kCampaignInterPlacement);
    const bool result = co_await show;
    self->shown_ += result ? 1 : 0;
    engine::log::Info(std::string("Inter result : ") + (result ? "True" : "False"));
}

}  // namespace drill
