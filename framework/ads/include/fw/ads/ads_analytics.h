#pragma once
// The ads events and their sink. The library knows no analytics network: every event goes to one
// IAdsAnalytics, in the game the analytics service's forwarding adapter.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw::ads {

class AdsPerformTracker;
class InternalAdsServiceModel;

using AdsParameters = std::vector<std::pair<std::string, std::string>>;

namespace CommonAdsEvents {
inline constexpr std::string_view AD_INTERSTITIAL_START = "ad_interstitial_start";
inline constexpr std::string_view AD_INTERSTITIAL_SHOW = "ad_interstitial_show";
inline constexpr std::string_view AD_INTERSTITIAL_FAIL = "ad_interstitial_fail";
inline constexpr std::string_view AD_REWARDED_START = "ad_rewarded_start";
inline constexpr std::string_view AD_REWARDED_SHOW = "ad_rewarded_show";
inline constexpr std::string_view AD_REWARDED_CANCEL = "ad_rewarded_cancel";
inline constexpr std::string_view AD_REWARDED_FAIL = "ad_rewarded_fail";
inline constexpr std::string_view AD_PERFORMED_INTER = "ad_performed_inter_";
}  // namespace CommonAdsEvents

namespace CommonAdsParameters {
inline constexpr std::string_view PLACEMENT = "placement";
inline constexpr std::string_view FAIL_REASON = "fail_reason";
}  // namespace CommonAdsParameters

class IAdsAnalytics {
  public:
    virtual ~IAdsAnalytics() = default;
    // `parameters` may be null (no dictionary).
    virtual void Track(std::string_view eventName, const AdsParameters* parameters) = 0;
};

// Sends nothing; says so in the log.
class DefaultAdsAnalytics final : public IAdsAnalytics {
  public:
    void Track(std::string_view eventName, const AdsParameters* parameters) override;
};

// The ads analytics as a service of the container: every Track goes to the sink installed in the ads
// model at the time of the call, so a sink installed later (the analytics service's adapter, once that
// service exists) is the one that gets it. A sink that forwards back here (a service object installed as
// the model's own sink) would recurse without end: such a call is logged and dropped.
class IAdsAnalyticsService : public IAdsAnalytics {};

class AdsAnalyticsService final : public IAdsAnalyticsService {
  public:
    // Borrows the model, which must outlive it.
    explicit AdsAnalyticsService(InternalAdsServiceModel& model) : model_(&model) {}
    void Track(std::string_view eventName, const AdsParameters* parameters) override;

  private:
    InternalAdsServiceModel* model_;
    bool forwarding_ = false;
};

// The display service's tracking operations over one sink. The milestone rule reads the model's current
// configuration (its perform steps) and the lifetime interstitial counter at the time of each start.
class CommonAdsAnalyticsService {
  public:
    // Borrows all three, which must outlive it.
    CommonAdsAnalyticsService(IAdsAnalytics& sink, InternalAdsServiceModel& model,
                              const AdsPerformTracker& counters)
        : sink_(&sink), model_(&model), counters_(&counters) {}

    void TrackInterstitialStart(std::string_view placement);
    void TrackInterstitialShow(std::string_view placement);
    void TrackInterstitialFail(std::string_view placement, std::string_view error);
    void TrackRewardedStart(std::string_view placement);
    void TrackRewardedCancel(std::string_view placement);
    void TrackRewardedFail(std::string_view placement, std::string_view error);
    void TrackRewardedShow(std::string_view placement);

  private:
    void Send(std::string_view name, std::string_view placement);
    void Send(std::string_view name, std::string_view placement, std::string_view error);

    IAdsAnalytics* sink_;
    InternalAdsServiceModel* model_;
    const AdsPerformTracker* counters_;
};

}  // namespace fw::ads
