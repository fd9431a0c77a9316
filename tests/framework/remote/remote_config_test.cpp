#include <fw/remote/remote_config.h>
#include <fw/remote/remote_module.h>

#include <engine/json/config_assets.h>
#include <engine/log.h>
#include <servers/standin_services.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

namespace {

using fw::remote::GameAdsRemoteConfig;
using fw::remote::RateUsRemoteConfig;
using fw::remote::RemoteConfigService;
using servers::FaultMode;

// The placement values are strings that hold JSON of their own, hence the escaped quotes; the
// record keeps that inner text as it is, which the first test compares character by character.
constexpr const char* kFourteenKeys = R"({
  "minimal_app_version": "1.2.0", "ad_inter_timeout": 45, "ad_reward_timeout": 20,
  "ad_interstitial_mintime": 10, "ad_inter_placements": "{\"value\":[\"victory_screen\"]}",
  "ad_interstitial_minlevel": 2, "ad_inter_enabled": true,
  "ad_rewarded_placements": "{\"value\":[\"restart_screen\"]}", "ad_rewarded_enabled": false,
  "ad_banner_placements": "{\"value\":[]}", "ad_banner_minlevel": 4, "ad_banner_enabled": false,
  "rateus_firstshow": 7, "rateus_frequency": 5})";

// The service against the stand-in's "/remote-config" on loopback, on virtual time, with the shipped
// record defaults and a data folder of its own.
class RemoteConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id plus test name gives each test its own folder, so tests run side by side in
        // several processes don't read each other's stored values.
        dir_ = std::filesystem::temp_directory_path() /
               ("drill-remote-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run that had the same process id would otherwise supply
        // activated values to a test that expects none.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(server_.Start());
        server_.SetRemoteValues(kFourteenKeys);
        // A slow answer takes 30 s against a request time-out of 0.5 s, so a request that meets
        // one ends by its time-out and not by the answer.
        server_.SetSlowSeconds(30.0);
        settings_.endpoint = server_.RemoteConfigUrl();
        settings_.requestTimeoutSeconds = 0.5;
    }
    void TearDown() override {
        // The service goes before the client it was built over, and both go before the server
        // stops and the folder is deleted.
        service_.reset();
        client_.reset();
        server_.Stop();
        std::filesystem::remove_all(dir_);
    }
    // Plays one start of the app: the old service and client are dropped, the records begin again
    // from their defaults, and dir_ is kept, so values stored by an earlier service are found
    // again. The caller still has to call Start(). Changes to settings_ must come before this
    // call, since the service is constructed from them here.
    RemoteConfigService& Make() {
        service_.reset();
        client_.reset();
        assets_.emplace();
        // The service is handed only asset names. These two calls ask for each name with its
        // record type before the service is constructed.
        assets_->Get<GameAdsRemoteConfig>(fw::remote::kGameAdsRemoteAsset);
        assets_->Get<RateUsRemoteConfig>(fw::remote::kRateUsRemoteAsset);
        client_.emplace(scheduler_);
        service_.emplace(
            *assets_, *client_, scheduler_, settings_, dir_,
            std::vector<std::string>{fw::remote::kGameAdsRemoteAsset, fw::remote::kRateUsRemoteAsset});
        // Connected before the caller can reach Start(), because the first announcement comes
        // during Start() itself and would be missed later. The assignment also replaces the
        // connection to the previous service.
        connection_ =
            service_->OnUpdated().Connect([this](bool fromServer) { updates_.push_back(fromServer); });
        return *service_;
    }
    // Frames of 0.25 s until the fetch has ended, bounded in real time.
    void RunFetch() {
        // The deadline uses the real clock, as virtual time advances only through RunFrame. The
        // short sleep in the loop gives the server's side real time to answer between frames.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (service_->Fetching() && std::chrono::steady_clock::now() < deadline) {
            scheduler_.RunFrame(0.25);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        // Tells a finished fetch from a loop that merely ran out of its 15 real seconds.
        ASSERT_FALSE(service_->Fetching());
    }
    const GameAdsRemoteConfig& Ads() {
        return assets_->Get<GameAdsRemoteConfig>(fw::remote::kGameAdsRemoteAsset);
    }
    const RateUsRemoteConfig& RateUs() {
        return assets_->Get<RateUsRemoteConfig>(fw::remote::kRateUsRemoteAsset);
    }

    std::filesystem::path dir_;
    servers::StandinServices server_;
    fw::remote::RemoteConfigSettings settings_;
    // Declared ahead of the client and the service that use it, so it is destroyed after them.
    engine::MainThreadScheduler scheduler_;
    engine::ScopedCurrentScheduler current_{scheduler_};
    std::optional<engine::json::ConfigAssets> assets_;
    std::optional<engine::net::WebClient> client_;
    std::optional<RemoteConfigService> service_;
    engine::ScopedConnection connection_;
    std::vector<bool> updates_;
    engine::LogCapture log_;
};

// The first half checks the overlay and the order of signals, false for device values and then
// true for server values. The second half shows that the overlay was stored: the records are
// rebuilt from defaults, yet still read 45 and 7.
TEST_F(RemoteConfigTest, FetchedValuesOverlayTheRecordsAndAreUsedAtTheNextStartBeforeAnyFetch) {
    Make().Start();
    EXPECT_EQ(updates_, std::vector<bool>{false}) << "the device values are announced at once";
    RunFetch();
    EXPECT_EQ(updates_, (std::vector<bool>{false, true}));
    EXPECT_EQ(Ads().minimalAppVersion, "1.2.0");
    EXPECT_EQ(Ads().interTimeoutAfterInter, 45);
    EXPECT_TRUE(Ads().interEnabled);
    EXPECT_FALSE(Ads().rewardedEnabled);
    EXPECT_EQ(Ads().interPlacements, "{\"value\":[\"victory_screen\"]}");
    EXPECT_EQ(RateUs().rateUsFrequency, 5);
    EXPECT_EQ(RateUs().rateUsFirstShow, 7);
    EXPECT_EQ(server_.RemoteRequests(), 1);

    // Next start with the endpoint down: the activated values are there before anything is fetched.
    server_.Stop();
    // Make() does not empty this list, so the first start's two entries would otherwise stay in
    // front of the new one.
    updates_.clear();
    Make().Start();
    EXPECT_EQ(updates_, std::vector<bool>{false});
    EXPECT_EQ(Ads().interTimeoutAfterInter, 45);
    EXPECT_FALSE(Ads().rewardedEnabled);
    EXPECT_EQ(RateUs().rateUsFirstShow, 7);
}

// Only one of the sent keys belongs to a record. It is applied as 9, the unknown key does no harm,
// and the fields without a key equal those of a freshly constructed record.
TEST_F(RemoteConfigTest, AKeyTheServerDoesNotSendKeepsTheShippedValue) {
    server_.SetRemoteValues(R"({"rateus_frequency": 9, "not_a_key_of_ours": 1})");
    Make().Start();
    RunFetch();
    EXPECT_EQ(RateUs().rateUsFrequency, 9);
    EXPECT_EQ(RateUs().rateUsFirstShow, RateUsRemoteConfig{}.rateUsFirstShow);
    EXPECT_EQ(Ads().interTimeoutAfterInter, GameAdsRemoteConfig{}.interTimeoutAfterInter);
}

TEST_F(RemoteConfigTest, ABadValueIsLoggedNamingItsKeyAndLeavesOnlyThatValue) {
    // Two kinds of bad value: a string whose inner text does not parse as JSON, and a word where a
    // number belongs. The two good keys after them must still be applied.
    server_.SetRemoteValues(R"({"ad_inter_placements": "{not json", "ad_inter_timeout": "soon",
                                "ad_reward_timeout": 12, "ad_rewarded_enabled": true})");
    Make().Start();
    RunFetch();
    EXPECT_EQ(Ads().interPlacements, GameAdsRemoteConfig{}.interPlacements);
    EXPECT_EQ(Ads().interTimeoutAfterInter, GameAdsRemoteConfig{}.interTimeoutAfterInter);
    EXPECT_EQ(Ads().interTimeoutAfterReward, 12);
    EXPECT_TRUE(Ads().rewardedEnabled);
    EXPECT_TRUE(log_.Contains("ad_inter_placements", engine::LogLevel::Error));
    EXPECT_TRUE(log_.Contains("ad_inter_timeout", engine::LogLevel::Error));
    // A fetch with some bad values still counts as an update from the server.
    EXPECT_EQ(updates_, (std::vector<bool>{false, true}));
}

TEST_F(RemoteConfigTest, FailuresAreRetriedAfterGrowingPausesAndGiveUpWithALine) {
    struct Case {
        const char* name;
        FaultMode mode;
    };
    for (const Case& c :
         {Case{"error status", FaultMode::Error}, Case{"malformed body", FaultMode::Malformed},
          Case{"stalled past the time-out", FaultMode::Silent}}) {
        SCOPED_TRACE(c.name);
        server_.SetRemoteMode(c.mode);
        // The server's count runs on through all the cases, so each case measures its own requests
        // from here: the first starts at 0, the second at 3, the third at 6.
        const int before = server_.RemoteRequests();
        updates_.clear();
        RemoteConfigService& service = Make();
        service.Start();
        // Never back to back: no second request before the first pause (1 s) has passed.
        std::vector<double> sentAt;
        int seen = server_.RemoteRequests();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (service.Fetching() && std::chrono::steady_clock::now() < deadline) {
            scheduler_.RunFrame(0.25);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            // The count is looked at once a frame, so a recorded time can lag the request by about
            // a frame. The 0.5 s taken off below allows for two frames of 0.25 s: 1 + 2 - 0.5 =
            // 2.5 s at least.
            if (server_.RemoteRequests() != seen) {
                seen = server_.RemoteRequests();
                sentAt.push_back(scheduler_.Now());
            }
        }
        ASSERT_FALSE(service.Fetching());
        EXPECT_EQ(server_.RemoteRequests() - before, 3);
        EXPECT_EQ(service.Attempts(), 3);
        ASSERT_GE(sentAt.size(), 2u);
        EXPECT_GE(sentAt.back() - sentAt.front(), 1.0 + 2.0 - 0.5) << "pauses of 1 s and 2 s";
        EXPECT_EQ(updates_, std::vector<bool>{false}) << "only the device values were announced";
        EXPECT_TRUE(log_.Contains("after 3 attempts", engine::LogLevel::Error));
        EXPECT_EQ(Ads().interTimeoutAfterInter, GameAdsRemoteConfig{}.interTimeoutAfterInter);
    }
}

TEST_F(RemoteConfigTest, ACancelledFetchIsNotASuccessAndIsNotRetried) {
    server_.SetRemoteMode(FaultMode::Silent);
    // Eight frames of 0.25 s make 2 s of virtual time, far below this 20 s, so the request is
    // still open when Stop() is called and cannot have ended by its time-out.
    settings_.requestTimeoutSeconds = 20.0;
    RemoteConfigService& service = Make();
    service.Start();
    for (int i = 0; i < 8; ++i) {
        scheduler_.RunFrame(0.25);
        // Real time for the request to reach the server, so that the count of 1 below means one
        // was sent and no retry followed.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    service.Stop();
    // Turns frames only if the stopped fetch has not ended yet, then asserts that it has.
    RunFetch();
    EXPECT_EQ(updates_, std::vector<bool>{false});
    EXPECT_FALSE(service.FromServer());
    EXPECT_EQ(server_.RemoteRequests(), 1);
}

TEST_F(RemoteConfigTest, ADamagedStoreFileIsLoggedAndTheShippedValuesStay) {
    // Written before Make(), so the service meets a store cut off in the middle of a value, as an
    // interrupted write would leave it.
    std::ofstream(dir_ / fw::remote::kActivatedFile) << "{\"ad_inter_timeout\": ";
    settings_.endpoint.clear();
    Make().Start();
    EXPECT_EQ(updates_, std::vector<bool>{false});
    EXPECT_EQ(Ads().interTimeoutAfterInter, GameAdsRemoteConfig{}.interTimeoutAfterInter);
    EXPECT_TRUE(log_.Contains(fw::remote::kActivatedFile, engine::LogLevel::Error));
}

TEST(RemoteConfigAssets, TheShippedAssetsLoadAndAnInsecureEndpointIsRefused) {
    engine::json::ConfigAssets assets(DRILL_ASSETS_DIR);
    // Goes through the module's own asset list, so an asset added to the module is checked here
    // without a change to this test.
    for (const auto& use : fw::remote::MakeModule().assets) {
        EXPECT_NO_THROW(use.load(assets, use.name)) << use.name;
    }
    // The refusal is checked where the settings are read from JSON. The fixture above assigns its
    // endpoint directly and does not pass through ReadAsset.
    EXPECT_THROW(engine::json::ReadAsset<fw::remote::RemoteConfigSettings>(
                     R"({"endpoint": "http://config.example/remote-config"})", "RemoteConfigSettings.json"),
                 engine::json::AssetError);
}

}  // namespace
