#pragma once
// Stand-in for the ad-mediation SDK. It behaves like the real kind as far as its caller can tell:
// initialisation takes time and then raises SdkInitialized; requests for an ad unit load after a latency
// and may fail (no fill by the fill rate, a network error, an unknown unit); a shown interstitial or
// rewarded ad stays on screen with a countdown until it is closed (by the close button, which a window
// draws and a headless run presses by script, or by the auto-close setting); a rewarded ad watched to
// the end pays its reward before the close or, by setting, after it; each show reports an impression
// with revenue data; one banner sits at the bottom of the screen; consent is granted or revoked, and every
// consent call is recorded with whether the SDK was initialised at the time.
//
// Notifications are delivered on the main thread on the frame after their cause, as a real SDK's manager
// object would, never inside the call that caused them.
//
// Ownership and lifetime: borrows the scheduler, which must outlive it; owns its frame loop.
// Threads: main thread only.

#include <engine/signal.h>
#include <engine/tasks/scheduler.h>
#include <engine/tasks/task.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::mediation {

struct MediationSettings {
    static constexpr std::string_view kTypeName = "Sdk.Mediation.MediationSettings";
    double initLatencySeconds = 0.2;
    double loadLatencySeconds = 0.5;
    // Share of requests that load an ad; the rest fail with "NO_FILL".
    double fillRate = 1.0;
    // "none", "network_error" (every load fails so), "show_error" (loads, fails to show).
    std::string failureMode = "none";
    // How long a shown ad runs before it may be closed with its reward.
    double adSeconds = 5.0;
    // Close the ad by itself at the end of its countdown (headless runs); off: it waits for the close
    // button.
    bool autoClose = true;
    // Close the ad at half its countdown, before any reward.
    bool closeEarly = false;
    // When >= 0, a rewarded ad's reward arrives this long after its close instead of before it.
    double rewardAfterCloseSeconds = -1.0;
    // Rewards a rewarded unit offers, in order.
    std::vector<std::string> rewardLabels{"coins"};
    double revenuePerImpression = 0.002;
    std::string currency = "USD";
    std::string country = "DE";
    bool bannerFails = false;
    std::uint32_t seed = 1;

    template <class V>
    void Fields(V& v) {
        v("initLatencySeconds", initLatencySeconds);
        v("loadLatencySeconds", loadLatencySeconds);
        v("fillRate", fillRate);
        v("failureMode", failureMode);
        v("adSeconds", adSeconds);
        v("autoClose", autoClose);
        v("closeEarly", closeEarly);
        v("rewardAfterCloseSeconds", rewardAfterCloseSeconds);
        v("rewardLabels", rewardLabels);
        v("revenuePerImpression", revenuePerImpression);
        v("currency", currency);
        v("country", country);
        v("bannerFails", bannerFails);
        v("seed", seed);
    }
};

enum class AdFormat : std::uint8_t { Interstitial, Rewarded, Banner };

struct Reward {
    std::string label;
    int amount = 0;
};

// What the SDK reports for one impression. Optional numbers are absent when the network gave none.
struct ImpressionData {
    std::string impressionId;
    std::string adGroupName;
    std::string adGroupId;
    std::optional<int> adGroupPriority;
    std::string adGroupType;
    std::string adUnitFormat;
    std::string adUnitId;
    std::string adUnitName;
    std::string networkName;
    std::string networkPlacementId;
    std::string appVersion;
    std::string country;
    std::string currency;
    std::string precision;
    std::optional<double> publisherRevenue;
};

enum class ConsentStatus : std::uint8_t { Unknown, Denied, Consented };

struct ConsentCall {
    bool granted = false;
    bool sdkInitialized = false;  // at the time of the call
};

// The full-screen ad on show, for whoever draws it and takes its input.
struct ShowingAd {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    double secondsLeft = 0.0;  // the countdown; the close button pays the reward only at 0
    bool rewardPending = false;
};

class MediationSdk {
  public:
    MediationSdk(engine::MainThreadScheduler& scheduler, MediationSettings settings);
    ~MediationSdk();
    MediationSdk(const MediationSdk&) = delete;
    MediationSdk& operator=(const MediationSdk&) = delete;

    MediationSettings& Settings() { return settings_; }

    bool IsSdkInitialized() const { return initialized_; }
    // `adUnitId` must name a unit; an empty one leaves the SDK uninitialised and says so in the log.
    void InitializeSdk(std::string_view adUnitId);
    void ReportApplicationOpen(std::string_view storeId);
    void EnableLocationSupport(bool enabled) { locationSupport_ = enabled; }
    void LoadPluginsForAdUnits(const std::vector<std::string>& adUnitIds);

    void RequestRewardedVideo(std::string_view adUnitId);
    bool HasRewardedVideo(std::string_view adUnitId) const;
    std::vector<Reward> GetAvailableRewards(std::string_view adUnitId) const;
    void SelectReward(std::string_view adUnitId, const Reward& reward);
    void ShowRewardedVideo(std::string_view adUnitId);

    void RequestInterstitial(std::string_view adUnitId);
    bool IsInterstitialReady(std::string_view adUnitId) const;
    void ShowInterstitial(std::string_view adUnitId);

    // Bottom-centre, at most 320 x 50.
    void RequestBanner(std::string_view adUnitId);
    void ShowBanner(std::string_view adUnitId, bool shown);
    bool BannerVisible() const { return bannerLoaded_ && bannerVisible_; }

    void GrantConsent();
    void RevokeConsent();
    const std::vector<ConsentCall>& ConsentCalls() const { return consentCalls_; }
    ConsentStatus Consent() const { return consent_; }

    // The player's side of a shown ad.
    const ShowingAd* Showing() const { return showing_ ? &*showing_ : nullptr; }
    void PressClose();

    // Counters for tests, benchmarks and the debug panel.
    int Requests() const { return requests_; }
    int Impressions() const { return impressions_; }
    const std::string& SelectedReward() const { return selectedReward_; }

    engine::Sink<> SdkInitialized() { return sdkInitialized_; }
    engine::Sink<std::string> RewardedVideoLoaded() { return rewardedLoaded_; }
    engine::Sink<std::string, std::string> RewardedVideoFailed() { return rewardedFailed_; }
    engine::Sink<std::string, std::string> RewardedVideoFailedToPlay() { return rewardedFailedToPlay_; }
    engine::Sink<std::string> RewardedVideoClosed() { return rewardedClosed_; }
    engine::Sink<std::string> RewardedVideoShown() { return rewardedShown_; }
    engine::Sink<std::string, std::string, float> RewardedVideoReceivedReward() { return rewardedReward_; }
    engine::Sink<std::string> InterstitialLoaded() { return interLoaded_; }
    engine::Sink<std::string, std::string> InterstitialFailed() { return interFailed_; }
    engine::Sink<std::string> InterstitialShown() { return interShown_; }
    engine::Sink<std::string> InterstitialDismissed() { return interDismissed_; }
    engine::Sink<std::string, float> BannerLoaded() { return bannerLoadedSignal_; }
    engine::Sink<std::string, std::string> BannerFailed() { return bannerFailed_; }
    engine::Sink<std::string, ImpressionData> ImpressionTracked() { return impressionTracked_; }
    engine::Sink<ConsentStatus, ConsentStatus, bool> ConsentStatusChanged() { return consentChanged_; }

  private:
    struct Pending {
        double due;
        std::function<void()> action;
    };
    struct Slot {
        std::string unit;
        bool loading = false;
        bool loaded = false;
    };

    engine::Task<void> Loop();
    void Later(double seconds, std::function<void()> action);
    void Load(AdFormat format, std::string_view adUnitId);
    Slot& SlotOf(AdFormat format) { return slots_[static_cast<int>(format)]; }
    const Slot& SlotOf(AdFormat format) const { return slots_[static_cast<int>(format)]; }
    void StartShow(AdFormat format, std::string_view adUnitId);
    void Close();
    void PayReward(const std::string& unit);
    void Impression(AdFormat format, const std::string& unit);
    void SetConsent(bool granted);

    engine::MainThreadScheduler& scheduler_;
    MediationSettings settings_;
    std::mt19937 random_;
    std::vector<Pending> pending_;
    std::vector<Pending> due_;
    Slot slots_[3];
    bool initializing_ = false;
    bool initialized_ = false;
    bool locationSupport_ = false;
    bool bannerLoaded_ = false;
    bool bannerVisible_ = false;
    std::optional<ShowingAd> showing_;
    double showStarted_ = 0.0;
    std::string selectedReward_;
    ConsentStatus consent_ = ConsentStatus::Unknown;
    std::vector<ConsentCall> consentCalls_;
    int requests_ = 0;
    int impressions_ = 0;
    std::optional<engine::Task<void>> loop_;

    engine::Signal<> sdkInitialized_;
    engine::Signal<std::string> rewardedLoaded_;
    engine::Signal<std::string, std::string> rewardedFailed_;
    engine::Signal<std::string, std::string> rewardedFailedToPlay_;
    engine::Signal<std::string> rewardedClosed_;
    engine::Signal<std::string> rewardedShown_;
    engine::Signal<std::string, std::string, float> rewardedReward_;
    engine::Signal<std::string> interLoaded_;
    engine::Signal<std::string, std::string> interFailed_;
    engine::Signal<std::string> interShown_;
    engine::Signal<std::string> interDismissed_;
    engine::Signal<std::string, float> bannerLoadedSignal_;
    engine::Signal<std::string, std::string> bannerFailed_;
    engine::Signal<std::string, ImpressionData> impressionTracked_;
    engine::Signal<ConsentStatus, ConsentStatus, bool> consentChanged_;
};

}  // namespace sdk::mediation
