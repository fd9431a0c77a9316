#pragma once
// The mediation adapter: the ads contract over the ad-mediation SDK (the stand-in in sdk/mediation), the
// ad-unit key storage, and the impression forwarder that sends every impression to analytics.
//
// Decisions (see docs/architecture.md): the adapter raises InterstitialAdOpenEvent from the SDK's
// interstitial-shown notification, so interstitials are counted and reported; the key storage has no
// built-in units (an unset unit is empty, and the SDK reports loads of an empty unit as failures).
//
// Ownership and lifetime: borrows the SDK, which must outlive it. Threads: main thread only.

#include <fw/ads/ads_adapter.h>
#include <fw/ads/ads_analytics.h>

#include <engine/services/prefs.h>
#include <engine/signal.h>
#include <sdk/mediation/mediation_sdk.h>

#include <string>
#include <string_view>
#include <vector>

namespace fw::ads {

struct MoPubAdsSettings {
    static constexpr std::string_view kTypeName = "Ads.Service.MoPubAdapter.MoPubAdsSettings";
    std::string appKey;
    std::string bannerUnitPhone;
    std::string bannerUnitTablet;
    std::string rewardUnit;
    std::string interUnit;

    template <class V>
    void Fields(V& v) {
        v("appKey", appKey);
        v("bannerUnitPhone", bannerUnitPhone);
        v("bannerUnitTablet", bannerUnitTablet);
        v("rewardUnit", rewardUnit);
        v("interUnit", interUnit);
    }
};

// The five settings in the preferences. A stored empty string counts as stored.
class MoPubAdsKeyStorage {
  public:
    explicit MoPubAdsKeyStorage(engine::Prefs& prefs) : prefs_(&prefs) {}
    std::string GetAppId() const { return prefs_->GetString("APP_ID"); }
    std::string GetBannerPhoneId() const { return prefs_->GetString("BANNER_UNITS"); }
    std::string GetBannerTabletId() const { return prefs_->GetString("BANNER_TABLET_UNITS"); }
    std::string GetRewardedId() const { return prefs_->GetString("REWARDED_UNITS"); }
    std::string GetInterId() const { return prefs_->GetString("INTER_UNITS"); }
    MoPubAdsSettings GetSettingsKeys() const;
    void SetSettingsKeys(const MoPubAdsSettings& settings);

  private:
    engine::Prefs* prefs_;
};

// True when the diagonal exceeds 6 inches; a density of 0 is not a tablet.
bool IsTablet(int widthPixels, int heightPixels, float dpi);

class MoPubAdsAdapter final : public IAdsAdapter {
  public:
    // `tablet` chooses the banner unit once, for the life of the adapter.
    MoPubAdsAdapter(sdk::mediation::MediationSdk& sdk, const MoPubAdsSettings& settings, bool tablet,
                    std::string storeId = {});

    void Initialize() override;
    void RunAdapter() override;
    bool IsAdapterInitialized() const override { return isInit_ && sdk_.IsSdkInitialized(); }
    void ShareData(bool status) override;

    bool IsInterstitialReady() const override;
    void LoadInterstitial() override;
    void ShowInterstitial() override;
    engine::Sink<> InterstitialAdReadyEvent() override { return interReady_; }
    engine::Sink<> InterstitialAdOpenEvent() override { return interOpen_; }
    engine::Sink<> InterstitialAdCloseEvent() override { return interClose_; }
    engine::Sink<std::string> InterstitialAdFailEvent() override { return interFail_; }

    bool IsRewardedReady() const override;
    void LoadRewarded() override;
    void ShowRewarded() override;
    void SelectReward();
    engine::Sink<bool> RewardedVideoAvailabilityChangedEvent() override { return rewardedAvailability_; }
    engine::Sink<> RewardedCloseEvent() override { return rewardedClose_; }
    engine::Sink<std::string> RewardedFailEvent() override { return rewardedFail_; }
    engine::Sink<> RewardedSuccessEvent() override { return rewardedSuccess_; }

    bool IsBannerReady() const override { return sdk_.IsSdkInitialized(); }
    void LoadBanner() override;
    void ShowBanner() override;
    void HideBanner() override;
    engine::Sink<> BannerLoadSuccessEvent() override { return bannerSuccess_; }
    engine::Sink<std::string> BannerLoadFailEvent() override { return bannerFail_; }

    engine::Sink<std::string, sdk::mediation::ImpressionData> OnImpressionEvent() { return impression_; }
    const std::string& BannerUnit() const { return bannerUnit_; }

  private:
    sdk::mediation::MediationSdk& sdk_;
    std::string bannerUnit_;
    std::string rewardedUnit_;
    std::string interUnit_;
    std::string initUnit_;
    std::string storeId_;
    bool shareData_ = false;
    bool isInit_ = false;
    bool bannerLoaded_ = false;
    bool bannerShown_ = false;
    std::vector<engine::ScopedConnection> sdkConnections_;

    engine::Signal<> interReady_;
    engine::Signal<> interOpen_;
    engine::Signal<> interClose_;
    engine::Signal<std::string> interFail_;
    engine::Signal<bool> rewardedAvailability_;
    engine::Signal<> rewardedClose_;
    engine::Signal<std::string> rewardedFail_;
    engine::Signal<> rewardedSuccess_;
    engine::Signal<> bannerSuccess_;
    engine::Signal<std::string> bannerFail_;
    engine::Signal<std::string, sdk::mediation::ImpressionData> impression_;
};

// The compact JSON of one impression, members in the fixed order the analytics side reads.
std::string ImpressionJson(const sdk::mediation::ImpressionData& data);

// Sends "ad_impression_show_mopub" with "mopub_json" for every impression of the adapter. Borrows both,
// which must outlive it.
class MoPubAnalytics {
  public:
    MoPubAnalytics(MoPubAdsAdapter& adapter, IAdsAnalytics& sink);
    void Dispose() { connection_.Disconnect(); }

  private:
    IAdsAnalytics* sink_;
    engine::ScopedConnection connection_;
};

}  // namespace fw::ads
