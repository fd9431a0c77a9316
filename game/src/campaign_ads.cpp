#include <drill/campaign_ads.h>

#include <engine/log.h>

namespace drill {

void CampaignAds::Initialize() {
    // Once the victory window is left (the level paid), never over it: a rewarded claim there would
    // find the interstitial on show and fail.
    won_ = journal_->LevelPlayed().Connect([this](const CampaignLevelReport&) { BetweenLevels(); });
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
