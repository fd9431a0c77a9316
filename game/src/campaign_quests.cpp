/*
 * Turns run and ad signals into quest events. Every run start zeroes the metre count and looks up
 * the rotator again, and a win or a failure reports the metres drilled. Without an event sink
 * nothing is connected, and without ads only the ad events are missing.
 */
#include <drill/campaign_quests.h>

#include <algorithm>
#include <cmath>

namespace drill {

void CampaignQuests::Initialize() {
    if (events_ == nullptr) {
        return;  // a composition without quests
    }
    started_ = states_->RunStarted().Connect([this] {
        reportedMetres_ = 0;
        ConnectRotator();
    });
    won_ = states_->RunWon().Connect([this] { ReportMetres(); });
    failed_ = states_->RunFailed().Connect([this] { ReportMetres(); });
    ConnectRotator();
    if (ads_ != nullptr) {
        fw::ads::IAdsAdapter& adapter = ads_->Adapter();
        rewarded_ =
            adapter.RewardedSuccessEvent().Connect([this] { events_->LogEvent(QuestEvents::AdWatched); });
        interstitial_ =
            adapter.InterstitialAdCloseEvent().Connect([this] { events_->LogEvent(QuestEvents::AdWatched); });
    }
}

void CampaignQuests::ConnectRotator() {
    DrillContainer* rig = gameplay_->GetDrillContainer();
    DrillRotator* rotator = rig != nullptr ? rig->Rotator() : nullptr;
    // The same rotator again means its connection still stands, so a new run on the same rig adds
    // nothing.
    if (rotator == nullptr || rotator == rotator_.Get()) {
        return;
    }
    rotator_ = rotator;
    switched_ = rotator->Switched().Connect([this] { events_->LogEvent(QuestEvents::HeadSwitched); });
}

void CampaignQuests::ReportMetres() {
    const IMover* mover = gameplay_->GetMover();
    if (mover == nullptr) {
        return;
    }
    // The run's distance is in metres; the rig may overshoot the end in its last frame.
    const float covered = std::clamp(mover->GetDistanceValue(), 0.0f, 1.0f) * mover->GetMaxDistance();
    // Casting NaN or infinity to an integer is undefined, so this has to come before the cast.
    if (!std::isfinite(covered)) {
        return;
    }
    const auto metres = static_cast<std::int32_t>(std::floor(covered));
    // Only whole metres beyond those already reported count: 412.7 logs 412, and a later 500.2 in
    // the same run logs 88.
    if (metres > reportedMetres_) {
        events_->LogEventWithValue(QuestEvents::MetresDrilled, metres - reportedMetres_);
        reportedMetres_ = metres;
    }
}

}  // namespace drill
