/*
 * Simulates an ad mediation SDK in memory: loads, shows, rewards, impressions and consent all
 * follow the settings. Public calls change state at once but report through signals raised later:
 * Later queues an action with a due time, and Loop, resumed once a frame, runs the ones that are
 * due. Loads and shows are ignored until InitializeSdk has completed. A fullscreen ad then goes
 * from Load to StartShow, is counted down by Loop in showing_, and ends in Close, which queues the
 * dismissal and the reward.
 */
#include <sdk/mediation/mediation_sdk.h>

#include <engine/log.h>

#include <utility>

namespace sdk::mediation {

namespace {

const char* FormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return "Fullscreen";
        case AdFormat::Rewarded:
            return "Rewarded Video";
        case AdFormat::Banner:
            return "Banner";
    }
    return "";
}

}  // namespace

// random_ is seeded from settings_, because the parameter has been moved from by then. This needs
// settings_ declared before random_, since members are initialised in declaration order.
MediationSdk::MediationSdk(engine::MainThreadScheduler& scheduler, MediationSettings settings)
    : scheduler_(scheduler), settings_(std::move(settings)), random_(settings_.seed) {
    pending_.reserve(16);
    due_.reserve(16);
    loop_.emplace(Loop());
}

MediationSdk::~MediationSdk() {
    // The loop works on the lists, settings and signals, so it is dropped while those members
    // still exist.
    loop_.reset();
}

engine::Task<void> MediationSdk::Loop() {
    for (;;) {
        co_await scheduler_.NextFrame();
        const double now = scheduler_.Now();
        if (showing_) {
            // showStarted_ moves up to now on each pass, so the subtraction takes off one frame's
            // time. The old value shows which frame crosses the halfway mark: with adSeconds 30,
            // going from 15.2 to 14.9 closes the ad early, and the time still left means Close
            // pays no reward.
            const double before = showing_->secondsLeft;
            showing_->secondsLeft = std::max(0.0, showing_->secondsLeft - (now - showStarted_));
            showStarted_ = now;
            if (settings_.closeEarly && before > settings_.adSeconds * 0.5 &&
                showing_->secondsLeft <= settings_.adSeconds * 0.5) {
                Close();
            } else if (showing_->secondsLeft <= 0.0 && settings_.autoClose && !settings_.closeEarly) {
                Close();
            }
        }
        if (pending_.empty()) {
            continue;
        }
        // Actions may schedule more: run the due ones from a copy of the list.
        due_.clear();
        // Due actions keep the order they were scheduled in, not the order of their due times.
        // Close relies on this to put the reward before or after the closed signal.
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->due <= now) {
                due_.push_back(std::move(*it));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        for (Pending& p : due_) {
            p.action();
        }
        due_.clear();
    }
}

void MediationSdk::Later(double seconds, std::function<void()> action) {
    pending_.push_back({scheduler_.Now() + seconds, std::move(action)});
}

void MediationSdk::InitializeSdk(std::string_view adUnitId) {
    if (initialized_ || initializing_) {
        return;
    }
    // Returns before initializing_ is set, so a later call with a real ad unit can still start.
    if (adUnitId.empty()) {
        engine::log::Error("Mediation SDK: initialisation needs an ad unit; none is configured");
        return;
    }
    initializing_ = true;
    Later(settings_.initLatencySeconds, [this] {
        initializing_ = false;
        // Set before the signal, so that a handler can call Load straight away.
        initialized_ = true;
        sdkInitialized_.Raise();
    });
}

void MediationSdk::ReportApplicationOpen(std::string_view) {}

void MediationSdk::LoadPluginsForAdUnits(const std::vector<std::string>&) {}

void MediationSdk::Load(AdFormat format, std::string_view adUnitId) {
    if (!initialized_) {
        return;
    }
    Slot& slot = SlotOf(format);
    // A slot takes one load at a time: a request during a load is dropped even if it names another
    // unit. A loaded ad is replaced only by a request for a different unit.
    if (slot.loading || (slot.loaded && slot.unit == adUnitId)) {
        return;
    }
    ++requests_;
    slot.unit = std::string(adUnitId);
    slot.loading = true;
    slot.loaded = false;
    std::string error;
    if (adUnitId.empty()) {
        error = "INVALID_AD_UNIT";
    } else if (settings_.failureMode == "network_error") {
        error = "NETWORK_ERROR";
    } else if (std::uniform_real_distribution<double>(0.0, 1.0)(random_) >= settings_.fillRate) {
        error = "NO_FILL";
    }
    // Replaces only a success, so an earlier error keeps its own code.
    if (format == AdFormat::Banner && settings_.bannerFails && error.empty()) {
        error = "NETWORK_ERROR";
    }
    // Even the immediate failure goes through Later, so the caller hears of it after Load has
    // returned.
    Later(error == "INVALID_AD_UNIT" ? 0.0 : settings_.loadLatencySeconds, [this, format, error] {
        Slot& s = SlotOf(format);
        s.loading = false;
        s.loaded = error.empty();
        // Copied because loading is already false: a handler may call Load again, which rewrites
        // s.unit.
        const std::string unit = s.unit;
        switch (format) {
            case AdFormat::Interstitial:
                error.empty() ? interLoaded_.Raise(unit) : interFailed_.Raise(unit, error);
                break;
            case AdFormat::Rewarded:
                error.empty() ? rewardedLoaded_.Raise(unit) : rewardedFailed_.Raise(unit, error);
                break;
            case AdFormat::Banner:
                if (error.empty()) {
                    bannerLoaded_ = true;
                    bannerLoadedSignal_.Raise(unit, 50.0f);
                } else {
                    bannerFailed_.Raise(unit, error);
                }
                break;
        }
    });
}

void MediationSdk::RequestRewardedVideo(std::string_view adUnitId) {
    Load(AdFormat::Rewarded, adUnitId);
}

bool MediationSdk::HasRewardedVideo(std::string_view adUnitId) const {
    const Slot& slot = SlotOf(AdFormat::Rewarded);
    // The unit must match the loaded one, and an ad on screen in either fullscreen format makes
    // this false.
    return initialized_ && slot.loaded && slot.unit == adUnitId && !showing_;
}

std::vector<Reward> MediationSdk::GetAvailableRewards(std::string_view adUnitId) const {
    std::vector<Reward> rewards;
    if (HasRewardedVideo(adUnitId)) {
        for (const std::string& label : settings_.rewardLabels) {
            rewards.push_back({label, 1});
        }
    }
    return rewards;
}

void MediationSdk::SelectReward(std::string_view, const Reward& reward) {
    selectedReward_ = reward.label;
}

void MediationSdk::ShowRewardedVideo(std::string_view adUnitId) {
    if (HasRewardedVideo(adUnitId)) {
        StartShow(AdFormat::Rewarded, adUnitId);
    }
}

void MediationSdk::RequestInterstitial(std::string_view adUnitId) {
    Load(AdFormat::Interstitial, adUnitId);
}

bool MediationSdk::IsInterstitialReady(std::string_view adUnitId) const {
    const Slot& slot = SlotOf(AdFormat::Interstitial);
    return initialized_ && slot.loaded && slot.unit == adUnitId && !showing_;
}

void MediationSdk::ShowInterstitial(std::string_view adUnitId) {
    if (IsInterstitialReady(adUnitId)) {
        StartShow(AdFormat::Interstitial, adUnitId);
    }
}

// Callers check readiness first. showing_ is set here and not in the queued action, so a second
// show in the same frame is refused.
void MediationSdk::StartShow(AdFormat format, std::string_view adUnitId) {
    Slot& slot = SlotOf(format);
    slot.loaded = false;  // an ad is shown once
    const std::string unit(adUnitId);
    // The loaded ad is used up although nothing is shown. An interstitial reports this through the
    // same signal as a failed load, a rewarded video through one of its own.
    if (settings_.failureMode == "show_error") {
        Later(0.0, [this, format, unit] {
            format == AdFormat::Rewarded ? rewardedFailedToPlay_.Raise(unit, "SHOW_FAILED")
                                         : interFailed_.Raise(unit, "SHOW_FAILED");
        });
        return;
    }
    showing_ = ShowingAd{format, unit, settings_.adSeconds, format == AdFormat::Rewarded};
    showStarted_ = scheduler_.Now();
    Later(0.0, [this, format, unit] {
        format == AdFormat::Rewarded ? rewardedShown_.Raise(unit) : interShown_.Raise(unit);
        Impression(format, unit);
    });
}

void MediationSdk::PressClose() {
    if (showing_) {
        Close();
    }
}

// Needs showing_ to hold an ad; both callers check. It is copied and cleared before the signals go
// out, so a handler can already show the next ad.
void MediationSdk::Close() {
    const ShowingAd ad = *showing_;
    showing_.reset();
    const bool watched = ad.secondsLeft <= 0.0;
    if (ad.format == AdFormat::Interstitial) {
        Later(0.0, [this, unit = ad.adUnitId] { interDismissed_.Raise(unit); });
        return;
    }
    const bool reward = watched && ad.rewardPending;
    // A negative rewardAfterCloseSeconds pays before the closed signal, zero or more pays after
    // it. For example, -1 gives reward then closed, 0 gives closed then reward, and 2 gives
    // closed, then the reward two seconds later.
    if (reward && settings_.rewardAfterCloseSeconds < 0.0) {
        Later(0.0, [this, unit = ad.adUnitId] { PayReward(unit); });
    }
    Later(0.0, [this, unit = ad.adUnitId] { rewardedClosed_.Raise(unit); });
    if (reward && settings_.rewardAfterCloseSeconds >= 0.0) {
        Later(settings_.rewardAfterCloseSeconds, [this, unit = ad.adUnitId] { PayReward(unit); });
    }
}

void MediationSdk::PayReward(const std::string& unit) {
    // The label is looked up when the reward is paid: the selected one, else the first configured
    // one, else an empty string.
    const std::string label =
        selectedReward_.empty()
            ? (settings_.rewardLabels.empty() ? std::string() : settings_.rewardLabels.front())
            : selectedReward_;
    rewardedReward_.Raise(unit, label, 1.0f);
}

void MediationSdk::Impression(AdFormat format, const std::string& unit) {
    ++impressions_;
    ImpressionData data;
    data.impressionId = "standin-" + std::to_string(impressions_);
    data.adGroupName = "Stand-in group";
    data.adGroupId = "standin-group";
    data.adGroupType = "network";
    data.adUnitFormat = FormatName(format);
    data.adUnitId = unit;
    data.adUnitName = std::string(FormatName(format)) + " stand-in";
    data.networkName = "standin";
    data.networkPlacementId = unit;
    data.country = settings_.country;
    data.currency = settings_.currency;
    data.precision = "estimated";
    // Without positive revenue, both fields keep the values ImpressionData starts with.
    if (settings_.revenuePerImpression > 0.0) {
        data.publisherRevenue = settings_.revenuePerImpression;
        data.adGroupPriority = 1;
    }
    impressionTracked_.Raise(unit, data);
}

void MediationSdk::RequestBanner(std::string_view adUnitId) {
    if (!bannerLoaded_) {
        Load(AdFormat::Banner, adUnitId);
    }
}

void MediationSdk::ShowBanner(std::string_view adUnitId, bool shown) {
    if (!initialized_) {
        return;
    }
    // Visibility is compared before and after the change, so showing a banner that is already
    // visible adds no second impression.
    const bool wasVisible = BannerVisible();
    bannerVisible_ = shown;
    if (!wasVisible && BannerVisible()) {
        const std::string unit(adUnitId);
        Later(0.0, [this, unit] { Impression(AdFormat::Banner, unit); });
    }
}

void MediationSdk::GrantConsent() {
    SetConsent(true);
}

void MediationSdk::RevokeConsent() {
    SetConsent(false);
}

void MediationSdk::SetConsent(bool granted) {
    // Recorded even when the status stays the same, along with whether the SDK was initialised at
    // the time of the call.
    consentCalls_.push_back({granted, initialized_});
    const ConsentStatus old = consent_;
    consent_ = granted ? ConsentStatus::Consented : ConsentStatus::Denied;
    if (old != consent_) {
        // Both states are captured by value, so two changes before the next frame each report
        // their own step.
        Later(0.0, [this, old, now = consent_] {
            consentChanged_.Raise(old, now, now == ConsentStatus::Consented);
        });
    }
}

}  // namespace sdk::mediation
