#pragma once
// The "ads" module: the ads library over the ad-mediation SDK stand-in, in the project container.
// Reads "framework/AdsSettings" (probe endpoint, ad units, the SDK stand-in's behaviour and the local
// ads configuration). Comes after "privacy": the player's advertising consent (ConsentState) decides
// what the SDK may do, and its web client carries the connectivity probe.
//
// At the project's start (AdsStarter): the display service initialises the adapter, the consent is
// passed to the SDK (grant or revoke) before the SDK is started, and again on every change. The impression
// forwarder is resolved at start and sends through IAdsAnalyticsService, so every impression reaches the
// model's current sink. When the program lists the "analytics" module, the module adds a hook to its
// AnalyticsSinkHooks: as soon as the analytics service is made, an adapter over it becomes the model's
// sink; the starter has the service made before the display service's first use, which keeps the sink
// it finds then. With the "remote" module, the
// active AdsConfig is rebuilt from the remote record whenever the configuration service announces it.

#include <fw/ads/ads_config.h>
#include <fw/ads/connectivity.h>
#include <fw/ads/mopub_adapter.h>

#include <engine/di/installer.h>
#include <engine/di/module.h>
#include <sdk/mediation/mediation_sdk.h>

#include <string>
#include <string_view>

namespace fw::ads {

inline constexpr const char* kAdsSettingsAsset = "framework/AdsSettings";

class AdsSettings {
  public:
    static constexpr std::string_view kTypeName = "Ads.Service.AdsSettings";
    ConnectivitySettings connectivity;
    // Written to the key storage when not empty (a build's own units); never built into code.
    MoPubAdsSettings units;
    std::string storeId;
    sdk::mediation::MediationSettings sdk;
    // The local configuration; remote values replace it when the program has them.
    AdsConfig config;

    template <class V>
    void Fields(V& v) {
        v("connectivity", connectivity);
        v("units", units);
        v("storeId", storeId);
        v("sdk", sdk);
        v("config", config);
    }
};

class AdsInstaller final : public engine::di::Installer {
  public:
    // Hand ads events to the analytics service through its sink hooks (when the container has them).
    bool withAnalytics = true;
    void InstallBindings(engine::di::Container& container) override;
};

// `withAnalytics`: the program lists the "analytics" module (ads events then reach its service).
// `withRemote`: the program lists the "remote" module; the ads configuration then follows the remote
// record "Common/GameAdsRemoteSO" instead of the local one.
engine::di::Module MakeModule(bool withAnalytics = true, bool withRemote = false);

}  // namespace fw::ads
