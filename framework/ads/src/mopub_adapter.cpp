/*
 * Connects the ads interface to the MoPub mediation SDK: SDK notifications become adapter events,
 * and load and show calls become SDK requests for the configured ad units. Initialize subscribes,
 * RunAdapter starts the SDK, and until the SDK reports itself initialised, loads and shows send it
 * no requests. The banner's visibility and load state are kept here, so it can be asked for before
 * it has loaded. Impression data goes a separate way, as JSON to the analytics sink.
 */
#include <fw/ads/mopub_adapter.h>

#include <engine/log.h>

#include <cmath>
#include <cstdio>

namespace fw::ads {

MoPubAdsSettings MoPubAdsKeyStorage::GetSettingsKeys() const {
    MoPubAdsSettings settings;
    settings.appKey = GetAppId();
    settings.bannerUnitPhone = GetBannerPhoneId();
    settings.bannerUnitTablet = GetBannerTabletId();
    settings.rewardUnit = GetRewardedId();
    settings.interUnit = GetInterId();
    return settings;
}

// One Save follows the five writes, so they are stored together.
void MoPubAdsKeyStorage::SetSettingsKeys(const MoPubAdsSettings& settings) {
    prefs_->SetString("APP_ID", settings.appKey);
    prefs_->SetString("BANNER_UNITS", settings.bannerUnitPhone);
    prefs_->SetString("BANNER_TABLET_UNITS", settings.bannerUnitTablet);
    prefs_->SetString("INTER_UNITS", settings.interUnit);
    prefs_->SetString("REWARDED_UNITS", settings.rewardUnit);
    prefs_->Save();
}

// Divides the diagonal in pixels by dpi to get inches and asks for more than 6. A 1200 by 1600
// screen at 250 dpi has a diagonal of 2000 pixels, 8 inches, and is a tablet; 900 by 1200 at 250
// gives exactly 6 and is not. An unusable dpi counts as a phone.
bool IsTablet(int widthPixels, int heightPixels, float dpi) {
    if (dpi <= 0.0f) {
        return false;
    }
    const double w = widthPixels;
    const double h = heightPixels;
    return std::sqrt(w * w + h * h) / dpi > 6.0;
}

// The SDK is started with the interstitial unit, or with the rewarded unit when the interstitial
// one is empty. The banner unit is picked here once, by screen kind.
MoPubAdsAdapter::MoPubAdsAdapter(sdk::mediation::MediationSdk& sdk, const MoPubAdsSettings& settings,
                                 bool tablet, std::string storeId)
    : sdk_(sdk),
      bannerUnit_(tablet ? settings.bannerUnitTablet : settings.bannerUnitPhone),
      rewardedUnit_(settings.rewardUnit),
      interUnit_(settings.interUnit),
      initUnit_(settings.interUnit.empty() ? settings.rewardUnit : settings.interUnit),
      storeId_(std::move(storeId)) {}

void MoPubAdsAdapter::Initialize() {
    // A second pass would subscribe again and raise each event twice.
    if (isInit_) {
        return;
    }
    // Load calls made before this moment were dropped, not queued, so the first ads are requested
    // here.
    sdkConnections_.push_back(sdk_.SdkInitialized().Connect([this] {
        LoadRewarded();
        LoadInterstitial();
        shareData_ ? sdk_.GrantConsent() : sdk_.RevokeConsent();
    }));
    sdkConnections_.push_back(sdk_.RewardedVideoLoaded().Connect(
        [this](const std::string&) { rewardedAvailability_.Raise(true); }));
    // A failed load and a failed playback both come out as the one rewarded fail event.
    sdkConnections_.push_back(sdk_.RewardedVideoFailed().Connect(
        [this](const std::string&, const std::string& error) { rewardedFail_.Raise(error); }));
    sdkConnections_.push_back(sdk_.RewardedVideoFailedToPlay().Connect(
        [this](const std::string&, const std::string& error) { rewardedFail_.Raise(error); }));
    sdkConnections_.push_back(
        sdk_.RewardedVideoClosed().Connect([this](const std::string&) { rewardedClose_.Raise(); }));
    sdkConnections_.push_back(sdk_.RewardedVideoReceivedReward().Connect(
        [this](const std::string&, const std::string&, float) { rewardedSuccess_.Raise(); }));
    sdkConnections_.push_back(
        sdk_.InterstitialLoaded().Connect([this](const std::string&) { interReady_.Raise(); }));
    sdkConnections_.push_back(sdk_.InterstitialFailed().Connect(
        [this](const std::string&, const std::string& error) { interFail_.Raise(error); }));
    // The shown notification is the interstitial's open: without it nothing counts interstitials.
    sdkConnections_.push_back(
        sdk_.InterstitialShown().Connect([this](const std::string&) { interOpen_.Raise(); }));
    sdkConnections_.push_back(
        sdk_.InterstitialDismissed().Connect([this](const std::string&) { interClose_.Raise(); }));
    sdkConnections_.push_back(sdk_.BannerLoaded().Connect([this](const std::string&, float) {
        // The banner becomes visible only if ShowBanner asked for it earlier. One loaded ahead
        // through LoadBanner arrives with bannerShown_ false and stays hidden.
        sdk_.ShowBanner(bannerUnit_, bannerShown_);
        bannerLoaded_ = true;
        bannerSuccess_.Raise();
    }));
    sdkConnections_.push_back(sdk_.BannerFailed().Connect(
        [this](const std::string&, const std::string& error) { bannerFail_.Raise(error); }));
    sdkConnections_.push_back(sdk_.ImpressionTracked().Connect(
        [this](const std::string& unit, const sdk::mediation::ImpressionData& data) {
            impression_.Raise(unit, data);
        }));
    sdk_.LoadPluginsForAdUnits({rewardedUnit_});
    sdk_.LoadPluginsForAdUnits({interUnit_});
    sdk_.LoadPluginsForAdUnits({bannerUnit_});
    isInit_ = true;
}

void MoPubAdsAdapter::RunAdapter() {
    // Repeated calls are expected, from RunSDK and from each regained connection; once the SDK is
    // up they end here.
    if (sdk_.IsSdkInitialized()) {
        return;
    }
    sdk_.InitializeSdk(initUnit_);
    sdk_.ReportApplicationOpen(storeId_);
    sdk_.EnableLocationSupport(false);
}

void MoPubAdsAdapter::ShareData(bool status) {
    // Passed on at once, initialised or not, so the SDK never starts without the player's decision; it is
    // applied again when the SDK reports itself initialised.
    shareData_ = status;
    status ? sdk_.GrantConsent() : sdk_.RevokeConsent();
}

bool MoPubAdsAdapter::IsInterstitialReady() const {
    return sdk_.IsSdkInitialized() && sdk_.IsInterstitialReady(interUnit_);
}

void MoPubAdsAdapter::LoadInterstitial() {
    if (sdk_.IsSdkInitialized()) {
        sdk_.RequestInterstitial(interUnit_);
    }
}

// When no ad is ready this returns without raising an event, so a caller that waits for close or
// fail must check readiness first, as ShowInterstitialAsync does.
void MoPubAdsAdapter::ShowInterstitial() {
    if (IsInterstitialReady()) {
        sdk_.ShowInterstitial(interUnit_);
    }
}

bool MoPubAdsAdapter::IsRewardedReady() const {
    return sdk_.IsSdkInitialized() && sdk_.HasRewardedVideo(rewardedUnit_);
}

void MoPubAdsAdapter::LoadRewarded() {
    if (sdk_.IsSdkInitialized()) {
        sdk_.RequestRewardedVideo(rewardedUnit_);
    }
}

void MoPubAdsAdapter::ShowRewarded() {
    if (IsRewardedReady()) {
        // The reward is chosen before the video starts, so that the choice applies to this
        // showing.
        SelectReward();
        sdk_.ShowRewardedVideo(rewardedUnit_);
    }
}

void MoPubAdsAdapter::SelectReward() {
    const std::vector<sdk::mediation::Reward> rewards = sdk_.GetAvailableRewards(rewardedUnit_);
    // Takes the first reward offered; with an empty list there is nothing to select and the video
    // is still shown.
    if (!rewards.empty()) {
        sdk_.SelectReward(rewardedUnit_, rewards.front());
    }
}

void MoPubAdsAdapter::LoadBanner() {
    // A loaded banner is kept and reused, so no further request is made for it.
    if (sdk_.IsSdkInitialized() && !bannerLoaded_) {
        sdk_.RequestBanner(bannerUnit_);
    }
}

void MoPubAdsAdapter::ShowBanner() {
    if (!sdk_.IsSdkInitialized()) {
        return;
    }
    if (bannerLoaded_) {
        if (!bannerShown_) {
            bannerShown_ = true;
            sdk_.ShowBanner(bannerUnit_, true);
        }
        return;
    }
    // Records the wish and requests the banner; the BannerLoaded handler then shows it. Set before
    // LoadBanner so the flag is right even if the notification comes during the request.
    bannerShown_ = true;
    LoadBanner();
}

// bannerLoaded_ stays true, so the next ShowBanner shows the same banner without a request. Hiding
// while the load is still running clears the flag, and the banner then arrives hidden.
void MoPubAdsAdapter::HideBanner() {
    if (sdk_.IsSdkInitialized() && bannerShown_) {
        sdk_.ShowBanner(bannerUnit_, false);
        bannerShown_ = false;
    }
}

namespace {

// Writes one key and its string value followed by a comma, so another member must come after it.
// Quotes and backslashes get a backslash in front, and bytes from 0x20 up, UTF-8 included, pass
// unchanged. The key is written as it is and must need no escaping.
void AppendString(std::string& out, const char* key, const std::string& value) {
    out += '"';
    out += key;
    out += "\":\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += c;
        }
    }
    out += "\",";
}

}  // namespace

// The revenue is written last because it is the member without a trailing comma. A missing
// priority or revenue becomes 0, so both keys are present in the result.
std::string ImpressionJson(const sdk::mediation::ImpressionData& data) {
    std::string out = "{";
    AppendString(out, "id", data.impressionId);
    AppendString(out, "adgroup_name", data.adGroupName);
    AppendString(out, "adgroup_id", data.adGroupId);
    out += "\"adgroup_priority\":" + std::to_string(data.adGroupPriority.value_or(0)) + ",";
    AppendString(out, "adgroup_type", data.adGroupType);
    AppendString(out, "adunit_format", data.adUnitFormat);
    AppendString(out, "adunit_id", data.adUnitId);
    AppendString(out, "adunit_name", data.adUnitName);
    AppendString(out, "network_name", data.networkName);
    AppendString(out, "network_placement_id", data.networkPlacementId);
    AppendString(out, "app_version", data.appVersion);
    AppendString(out, "country", data.country);
    AppendString(out, "currency", data.currency);
    AppendString(out, "precision", data.precision);
    char revenue[40];
    // 17 significant digits let a double be read back exactly: 0.1 is written as
    // 0.10000000000000001. std::to_string would keep six decimals and turn 0.0000004 into zero.
    std::snprintf(revenue, sizeof revenue, "%.17g", data.publisherRevenue.value_or(0.0));
    out += "\"publisher_revenue\":";
    out += revenue;
    out += "}";
    return out;
}

// Keeps a plain pointer to the sink, which must outlive this object's subscription.
MoPubAnalytics::MoPubAnalytics(MoPubAdsAdapter& adapter, IAdsAnalytics& sink) : sink_(&sink) {
    connection_ = adapter.OnImpressionEvent().Connect(
        [this](const std::string&, const sdk::mediation::ImpressionData& data) {
            const std::string json = ImpressionJson(data);
            engine::log::Info(json);
            // A local passed by address, so the sink may use the pointer only during the Track
            // call.
            const AdsParameters parameters{{"mopub_json", json}};
            sink_->Track("ad_impression_show_mopub", &parameters);
        });
}

}  // namespace fw::ads
