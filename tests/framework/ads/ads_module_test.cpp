#include <fw/ads/ads_module.h>
#include <fw/ads/ads_service.h>

#include <engine/json/config_assets.h>
#include <engine/log.h>
#include <fw/remote/remote_module.h>
#include <platform/headless/test_world.h>
#include <servers/loopback_server.h>
#include <servers/standin_services.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace {

TEST(AdsModule, TheShippedAssetLoadsAndHoldsNoEndpointButLoopback) {
    engine::json::ConfigAssets assets(DRILL_ASSETS_DIR);
    const auto& settings = assets.Get<fw::ads::AdsSettings>(fw::ads::kAdsSettingsAsset);
    EXPECT_EQ(settings.connectivity.probeUrl.rfind("http://127.0.0.1:", 0), 0u);
    fw::ads::AdsConfig config = settings.config;
    EXPECT_TRUE(config.ParsePlacements());
    EXPECT_TRUE(config.InterPlacements.HasPlacement("main_screen"));
}

// The module in a project container over the headless backend, its probe aimed at a loopback server.
TEST(AdsModule, StartsTheSdkWithConsentRevokedFirstAndFollowsTheNetwork) {
    servers::LoopbackServer probe;
    probe.Http().Get("/",
                     [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
    ASSERT_TRUE(probe.Start());
    platform::headless::TestWorld world;
    const std::filesystem::path dir = world.DataDir() / "assets";
    std::filesystem::create_directories(dir / "framework");
    {
        std::ifstream in(std::filesystem::path(DRILL_ASSETS_DIR) / "framework/AdsSettings.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text = std::regex_replace(text, std::regex("http://127\\.0\\.0\\.1:8787"), probe.BaseUrl());
        std::ofstream(dir / "framework/AdsSettings.json") << text;
    }
    engine::json::ConfigAssets assets(dir);
    engine::LogCapture log;
    {
        engine::di::Container container;
        container.BindInstance(assets);
        container.BindInstance(world.Player());
        container.BindInstance(world.App());
        container.BindInstance(world.App().GetPrefs());
        fw::ads::MakeModule(false).installProject(container);
        container.Build();

        auto& sdk = container.Resolve<sdk::mediation::MediationSdk>();
        auto& available = container.Resolve<fw::ads::IAdsAvailableService>();
        ASSERT_FALSE(sdk.ConsentCalls().empty());
        EXPECT_FALSE(sdk.ConsentCalls().front().granted) << "no consent service: nothing is granted";
        EXPECT_FALSE(sdk.ConsentCalls().front().sdkInitialized) << "revoked before the SDK starts";

        // Past the open-app cooldown (30 s in the shipped asset), with the probe answering.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!available.IsInterstitialAvailable("main_screen") &&
               std::chrono::steady_clock::now() < until) {
            world.Step(10, 0.5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(available.IsInterstitialAvailable("main_screen"));
        EXPECT_TRUE(log.Contains("Network status update. Has connection : True"));

        world.Backend().SetOnline(false);
        const auto offlineUntil = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!log.Contains("Network status update. Has connection : False") &&
               std::chrono::steady_clock::now() < offlineUntil) {
            world.Step(10, 0.5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(log.Contains("Network status update. Has connection : False"));
        EXPECT_FALSE(available.IsInterstitialAvailable("main_screen"));
        EXPECT_FALSE(available.IsRewardedAvailable("victory_screen"));
        EXPECT_FALSE(available.IsBannerAvailable("main_screen"));
    }
}

// With the remote module: the ads follow the remote record, and a value the stand-in changes reaches the
// availability rules once fetched.
TEST(AdsModule, TheAdsConfigurationFollowsTheRemoteRecord) {
    servers::StandinServices standins;
    ASSERT_TRUE(standins.Start());
    standins.SetRemoteValues(R"({"ad_rewarded_enabled": false, "ad_interstitial_mintime": 0})");
    platform::headless::TestWorld world;
    const std::filesystem::path dir = world.DataDir() / "assets";
    for (const char* name : {"framework/AdsSettings", "framework/RemoteConfigSettings",
                             "Common/GameAdsRemoteSO", "Common/RateUsSO"}) {
        std::filesystem::create_directories((dir / name).parent_path());
        std::ifstream in(std::filesystem::path(DRILL_ASSETS_DIR) / (std::string(name) + ".json"));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text = std::regex_replace(text, std::regex("http://127\\.0\\.0\\.1:8787"), standins.BaseUrl());
        std::ofstream(dir / (std::string(name) + ".json")) << text;
    }
    engine::json::ConfigAssets assets(dir);
    engine::LogCapture log;
    engine::di::Container container;
    container.BindInstance(assets);
    container.BindInstance(world.Player());
    container.BindInstance(world.App());
    container.BindInstance(world.App().GetPrefs());
    for (const auto& use : fw::remote::MakeModule().assets) {
        use.load(assets, use.name);
    }
    fw::remote::MakeModule(false).installProject(container);
    fw::ads::MakeModule(false, true).installProject(container);
    container.Build();

    auto& available = container.Resolve<fw::ads::IAdsAvailableService>();
    auto& remote = container.Resolve<fw::remote::RemoteConfigService>();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((remote.Fetching() || !remote.FromServer()) && std::chrono::steady_clock::now() < until) {
        world.Step(1, 0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(remote.FromServer());
    for (int i = 0; i < 20 && !available.IsInterstitialAvailable("victory_screen"); ++i) {
        world.Step(1, 0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(available.IsRewardedAvailable("victory_screen")) << "turned off remotely";
    EXPECT_TRUE(available.IsInterstitialAvailable("victory_screen")) << "no open-app pause remotely";
}

}  // namespace
