#pragma once
// The ads library's services: the model (active configuration, adapter and analytics sink), the time,
// perform and permission trackers, and the availability and display services over them.
//
// One model per program, owned by the project container (not a process-wide global), so tests and a
// second program in the same process each get their own.
//
// Clocks: the cooldowns run on a monotonic clock (the scheduler's, virtual on the headless backend); a
// wall-clock change never moves them. "No show yet" is an empty time point, never a minimal date, so no
// subtraction can overflow.
//
// Ownership and lifetime: the services borrow the model, the trackers, the connectivity and the
// scheduler, which must outlive them. Threads: main thread only.

#include <fw/ads/ads_adapter.h>
#include <fw/ads/ads_analytics.h>
#include <fw/ads/ads_config.h>
#include <fw/ads/connectivity.h>

#include <engine/services/prefs.h>
#include <engine/signal.h>
#include <engine/tasks/scheduler.h>
#include <engine/tasks/task.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::ads {

class InternalAdsServiceModel {
  public:
    InternalAdsServiceModel();

    // With no configuration installed, the first read installs an empty one and logs an error once.
    const AdsConfig& Config();
    IAdsAdapter& Adapter() { return *adapter_; }
    IAdsAnalytics& Analytics();

    void InstallAdsConfig(std::shared_ptr<const AdsConfig> config) { config_ = std::move(config); }
    void InstallAdsAdapter(std::shared_ptr<IAdsAdapter> adapter);
    void InstallAdsAnalytics(std::shared_ptr<IAdsAnalytics> analytics);

  private:
    std::shared_ptr<const AdsConfig> config_;
    std::shared_ptr<IAdsAdapter> adapter_;
    std::shared_ptr<IAdsAnalytics> analytics_;
    // A display service keeps the adapter and the sink it found at its first use for good: one replaced
    // later stays alive with the model rather than leave that reference dangling.
    std::vector<std::shared_ptr<void>> replaced_;
};

class AdsTimeTracker {
  public:
    static constexpr double ADS_FAIL_DELAY_SECONDS = 10.0;

    // `now` is a monotonic clock in seconds.
    explicit AdsTimeTracker(std::function<double()> now);

    double SecondsFromAppStart() const { return now_() - startApp_; }
    // Since the last show (negative while a failure penalty lasts); very large before the first.
    double SecondsFromInterstitialShow() const { return Since(lastInter_); }
    double SecondsFromRewardedShow() const { return Since(lastRewarded_); }
    double SecondsFromBannerShow() const { return Since(lastBanner_); }

    void TrackInterstitialShow() { lastInter_ = now_(); }
    void TrackRewardShow() { lastRewarded_ = now_(); }
    void TrackBannerShow() { lastBanner_ = now_(); }
    void TrackInterstitialFail() { lastInter_ = now_() + ADS_FAIL_DELAY_SECONDS; }
    void TrackRewardFail() { lastRewarded_ = now_() + ADS_FAIL_DELAY_SECONDS; }

  private:
    double Since(const std::optional<double>& point) const;

    std::function<double()> now_;
    double startApp_;
    std::optional<double> lastInter_;
    std::optional<double> lastRewarded_;
    std::optional<double> lastBanner_;
};

// Lifetime counters in the preferences.
class AdsPerformTracker {
  public:
    explicit AdsPerformTracker(engine::Prefs& prefs) : prefs_(&prefs) {}
    int InterstitialCounter() const { return prefs_->GetInt("interstitial_perform_count", 0); }
    int RewardedCounter() const { return prefs_->GetInt("rewarded_perform_count", 0); }
    int BannerCounter() const { return prefs_->GetInt("banner_perform_count", 0); }
    void IncrementInterstitial() { Increment("interstitial_perform_count"); }
    void IncrementRewarded() { Increment("rewarded_perform_count"); }
    void IncrementBanner() { Increment("banner_perform_count"); }

  private:
    void Increment(std::string_view key);
    engine::Prefs* prefs_;
};

struct AdsPermissionTracker {
    bool IsServiceRunnable = false;
    bool IsConsentReceive = false;
};

class IAdsAvailableService {
  public:
    virtual ~IAdsAvailableService() = default;
    virtual bool IsRewardedAvailable(std::string_view placement) = 0;
    virtual bool IsInterstitialAvailable(std::string_view placement) = 0;
    virtual bool IsBannerAvailable(std::string_view placement) = 0;
};

// Reads the model's configuration and adapter on every call.
class AdsAvailableService final : public IAdsAvailableService {
  public:
    AdsAvailableService(InternalAdsServiceModel& model, AdsTimeTracker& time, IConnectivity& connectivity)
        : model_(&model), time_(&time), connectivity_(&connectivity) {}
    bool IsRewardedAvailable(std::string_view placement) override;
    bool IsInterstitialAvailable(std::string_view placement) override;
    bool IsBannerAvailable(std::string_view placement) override;

  private:
    InternalAdsServiceModel* model_;
    AdsTimeTracker* time_;
    IConnectivity* connectivity_;
};

class IAdsDisplayService : public IDataSharable {
  public:
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    virtual void RunSDK() = 0;
    virtual engine::Task<bool> ShowRewardedAsync(std::string placement) = 0;
    virtual engine::Task<bool> ShowInterstitialAsync(std::string placement) = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
};

// The display logic. It takes the model's adapter and sink at its first use and keeps them.
//
// An interstitial call while another interstitial is on show joins that show: both complete with its
// result, and the ad is counted and reported once. A rewarded call while a rewarded ad is on show
// completes with false at once (one reward per ad).
class AdsDisplayService final : public IAdsDisplayService {
  public:
    // Seconds after a rewarded close in which a late reward still counts.
    static constexpr double kRewardGraceSeconds = 1.0;

    AdsDisplayService(InternalAdsServiceModel& model, AdsTimeTracker& time, AdsPerformTracker& counters,
                      AdsPermissionTracker& permissions, IConnectivity& connectivity,
                      engine::MainThreadScheduler& scheduler);
    ~AdsDisplayService() override;

    void Initialize() override;
    bool IsInitialized() const override;
    void ShareData(bool status) override;
    void RunSDK() override;
    engine::Task<bool> ShowRewardedAsync(std::string placement) override;
    engine::Task<bool> ShowInterstitialAsync(std::string placement) override;
    void ShowBanner() override;
    void HideBanner() override;
    void LoadInterstitial();
    void LoadRewarded();
    void LoadBanner();

  private:
    struct InterShow;
    struct RewardedShow;

    void Bind();
    void OnConnectivity(bool connected);
    engine::Task<void> FinishRewardedAfterClose(std::shared_ptr<RewardedShow> show);
    void EndRewarded(RewardedShow& show);

    InternalAdsServiceModel& model_;
    AdsTimeTracker& time_;
    AdsPerformTracker& counters_;
    AdsPermissionTracker& permissions_;
    IConnectivity& connectivity_;
    engine::MainThreadScheduler& scheduler_;
    IAdsAdapter* adapter_ = nullptr;
    std::optional<CommonAdsAnalyticsService> analytics_;
    engine::ScopedConnection connectivityConnection_;
    std::shared_ptr<InterShow> inter_;
    std::shared_ptr<RewardedShow> rewarded_;
    std::vector<engine::Task<void>> closing_;
};

}  // namespace fw::ads
