/*
 * Runs the ads module in a real container over a headless world, with its network traffic aimed at
 * servers on the local machine. Each container test starts its server, writes settings that carry
 * that server's address, binds the world's services, installs the modules and builds, in that
 * order, because each step uses the result of the one before. The tests then step the world until
 * the services settle, and read the outcome from availability, the log or a recording analytics
 * service.
 */
#include <fw/ads/ads_module.h>
#include <fw/ads/ads_service.h>
#include <fw/analytics/analytics_service.h>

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
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(settings.connectivity.probeUrl.rfind("http://127.0.0.1:", 0), 0u);
    // Works on a copy, so parsing the placements leaves the loaded asset as it was.
    fw::ads::AdsConfig config = settings.config;
    EXPECT_TRUE(config.ParsePlacements());
    EXPECT_TRUE(config.InterPlacements.HasPlacement("main_screen"));
}

// The shipped ads settings with the probe aimed at `baseUrl`, in `dir`.
void WriteAdsSettings(const std::filesystem::path& dir, const std::string& baseUrl) {
    // An output stream does not create missing folders, so the folder has to exist before the file
    // is opened.
    std::filesystem::create_directories(dir / "framework");
    std::ifstream in(std::filesystem::path(DRILL_ASSETS_DIR) / "framework/AdsSettings.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The dots are escaped because a bare dot in a regular expression matches any character.
    text = std::regex_replace(text, std::regex("http://127\\.0\\.0\\.1:8787"), baseUrl);
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // anything loads it.
    std::ofstream(dir / "framework/AdsSettings.json") << text;
}

// The module in a project container over the headless backend, its probe aimed at a loopback server.
TEST(AdsModule, StartsTheSdkWithConsentRevokedFirstAndFollowsTheNetwork) {
    servers::LoopbackServer probe;
    probe.Http().Get("/",
                     [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
    // The server must be running before its base URL is written into the settings below.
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
        // Declared after everything bound into it, so it is destroyed before the world, the assets
        // and the log.
        engine::di::Container container;
        container.BindInstance(assets);
        container.BindInstance(world.Player());
        container.BindInstance(world.App());
        container.BindInstance(world.App().GetPrefs());
        fw::ads::MakeModule(false).installProject(container);
        container.Build();

        auto& sdk = container.Resolve<sdk::mediation::MediationSdk>();
        auto& available = container.Resolve<fw::ads::IAdsAvailableService>();
        // No frame has been stepped yet, so the consent call must come from building the container
        // or resolving the services. The check is fatal because front() on an empty list is
        // undefined.
        ASSERT_FALSE(sdk.ConsentCalls().empty());
        EXPECT_FALSE(sdk.ConsentCalls().front().granted) << "no consent service: nothing is granted";
        EXPECT_FALSE(sdk.ConsentCalls().front().sdkInitialized) << "revoked before the SDK starts";

        // Past the open-app cooldown (30 s in the shipped asset), with the probe answering.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Two clocks run here. Each pass advances the world by ten steps of 0.5 s, so a 30 s
        // cooldown passes in about six rounds, while the 1 ms sleep gives the server's thread real
        // time to answer the probe. The steady clock caps the wait at 10 real seconds if
        // availability never comes.
        while (!available.IsInterstitialAvailable("main_screen") &&
               std::chrono::steady_clock::now() < until) {
            world.Step(10, 0.5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(available.IsInterstitialAvailable("main_screen"));
        EXPECT_TRUE(log.Contains("Network status update. Has connection : True"));

        // The probe server keeps running; only the backend's online state changes.
        world.Backend().SetOnline(false);
        const auto offlineUntil = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits for the log line rather than for availability, so the checks below run after the
        // module has noticed the change.
        while (!log.Contains("Network status update. Has connection : False") &&
               std::chrono::steady_clock::now() < offlineUntil) {
            world.Step(10, 0.5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(log.Contains("Network status update. Has connection : False"));
        // Losing the network must close all three formats, not just the interstitial that was seen
        // open above.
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
    // Set before the container is built, so that the first fetch can already return these values.
    standins.SetRemoteValues(R"({"ad_rewarded_enabled": false, "ad_interstitial_mintime": 0})");
    platform::headless::TestWorld world;
    const std::filesystem::path dir = world.DataDir() / "assets";
    // These assets sit in two folders, so each pass creates the parent folder of its own file. The
    // same address replacement is applied to every one of them, which sends both the probe and the
    // remote fetch to the one local server.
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
    // Loads each asset the remote module lists before anything is installed. Binding the loop to a
    // member of the temporary module keeps the whole temporary alive until the loop ends.
    for (const auto& use : fw::remote::MakeModule().assets) {
        use.load(assets, use.name);
    }
    fw::remote::MakeModule(false).installProject(container);
    fw::ads::MakeModule(false, true).installProject(container);
    container.Build();

    auto& available = container.Resolve<fw::ads::IAdsAvailableService>();
    auto& remote = container.Resolve<fw::remote::RemoteConfigService>();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits until no fetch is running and the values come from the server; either condition alone
    // would let the loop end too early.
    while ((remote.Fetching() || !remote.FromServer()) && std::chrono::steady_clock::now() < until) {
        world.Step(1, 0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(remote.FromServer());
    // Gives the fetched values a few frames to reach the availability rules. Twenty steps of 0.1 s
    // add at most 2 s of world time, far less than the shipped 30 s pause.
    for (int i = 0; i < 20 && !available.IsInterstitialAvailable("victory_screen"); ++i) {
        world.Step(1, 0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Checked after the wait for the interstitial, so the new values have had time to arrive
    // before a refusal is read as their effect.
    EXPECT_FALSE(available.IsRewardedAvailable("victory_screen")) << "turned off remotely";
    EXPECT_TRUE(available.IsInterstitialAvailable("victory_screen")) << "no open-app pause remotely";
}

// An analytics service that records what reaches it, made the way the analytics installer makes the real
// one: its creation runs the sink hooks.
class RecordingAnalytics final : public fw::analytics::IAnalyticsService {
  public:
    void Init() override {}
    // Stores "name@placement", or the bare name when the event has no placement: "ad_probe" with
    // placement "shop" becomes "ad_probe@shop". A placement that holds something other than a
    // string makes std::get throw.
    void Track(std::string_view eventName, const fw::analytics::EventParameters& parameters) override {
        const auto* placement = parameters.Find("placement");
        events.push_back(std::string(eventName) +
                         (placement != nullptr ? "@" + std::get<std::string>(*placement) : std::string()));
    }
    std::string_view Name() const override { return "RecordingAnalytics"; }
    // Kept in order of arrival.
    std::vector<std::string> events;
};

TEST(AdsModule, TheAnalyticsServiceHandsItselfToTheAdsOnceMadeAndBeforeTheFirstShow) {
    servers::LoopbackServer probe;
    probe.Http().Get("/",
                     [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
    ASSERT_TRUE(probe.Start());
    platform::headless::TestWorld world;
    WriteAdsSettings(world.DataDir() / "assets", probe.BaseUrl());
    engine::json::ConfigAssets assets(world.DataDir() / "assets");
    engine::LogCapture log;
    engine::di::Container container;
    container.BindInstance(assets);
    container.BindInstance(world.Player());
    container.BindInstance(world.App());
    container.BindInstance(world.App().GetPrefs());
    // The factory below resolves these hooks, so they need a binding before the container is
    // built.
    container.Bind<fw::analytics::AnalyticsSinkHooks>().AsSingle();
    // Does not own the service; the factory fills it in. The test never resolves the analytics
    // service itself, so a non-null value after Build shows that something else asked for it.
    RecordingAnalytics* recorder = nullptr;
    container.Bind<fw::analytics::IAnalyticsService>().To<RecordingAnalytics>().AsSingle().FromMethod(
        [&recorder](engine::di::Container& c) {
            auto sink = std::make_shared<RecordingAnalytics>();
            recorder = sink.get();
            // Announces the new service from inside its own factory, before the caller that asked
            // for it gets it back. This is how the ads learn of the sink.
            c.Resolve<fw::analytics::AnalyticsSinkHooks>().Created(*sink);
            return sink;
        });
    // Passes true, unlike the other tests, as only this one binds an analytics service.
    fw::ads::MakeModule(true).installProject(container);
    container.Build();
    ASSERT_NE(recorder, nullptr) << "the ads start had the analytics service made";

    // Through the service face: the sink the model holds now.
    const fw::ads::AdsParameters parameters{{"placement", "shop"}};
    container.Resolve<fw::ads::IAdsAnalyticsService>().Track("ad_probe", &parameters);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"ad_probe@shop"}));

    // A show: the display service, first used at the start, reports to the analytics service.
    auto& available = container.Resolve<fw::ads::IAdsAvailableService>();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The same wait as in the consent test: world time runs past the cooldown while the probe gets
    // real time to answer.
    while (!available.IsInterstitialAvailable("main_screen") && std::chrono::steady_clock::now() < until) {
        world.Step(10, 0.5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(available.IsInterstitialAvailable("main_screen"));
    engine::Task<bool> show =
        container.Resolve<fw::ads::IAdsDisplayService>().ShowInterstitialAsync("main_screen");
    // Showing needs only world time, so there is no sleep here; 600 steps of 0.1 s allow it up to
    // 60 s.
    for (int i = 0; i < 600 && !show.IsDone(); ++i) {
        world.Step(1, 0.1);
    }
    ASSERT_TRUE(show.IsDone());
    // Searches instead of comparing the whole list, since the show may record other events too.
    EXPECT_NE(
        std::find(recorder->events.begin(), recorder->events.end(), "ad_interstitial_start@main_screen"),
        recorder->events.end());
    // The capture began before the container was built, so this covers the start as well as the
    // show.
    EXPECT_FALSE(log.Contains("Default analytics event track without send"));

    // A sink that forwards back to the service is refused, not followed for ever.
    auto& model = container.Resolve<fw::ads::InternalAdsServiceModel>();
    // Builds a pointer that refers to the service without owning it, by aliasing an empty
    // shared_ptr. An owning pointer would try to delete an object that it did not create.
    // Installing it closes the circle: the service sends to the sink, and the sink is the service.
    model.InstallAdsAnalytics(std::shared_ptr<fw::ads::IAdsAnalytics>(
        std::shared_ptr<void>(), &container.Resolve<fw::ads::IAdsAnalyticsService>()));
    // Passes no parameters. The call has to return and leave a log line that names the event,
    // where unchecked forwarding would recurse until the stack ran out.
    container.Resolve<fw::ads::IAdsAnalyticsService>().Track("ad_loop", nullptr);
    EXPECT_TRUE(log.Contains("Ads analytics: the installed sink sends ad_loop back"));
}

}  // namespace
