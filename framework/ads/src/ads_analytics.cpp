/*
 * Turns the steps of an ad show into named events with string parameters and passes them to a
 * sink. CommonAdsAnalyticsService builds the parameter list and calls the sink it was given;
 * AdsAnalyticsService relays to whichever sink the model holds at that moment. Parameter lists
 * live on the stack of the sending method, so a sink must copy whatever it keeps after Track
 * returns.
 */
#include <fw/ads/ads_analytics.h>
#include <fw/ads/ads_service.h>

#include <engine/log.h>

#include <algorithm>

namespace fw::ads {

void DefaultAdsAnalytics::Track(std::string_view eventName, const AdsParameters*) {
    engine::log::Info("Default analytics event track without send : " + std::string(eventName));
}

void AdsAnalyticsService::Track(std::string_view eventName, const AdsParameters* parameters) {
    // The flag stays set for the whole of an outer Track, so whatever a sink sends through this
    // service while handling an event is dropped, even a different event.
    if (forwarding_) {
        engine::log::Error("Ads analytics: the installed sink sends " + std::string(eventName) +
                           " back to the ads analytics service; dropped, as it would never end");
        return;
    }
    forwarding_ = true;
    // Clears the flag on every way out, an exception from the sink included; left set, it would
    // have later events dropped as well.
    struct Reset {
        bool* flag;
        ~Reset() { *flag = false; }
    } reset{&forwarding_};
    model_->Analytics().Track(eventName, parameters);
}

void CommonAdsAnalyticsService::Send(std::string_view name, std::string_view placement) {
    const AdsParameters parameters{{std::string(CommonAdsParameters::PLACEMENT), std::string(placement)}};
    sink_->Track(name, &parameters);
}

void CommonAdsAnalyticsService::Send(std::string_view name, std::string_view placement,
                                     std::string_view error) {
    const AdsParameters parameters{{std::string(CommonAdsParameters::PLACEMENT), std::string(placement)},
                                   {std::string(CommonAdsParameters::FAIL_REASON), std::string(error)}};
    sink_->Track(name, &parameters);
}

// The start event goes first, then the counter is looked up among the perform steps. With steps 3
// and 10, a counter of 3 also sends ad_performed_inter_3, without parameters; a counter of 4 sends
// nothing more. The counter is only read here, so whether it includes the current show depends on
// when the caller increments it.
void CommonAdsAnalyticsService::TrackInterstitialStart(std::string_view placement) {
    Send(CommonAdsEvents::AD_INTERSTITIAL_START, placement);
    const std::vector<std::int32_t>& steps = model_->Config().interPerformSteps;
    const int count = counters_->InterstitialCounter();
    if (std::find(steps.begin(), steps.end(), count) != steps.end()) {
        sink_->Track(std::string(CommonAdsEvents::AD_PERFORMED_INTER) + std::to_string(count), nullptr);
    }
}

void CommonAdsAnalyticsService::TrackInterstitialShow(std::string_view placement) {
    Send(CommonAdsEvents::AD_INTERSTITIAL_SHOW, placement);
}

void CommonAdsAnalyticsService::TrackInterstitialFail(std::string_view placement, std::string_view error) {
    Send(CommonAdsEvents::AD_INTERSTITIAL_FAIL, placement, error);
}

void CommonAdsAnalyticsService::TrackRewardedStart(std::string_view placement) {
    Send(CommonAdsEvents::AD_REWARDED_START, placement);
}

void CommonAdsAnalyticsService::TrackRewardedCancel(std::string_view placement) {
    Send(CommonAdsEvents::AD_REWARDED_CANCEL, placement);
}

void CommonAdsAnalyticsService::TrackRewardedFail(std::string_view placement, std::string_view error) {
    Send(CommonAdsEvents::AD_REWARDED_FAIL, placement, error);
}

void CommonAdsAnalyticsService::TrackRewardedShow(std::string_view placement) {
    Send(CommonAdsEvents::AD_REWARDED_SHOW, placement);
}

}  // namespace fw::ads
