/*
 * Drives the ads availability and display services against a simulated mediation SDK, on a virtual
 * clock that moves when a test steps frames. A test adjusts the shared config or the SDK settings,
 * calls Build to wire model, adapter, trackers and services together, then starts a show and pumps
 * the scheduler until its task ends. The outcome is read back from the recorded analytics events,
 * the perform counters and the availability answers. Settings for the SDK belong before Build,
 * while the config object stays shared with the model, so its flags can still be changed
 * afterwards.
 */
#include <fw/ads/ads_service.h>
#include <fw/ads/mopub_adapter.h>

#include <engine/log.h>
#include <engine/services/prefs.h>
#include <sdk/mediation/mediation_sdk.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace fw::ads;

class FakeConnectivity final : public IConnectivity {
  public:
    bool HasConnection() override { return online; }
    engine::Sink<bool> OnConnectivityChangedEvent() override { return changed; }
    // The flag changes before the signal is raised, so a handler that asks HasConnection sees the
    // new value. Writing online directly changes the answer without raising anything.
    void Set(bool value) {
        online = value;
        changed.Raise(value);
    }
    bool online = true;
    engine::Signal<bool> changed;
};

// A copy of one tracked event. hasParameters keeps a null dictionary apart from an empty one,
// since both leave parameters empty.
struct Tracked {
    std::string name;
    AdsParameters parameters;
    bool hasParameters;
};

class RecordingSink final : public IAdsAnalytics {
  public:
    // Name and dictionary are copied because neither the view nor the pointer can be relied on
    // once the call returns.
    void Track(std::string_view eventName, const AdsParameters* parameters) override {
        events.push_back(
            {std::string(eventName), parameters ? *parameters : AdsParameters{}, parameters != nullptr});
    }
    // Leaves impression events out and keeps the order of the rest, so expected lists hold just
    // the start, show, fail, cancel and milestone events. The impression test reads events
    // directly instead.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Tracked& t : events) {
            if (t.name != "ad_impression_show_mopub") {
                names.push_back(t.name);
            }
        }
        return names;
    }
    std::vector<Tracked> events;
};

// Builds the placement text for a single name: main_screen becomes {"value":["main_screen"]}. The
// name goes in unescaped, so it must not contain quotes or backslashes.
std::string List(const char* name) {
    return std::string("{\"value\":[\"") + name + "\"]}";
}

// The whole library over the SDK stand-in on virtual time: model, trackers, adapter, both services.
class AdsServiceTest : public ::testing::Test {
  protected:
    AdsServiceTest() {
        sdkSettings_.initLatencySeconds = 0.1;
        sdkSettings_.loadLatencySeconds = 0.2;
        sdkSettings_.adSeconds = 1.0;
        config_ = std::make_shared<AdsConfig>();
        config_->isInterEnabled = config_->isRewardedEnable = config_->isBannerEnabled = true;
        config_->interPlacements = List("main_screen");
        config_->rewardPlacements = List("victory_screen");
        config_->bannerPlacements = List("main_screen");
        // Turns the three texts above into the placement lists. Interstitials and rewarded ads
        // list different names, so a lookup in the wrong list gives a wrong answer in the tests.
        config_->ParsePlacements();
    }

    // With run false the SDK is left unstarted and the test calls RunSDK itself. A second call
    // within one test replaces the SDK and the adapter, so display_ and impressions_, which were
    // built on the earlier objects, are reset by the caller first.
    void Build(bool run = true) {
        sdk_.emplace(scheduler_, sdkSettings_);
        MoPubAdsSettings units;
        units.interUnit = "inter-unit";
        units.rewardUnit = "rewarded-unit";
        units.bannerUnitPhone = "banner-unit";
        adapter_ = std::make_shared<MoPubAdsAdapter>(*sdk_, units, false);
        impressions_.emplace(*adapter_, *sink_);
        model_.InstallAdsConfig(config_);
        model_.InstallAdsAdapter(adapter_);
        model_.InstallAdsAnalytics(sink_);
        display_.emplace(model_, time_, counters_, permissions_, connectivity_, scheduler_);
        available_.emplace(model_, time_, connectivity_);
        display_->Initialize();
        if (run) {
            // The second of virtual time that follows covers SDK initialisation (0.1 s) and a
            // first load (0.2 s), so full-screen ads are ready when Build returns.
            display_->RunSDK();
            Run(1.0);
        }
    }
    // Advances in whole frames of 0.05 s, so 1.0 s is 20 frames. The small tolerance keeps
    // rounding in the summed steps from adding one frame more; a zero or negative duration runs
    // none.
    void Run(double seconds) {
        const double end = scheduler_.Now() + seconds;
        while (scheduler_.Now() < end - 1e-9) {
            scheduler_.RunFrame(0.05);
        }
    }
    // Pumps frames until the task ends or the virtual limit is reached, about 200 frames for 10 s.
    // A task that is already done costs no frame. On a time-out the expectation fails and T{}
    // comes back, so a stuck show also reads as false to the caller.
    template <typename T>
    T Await(engine::Task<T>& task, double limitSeconds = 10.0) {
        for (double t = 0; !task.IsDone() && t < limitSeconds; t += 0.05) {
            scheduler_.RunFrame(0.05);
        }
        EXPECT_TRUE(task.IsDone());
        return task.IsDone() ? task.Result() : T{};
    }

    // Members are destroyed in reverse order: the services go first, then the trackers and the
    // model they were given, then the adapter, the SDK and the scheduler. Keep new members below
    // whatever they refer to.
    engine::LogCapture log_;
    engine::MainThreadScheduler scheduler_;
    engine::ScopedCurrentScheduler current_{scheduler_};
    engine::Prefs prefs_{""};
    sdk::mediation::MediationSettings sdkSettings_;
    std::shared_ptr<AdsConfig> config_;
    std::optional<sdk::mediation::MediationSdk> sdk_;
    std::shared_ptr<MoPubAdsAdapter> adapter_;
    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
    std::optional<MoPubAnalytics> impressions_;
    InternalAdsServiceModel model_;
    // Reads the scheduler's virtual clock, so cooldowns pass with RunFrame and not with real time.
    AdsTimeTracker time_{[this] { return scheduler_.Now(); }};
    AdsPerformTracker counters_{prefs_};
    AdsPermissionTracker permissions_;
    FakeConnectivity connectivity_;
    std::optional<AdsDisplayService> display_;
    std::optional<AdsAvailableService> available_;
};

TEST_F(AdsServiceTest, AvailabilityNeedsTheListedPlacementTheFlagReadinessAndTheNetwork) {
    Build();
    ASSERT_TRUE(available_->IsInterstitialAvailable("main_screen"));
    ASSERT_TRUE(available_->IsRewardedAvailable("victory_screen"));
    ASSERT_TRUE(available_->IsBannerAvailable("main_screen"));
    EXPECT_FALSE(available_->IsInterstitialAvailable("Main_Screen")) << "case-sensitive";
    EXPECT_FALSE(available_->IsInterstitialAvailable("victory_screen")) << "not listed for interstitials";
    EXPECT_FALSE(available_->IsRewardedAvailable("main_screen"));

    // Set directly, with no change event, so the answers turn false because the service asks for
    // the connection when it is called.
    connectivity_.online = false;
    EXPECT_FALSE(available_->IsInterstitialAvailable("main_screen"));
    EXPECT_FALSE(available_->IsRewardedAvailable("victory_screen"));
    EXPECT_FALSE(available_->IsBannerAvailable("main_screen"));
    connectivity_.online = true;

    config_->isRewardedEnable = false;
    EXPECT_FALSE(available_->IsRewardedAvailable("victory_screen")) << "read from the model at every call";
}

TEST_F(AdsServiceTest, WithNoConfigurationEveryFormatIsUnavailableAndTheErrorIsWrittenOnce) {
    // A separate model with no config installed. Three queries below lead to one error line, so
    // the missing config is dealt with once and not per query.
    InternalAdsServiceModel empty;
    AdsAvailableService available(empty, time_, connectivity_);
    EXPECT_FALSE(available.IsInterstitialAvailable("main_screen"));
    EXPECT_FALSE(available.IsRewardedAvailable("main_screen"));
    EXPECT_FALSE(available.IsBannerAvailable("main_screen"));
    EXPECT_EQ(log_.Count("Stored config is null. Create instance of new AdsConfig"), 1u);
}

TEST_F(AdsServiceTest, APlacementTextThatIsNotAListIsLoggedAndListsNothing) {
    AdsConfig config;
    // Valid JSON of the wrong shape, a string where a list belongs; the next text is not JSON at
    // all. Both are logged under their field name, and the good banner text is still parsed
    // although the result is false.
    config.interPlacements = "{\"value\":\"main_screen\"}";
    config.rewardPlacements = "not json";
    config.bannerPlacements = List("main_screen");
    EXPECT_FALSE(config.ParsePlacements());
    EXPECT_TRUE(config.InterPlacements.value.empty());
    EXPECT_TRUE(config.RewardedPlacements.value.empty());
    EXPECT_TRUE(config.BannerPlacements.HasPlacement("main_screen"));
    EXPECT_TRUE(log_.Contains("interPlacements", engine::LogLevel::Error));
    EXPECT_TRUE(log_.Contains("rewardPlacements", engine::LogLevel::Error));
}

TEST_F(AdsServiceTest, InterstitialCooldownsRunFromStartShowAndReward) {
    config_->interTimeoutAfterOpenApp = 30.0;
    config_->interTimeoutAfterInter = 20.0;
    config_->interTimeoutAfterReward = 15.0;
    Build();
    EXPECT_FALSE(available_->IsInterstitialAvailable("main_screen")) << "too soon after start";
    EXPECT_TRUE(available_->IsRewardedAvailable("victory_screen")) << "rewarded has no start cooldown";
    // Build already used 1.0 s, so this brings the clock to 30.5 s, past the 30 s start cooldown.
    Run(29.5);
    EXPECT_TRUE(available_->IsInterstitialAvailable("main_screen"));

    engine::Task<bool> inter = display_->ShowInterstitialAsync("main_screen");
    ASSERT_TRUE(Await(inter));
    // Half a second is enough for the next ad to load (0.2 s), so the refusal below comes from the
    // 20 s cooldown and not from an empty slot. The 20.0 s after it make 20.5 s since the show
    // ended.
    Run(0.5);
    EXPECT_FALSE(available_->IsInterstitialAvailable("main_screen"));
    Run(20.0);
    EXPECT_TRUE(available_->IsInterstitialAvailable("main_screen"));

    engine::Task<bool> rewarded = display_->ShowRewardedAsync("victory_screen");
    ASSERT_TRUE(Await(rewarded));
    // The interstitial cooldown had already run out before this reward, so what blocks now is the
    // 15 s reward cooldown, over after 15.5 s.
    Run(0.5);
    EXPECT_FALSE(available_->IsInterstitialAvailable("main_screen")) << "a reward holds interstitials back";
    Run(15.0);
    EXPECT_TRUE(available_->IsInterstitialAvailable("main_screen"));
}

TEST_F(AdsServiceTest, AnInterstitialIsCountedReportedAndMilestonesFollowTheSteps) {
    config_->interPerformSteps = {1, 3};
    Build();
    for (int i = 0; i < 3; ++i) {
        engine::Task<bool> show = display_->ShowInterstitialAsync("main_screen");
        EXPECT_TRUE(Await(show));
        Run(0.5);  // the next one loads
    }
    EXPECT_EQ(counters_.InterstitialCounter(), 3);
    // Steps 1 and 3 give a milestone for the first and third show and none for the second. The
    // milestone is recorded between the start and the show event of the same ad.
    EXPECT_EQ(sink_->Names(), (std::vector<std::string>{"ad_interstitial_start", "ad_performed_inter_1",
                                                        "ad_interstitial_show", "ad_interstitial_start",
                                                        "ad_interstitial_show", "ad_interstitial_start",
                                                        "ad_performed_inter_3", "ad_interstitial_show"}));
    // These indexes go into the unfiltered list, which also holds impression events, unlike
    // Names().
    EXPECT_FALSE(sink_->events[1].hasParameters) << "milestones carry no dictionary";
    EXPECT_EQ(sink_->events[0].parameters, (AdsParameters{{"placement", "main_screen"}}));
}

TEST_F(AdsServiceTest, TwoInterstitialCallsDuringOneShowBothCompleteAndCountOnce) {
    Build();
    engine::Task<bool> first = display_->ShowInterstitialAsync("main_screen");
    // No frame runs between the two calls, so this one arrives while the first show is still
    // going. It shares that show's outcome: one start event, one show event and a count of 1.
    engine::Task<bool> second = display_->ShowInterstitialAsync("main_screen");
    EXPECT_TRUE(Await(first));
    EXPECT_TRUE(Await(second));
    EXPECT_EQ(counters_.InterstitialCounter(), 1);
    EXPECT_EQ(sink_->Names(), (std::vector<std::string>{"ad_interstitial_start", "ad_interstitial_show"}));
}

TEST_F(AdsServiceTest, AFailedInterstitialReportsTheReasonAndAddsTheFailDelay) {
    config_->interTimeoutAfterInter = 5.0;
    Build();
    sdk_->Settings().failureMode = "show_error";
    engine::Task<bool> show = display_->ShowInterstitialAsync("main_screen");
    EXPECT_FALSE(Await(show));
    // A failed interstitial records no start event, whereas a failed rewarded ad records start and
    // then fail.
    EXPECT_EQ(sink_->Names(), std::vector<std::string>{"ad_interstitial_fail"});
    EXPECT_EQ(sink_->events[0].parameters,
              (AdsParameters{{"placement", "main_screen"}, {"fail_reason", "SHOW_FAILED"}}));
    sdk_->Settings().failureMode = "none";
    // A fresh ad is requested so that the delay is what keeps the interstitial unavailable. The
    // two delays add up to 15 s: 14.5 s is still inside, 15.5 s is past it.
    display_->LoadInterstitial();
    Run(14.5);
    EXPECT_FALSE(available_->IsInterstitialAvailable("main_screen")) << "5 s cooldown plus the 10 s penalty";
    Run(1.0);
    EXPECT_TRUE(available_->IsInterstitialAvailable("main_screen"));
}

TEST_F(AdsServiceTest, RewardedOutcomesIncludingARewardAfterTheClose) {
    struct Case {
        const char* name;
        bool closeEarly;
        // Seconds from the close to the reward; the cases without a late reward use -1. A reward
        // at 0.5 s is accepted and one at 1.5 s is not, so the grace period ends somewhere
        // between.
        double rewardAfterClose;
        bool result;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"watched to the end", false, -1.0, true, {"ad_rewarded_start", "ad_rewarded_show"}},
        {"closed early", true, -1.0, false, {"ad_rewarded_start", "ad_rewarded_cancel"}},
        {"reward 0.5 s after the close", false, 0.5, true, {"ad_rewarded_start", "ad_rewarded_show"}},
        {"reward 1.5 s after the close", false, 1.5, false, {"ad_rewarded_start", "ad_rewarded_cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdkSettings_.closeEarly = c.closeEarly;
        sdkSettings_.rewardAfterCloseSeconds = c.rewardAfterClose;
        // The fixture is reused from case to case. Recorded events are cleared, and the stored
        // count goes back to 0 because counters_ and its prefs outlive the loop; otherwise a later
        // case would start from an earlier reward.
        sink_->events.clear();
        prefs_.SetInt("rewarded_perform_count", 0);
        display_.reset();
        impressions_.reset();
        Build();
        engine::Task<bool> show = display_->ShowRewardedAsync("victory_screen");
        EXPECT_EQ(Await(show), c.result);
        Run(2.0);  // a reward arriving past the grace period reaches no handler
        EXPECT_EQ(sink_->Names(), c.events);
        EXPECT_EQ(counters_.RewardedCounter(), c.result ? 1 : 0);
    }
}

TEST_F(AdsServiceTest, ARewardedFailureBlocksRewardedForExactlyTenSeconds) {
    Build();
    sdk_->Settings().failureMode = "show_error";
    engine::Task<bool> show = display_->ShowRewardedAsync("victory_screen");
    EXPECT_FALSE(Await(show));
    EXPECT_EQ(sink_->Names(), (std::vector<std::string>{"ad_rewarded_start", "ad_rewarded_fail"}));
    const double failedAt = scheduler_.Now();
    sdk_->Settings().failureMode = "none";
    display_->LoadRewarded();
    // Both runs are measured from failedAt, so their lengths do not add up: the first stops 9.9 s
    // after it, the second at 10.0 s, two frames later. The block is therefore over at ten
    // seconds, not after them.
    Run(9.9 - (scheduler_.Now() - failedAt));
    EXPECT_FALSE(available_->IsRewardedAvailable("victory_screen"));
    Run(10.0 - (scheduler_.Now() - failedAt));
    EXPECT_TRUE(available_->IsRewardedAvailable("victory_screen"));
}

TEST_F(AdsServiceTest, ShowingWithNothingLoadedIsFalseAtOnceWithoutEvents) {
    sdkSettings_.fillRate = 0.0;
    Build();
    engine::Task<bool> inter = display_->ShowInterstitialAsync("main_screen");
    engine::Task<bool> rewarded = display_->ShowRewardedAsync("victory_screen");
    // With a fill rate of 0 there is no ad to show. No frame has run since the calls, so the tasks
    // must have been completed inside them, and Result can be read without Await.
    ASSERT_TRUE(inter.IsDone() && rewarded.IsDone());
    EXPECT_FALSE(inter.Result());
    EXPECT_FALSE(rewarded.Result());
    EXPECT_TRUE(sink_->Names().empty());
}

TEST_F(AdsServiceTest, ConsentReachesTheSdkBeforeItsInitialisationAndOnEveryChange) {
    // Stopping short of RunSDK leaves room to record the consent answer first. That answer is
    // passed on at once and applied again during initialisation, which makes the first two
    // recorded calls.
    Build(false);
    display_->ShareData(false);
    display_->RunSDK();
    Run(1.0);
    display_->ShareData(true);
    const auto& calls = sdk_->ConsentCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_FALSE(calls[0].granted);
    EXPECT_FALSE(calls[0].sdkInitialized) << "revoked before the SDK started";
    EXPECT_FALSE(calls[1].granted);
    EXPECT_TRUE(calls[1].sdkInitialized) << "applied again at initialisation";
    EXPECT_TRUE(calls[2].granted);
    EXPECT_TRUE(permissions_.IsConsentReceive);
}

TEST_F(AdsServiceTest, ConnectivityComingBackRestartsTheSdkOnlyOnceRunnable) {
    Build(false);
    // The fake raises the event even though the flag was already true, so the service sees a
    // connection coming back before RunSDK was called.
    connectivity_.Set(true);
    Run(1.0);
    EXPECT_FALSE(sdk_->IsSdkInitialized()) << "the game has not let the SDK start";
    display_->RunSDK();
    Run(1.0);
    ASSERT_TRUE(display_->IsInitialized());
    EXPECT_TRUE(adapter_->IsInterstitialReady());
}

TEST_F(AdsServiceTest, ABannerAskedForBeforeItLoadedShowsOnArrivalUnlessHiddenMeanwhile) {
    Build();
    display_->ShowBanner();
    // No frame has run since the request. The 0.5 s below cover the 0.2 s load, after which the
    // pending request is carried out and counted.
    EXPECT_FALSE(sdk_->BannerVisible());
    Run(0.5);
    EXPECT_TRUE(sdk_->BannerVisible());
    EXPECT_EQ(counters_.BannerCounter(), 1);

    display_.reset();
    impressions_.reset();
    Build();
    display_->ShowBanner();
    // Hiding withdraws the pending request, so the banner that arrives during the next 0.5 s stays
    // hidden.
    display_->HideBanner();
    Run(0.5);
    EXPECT_FALSE(sdk_->BannerVisible());
}

TEST_F(AdsServiceTest, ImpressionsReachAnalyticsAsCompactJsonInTheFixedOrder) {
    Build();
    engine::Task<bool> show = display_->ShowInterstitialAsync("main_screen");
    ASSERT_TRUE(Await(show));
    const Tracked* impression = nullptr;
    // Keeps the last impression found. The pointer goes into the sink's vector, so nothing may be
    // tracked while it is in use.
    for (const Tracked& t : sink_->events) {
        impression = t.name == "ad_impression_show_mopub" ? &t : impression;
    }
    ASSERT_NE(impression, nullptr);
    ASSERT_EQ(impression->parameters.size(), 1u);
    EXPECT_EQ(impression->parameters[0].first, "mopub_json");
    const std::string& json = impression->parameters[0].second;
    // rfind with position 0 tests for a prefix, so this also fixes id as the first field.
    EXPECT_EQ(json.rfind("{\"id\":\"", 0), 0u) << json;
    EXPECT_LT(json.find("\"adgroup_priority\":1,"), json.find("\"adunit_id\":\"inter-unit\""));
    EXPECT_NE(json.find("\"publisher_revenue\":0.002}"), std::string::npos) << json;

    // Fields left unset are still written, as 0, and a quote in a string is escaped: the unit u"1
    // appears as u\"1.
    sdk::mediation::ImpressionData bare;
    bare.adUnitId = "u\"1";
    const std::string zero = ImpressionJson(bare);
    EXPECT_NE(zero.find("\"adgroup_priority\":0,"), std::string::npos);
    EXPECT_NE(zero.find("\"adunit_id\":\"u\\\"1\""), std::string::npos);
    EXPECT_NE(zero.find("\"publisher_revenue\":0}"), std::string::npos) << zero;
}

TEST_F(AdsServiceTest, TheTabletRuleAndTheKeyStorage) {
    // The rule goes by the screen diagonal in inches: 1536 by 2048 is 2560 pixels, and 2560 / 264
    // is about 9.7. A density of 0 gives no usable size and counts as not a tablet.
    EXPECT_FALSE(IsTablet(1080, 1920, 0.0f));
    EXPECT_FALSE(IsTablet(1080, 1920, 420.0f));  // 5.2 inches
    EXPECT_TRUE(IsTablet(1536, 2048, 264.0f));   // 9.7 inches
    MoPubAdsKeyStorage storage(prefs_);
    EXPECT_EQ(storage.GetInterId(), "") << "no unit is built in";
    MoPubAdsSettings units;
    units.interUnit = "i";
    units.rewardUnit = "r";
    units.bannerUnitTablet = "t";
    storage.SetSettingsKeys(units);
    EXPECT_EQ(prefs_.GetString("INTER_UNITS"), "i");
    EXPECT_EQ(prefs_.GetString("REWARDED_UNITS"), "r");
    EXPECT_EQ(prefs_.GetString("BANNER_TABLET_UNITS"), "t");
}

}  // namespace
