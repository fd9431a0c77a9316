/*
 * Clicks the ads debug panel's buttons over a real ads model, adapter and mediation SDK object,
 * then reads the outcome from captured log lines and the SDK's own records. The fixture puts the
 * whole stack on one scheduler and finishes the SDK's start-up in its constructor, so a test can
 * click at once. Time moves when a test calls Run, which is why a click that shows an ad is
 * followed by enough frames for it to end.
 */
#include <drill/ads_debug.h>

#include <fw/ads/ads_service.h>
#include <fw/ads/mopub_adapter.h>

#include <engine/log.h>
#include <engine/services/prefs.h>
#include <sdk/mediation/mediation_sdk.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Connectivity set by hand. Flipping `online` raises no event here, so code learns of it by asking
// HasConnection again.
class Switch final : public fw::ads::IConnectivity {
  public:
    bool HasConnection() override { return online; }
    engine::Sink<bool> OnConnectivityChangedEvent() override { return changed; }
    bool online = true;
    engine::Signal<bool> changed;
};

// The panel's three buttons over the library and the SDK stand-in, as the window's clicks drive them.
class AdsDebugTest : public ::testing::Test {
  protected:
    // The order matters: the latencies are set before the SDK is made from them, the placements
    // are parsed before the config is installed, and the model has config and adapter before the
    // services start. The last Run gives the two 0.1 s latencies a full second to pass.
    AdsDebugTest() {
        sdkSettings_.initLatencySeconds = 0.1;
        sdkSettings_.loadLatencySeconds = 0.1;
        sdkSettings_.adSeconds = 1.0;
        sdk_.emplace(scheduler_, sdkSettings_);
        fw::ads::MoPubAdsSettings units;
        units.interUnit = "i";
        units.rewardUnit = "r";
        units.bannerUnitPhone = "b";
        adapter_ = std::make_shared<fw::ads::MoPubAdsAdapter>(*sdk_, units, false);
        auto config = std::make_shared<fw::ads::AdsConfig>();
        config->isInterEnabled = config->isRewardedEnable = config->isBannerEnabled = true;
        config->interPlacements = config->rewardPlacements = config->bannerPlacements =
            R"({"value":["main_screen"]})";
        config->ParsePlacements();
        model_.InstallAdsConfig(config);
        model_.InstallAdsAdapter(adapter_);
        display_.emplace(model_, time_, counters_, permissions_, online_, scheduler_);
        available_.emplace(model_, time_, online_);
        display_->Initialize();
        display_->RunSDK();
        Run(1.0);
    }
    void Run(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            scheduler_.RunFrame(0.05);
        }
    }

    // Members are destroyed in reverse order, so the services go before the model, trackers and
    // scheduler they were given, and the log capture outlives them all.
    engine::LogCapture log_;
    engine::MainThreadScheduler scheduler_;
    engine::ScopedCurrentScheduler current_{scheduler_};
    engine::Prefs prefs_{""};
    sdk::mediation::MediationSettings sdkSettings_;
    std::optional<sdk::mediation::MediationSdk> sdk_;
    std::shared_ptr<fw::ads::MoPubAdsAdapter> adapter_;
    fw::ads::InternalAdsServiceModel model_;
    // The tracker reads the scheduler's clock, so ad timing follows the frames that Run plays.
    fw::ads::AdsTimeTracker time_{[this] { return scheduler_.Now(); }};
    fw::ads::AdsPerformTracker counters_{prefs_};
    fw::ads::AdsPermissionTracker permissions_;
    Switch online_;
    std::optional<fw::ads::AdsDisplayService> display_;
    std::optional<fw::ads::AdsAvailableService> available_;
};

TEST_F(AdsDebugTest, TheButtonsShowEachFormatAndSayHowItEnded) {
    drill::AdsDebugController panel(*available_, *display_);
    panel.OnBannerClick();
    EXPECT_TRUE(log_.Contains("Banner is available --- show"));
    panel.OnInterClick();
    // An ad lasts 1 s, so two seconds of frames cover the load, the ad and its closing result.
    Run(2.0);
    EXPECT_TRUE(log_.Contains("Inter result : True"));
    panel.OnRewardedClick();
    Run(3.0);
    EXPECT_TRUE(log_.Contains("Rewarded result : True"));
    EXPECT_FALSE(panel.Busy());
    for (const sdk::mediation::ConsentCall& call : sdk_->ConsentCalls()) {
        EXPECT_FALSE(call.granted) << "the panel never grants consent";
    }
}

TEST_F(AdsDebugTest, OfflineEveryButtonSaysUnavailableAndShowsNothing) {
    // The SDK was started while online; the change comes before the clicks and without an event.
    online_.online = false;
    drill::AdsDebugController panel(*available_, *display_);
    panel.OnBannerClick();
    panel.OnInterClick();
    panel.OnRewardedClick();
    Run(2.0);
    EXPECT_TRUE(log_.Contains("Inter is unavailable"));
    EXPECT_TRUE(log_.Contains("Rewarded is unavailable"));
    EXPECT_FALSE(log_.Contains("Banner is available"));
    EXPECT_EQ(sdk_->Impressions(), 0);
}

}  // namespace
