// The sink and its five networks over the SDK stand-ins: common parameters, failure isolation, waiting
// networks and their buffers, readiness from another thread, and consent.

#include "analytics_fixture.h"

#include <fw/analytics/event_buffer.h>
#include <fw/levels/level_progress.h>

#include <gmock/gmock.h>

#include <string>

namespace {

using namespace fw::analytics;
using analytics_test::AnalyticsFixture;
using ::testing::HasSubstr;

class AnalyticsServiceTest : public AnalyticsFixture {};

// The expected strings fix the exact layout: an event's own entries first, then the five common
// ones in a set order. A new common parameter, or a changed order, breaks the comparisons here and
// the counts in the boolean test below.
TEST_F(AnalyticsServiceTest, EveryEventCarriesTheFiveCommonParametersInOrderAfterItsOwn) {
    Start();
    Get<fw::profile::BaseUserProfileModel>().AddItem("coins", 7.5);
    auto& progress = Get<fw::levels::ILevelProgressSaveable>();
    // The saved number is reported one higher: 4 saved here appears as level_number=5 in the
    // event.
    progress.SaveLevelNumber(4);
    progress.SaveLevelId("cave_2");
    clock.now = analytics_test::kStart + 42;

    Sink().Track("custom", EventParameters{{"size", std::int32_t{3}}});

    // Start alone runs no frames, so no delayed event of the game has reached the reporter and the
    // tracked one is the only report.
    ASSERT_EQ(Reporter().Reports().size(), 1u);
    EXPECT_EQ(
        Reporter().Reports().back().parameters,
        "size=3;event_timestamp=1800000000042;coins=7.5;level_number=5;level_id=cave_2;sublevel_number=1");
    // Without a table of its own an event still has the common ones.
    Sink().Track("bare");
    EXPECT_EQ(Reporter().Reports().back().parameters,
              "event_timestamp=1800000000042;coins=7.5;level_number=5;level_id=cave_2;sublevel_number=1");
}

TEST_F(AnalyticsServiceTest, TheCallersTableIsNeitherChangedNorKeptByABufferingNetwork) {
    // A social SDK that never becomes ready keeps its events in the buffer, where the test can
    // look at the stored tables.
    settings.social.neverReady = true;
    Start();
    EventParameters table{{"score", std::int32_t{1}}};
    Sink().Track("first", table);
    // The size is still 1 after Track, so the common parameters were added to a copy and not to
    // the caller's table.
    EXPECT_EQ(table.Size(), 1u);
    // The same table is reused with a new value. If the buffer held a reference, the first event
    // would now read 2 as well; it has to keep the 1 it was tracked with.
    table.Set("score", std::int32_t{2});
    Sink().Track("second", table);

    const auto& buffered = Get<FacebookAnalyticsNetwork>().Buffer().Buffer();
    ASSERT_EQ(buffered.size(), 2u);
    EXPECT_EQ(std::get<std::int32_t>(*buffered[0].Parameters.Find("score")), 1);
    EXPECT_EQ(std::get<std::int32_t>(*buffered[1].Parameters.Find("score")), 2);
}

// One way to make a network fail: the name it has in the log, and the change to the settings that
// causes the failure. The change is a plain function pointer, so the lambdas given for it cannot
// capture anything.
struct FailingInit {
    const char* network;
    void (*configure)(AnalyticsSettings&);
};

class FailingNetworkTest : public AnalyticsFixture, public ::testing::WithParamInterface<FailingInit> {};

TEST_P(FailingNetworkTest, IsLoggedByNameAndTheOthersStillGetEveryEvent) {
    // The settings have to be broken before Start, because the networks are initialised inside it.
    GetParam().configure(settings);
    Start();
    const std::string name = GetParam().network;
    EXPECT_TRUE(log.Contains("Initialization failed for network: " + name + " \n with exception ",
                             engine::LogLevel::Error));
    for (const char* other :
         {"AmplitudeAnalyticsNetwork", "AppMetricaAnalyticsNetwork", "AppsFlyerAnalyticsNetwork",
          "FacebookAnalyticsNetwork", "FirebaseAnalyticsNetwork"}) {
        // The failing network logs this line too, once, because the line is written before its
        // initialisation is attempted or regardless of how that ends.
        EXPECT_EQ(log.Count(std::string("Initialize Analytics Network: ") + other), 1u) << other;
        if (other != name) {
            EXPECT_FALSE(log.Contains("failed for network: " + std::string(other))) << other;
        }
    }
    // Both waiting networks must be past their buffers before the event is tracked, or the SDK
    // counts below would still be 0. Firebase needs its check to finish on another thread, and the
    // social SDK needs a little virtual time.
    ASSERT_TRUE(PumpUntilFirebaseReady());
    RunFor(0.1);
    Sink().Track("after_failure");
    EXPECT_EQ(ReportedCount("after_failure"), name == "AppMetricaAnalyticsNetwork" ? 0u : 1u);
    EXPECT_EQ(Firebase().Sdk().EventCount(), 1u);
    if (name != "FacebookAnalyticsNetwork") {
        EXPECT_EQ(Get<FacebookAnalyticsNetwork>().Sdk().EventCount(), 1u);
    }
    if (name != "AmplitudeAnalyticsNetwork") {
        // session_start, then the event
        EXPECT_EQ(CollectorQueue().Size(), 2u);
    }
}

// The index is part of the test name because one network is listed twice and gtest needs unique
// names: the cases end up as AmplitudeAnalyticsNetwork0, AppsFlyerAnalyticsNetwork1 and
// AmplitudeAnalyticsNetwork2.
INSTANTIATE_TEST_SUITE_P(
    OneOfFive, FailingNetworkTest,
    ::testing::Values(
        FailingInit{"AmplitudeAnalyticsNetwork", [](AnalyticsSettings& s) { s.collector.initThrows = true; }},
        FailingInit{"AppsFlyerAnalyticsNetwork",
                    [](AnalyticsSettings& s) { s.attribution.initThrows = true; }},
        FailingInit{"AmplitudeAnalyticsNetwork", [](AnalyticsSettings& s) { s.collector.apiKey.clear(); }}),
    [](const auto& info) { return std::string(info.param.network) + std::to_string(info.index); });

TEST_F(AnalyticsServiceTest, ANetworkThatThrowsOnTrackIsLoggedAndTheRestStillGetTheEvent) {
    // Here initialisation succeeds and the failure comes with each report, so this covers the
    // sink's handling of a throwing Track, which has its own log message.
    settings.reporter.failReports = true;
    Start();
    ASSERT_TRUE(PumpUntilFirebaseReady());
    RunFor(0.1);
    // The exception has to stop inside the sink: game code that tracks an event must not have to
    // catch anything.
    EXPECT_NO_THROW(Sink().Track("level_done"));
    EXPECT_TRUE(log.Contains("Tracking failed for network: AppMetricaAnalyticsNetwork \n with exception ",
                             engine::LogLevel::Error));
    EXPECT_EQ(CollectorQueue().Size(), 2u);  // session_start, level_done
    EXPECT_EQ(Get<FacebookAnalyticsNetwork>().Sdk().EventCount(), 1u);
    EXPECT_EQ(Firebase().Sdk().EventCount(), 1u);
}

TEST_F(AnalyticsServiceTest, PlatformReadinessReachesTheNetworkOnlyThroughTheMainThreadAndKeepsOrder) {
    Start();
    Sink().Track("before_1");
    Sink().Track("before_2");
    // The check completes on the SDK's worker at once; without a Pump nothing may act on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(Firebase().IsFirebaseInitialized());
    EXPECT_EQ(Firebase().Sdk().EventCount(), 0u);

    // Pumping the scheduler is what lets the finished check act on the main thread. Readiness then
    // sends the two waiting events before control returns here, so "after" can only come third.
    ASSERT_TRUE(PumpUntilFirebaseReady());
    Sink().Track("after");
    const auto& events = Firebase().Sdk().Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_THAT(events[0], HasSubstr("before_1"));
    EXPECT_THAT(events[1], HasSubstr("before_2"));
    EXPECT_THAT(events[2], HasSubstr("after"));
    // An empty buffer shows that the flush removed what it sent and that "after" went straight to
    // the SDK instead of being stored again.
    EXPECT_TRUE(Get<FirebaseAnalyticsNetwork>().Buffer().Buffer().empty());
}

TEST_F(AnalyticsServiceTest, BooleansReachEveryNetworkButThePlatformOne) {
    Start();
    ASSERT_TRUE(PumpUntilFirebaseReady());
    RunFor(0.1);
    Sink().Track("flags", EventParameters{{"music", true}});
    EXPECT_THAT(Reporter().Reports().back().parameters, HasSubstr("music=true"));
    // The newest entry of the queue is the event just tracked. The value must be a JSON boolean,
    // without quotes.
    EXPECT_THAT(CollectorQueue().At(CollectorQueue().Size() - 1), HasSubstr(R"("music":true)"));
    // The number in brackets is the count of parameters: the music flag and the five common ones
    // make 6. Firebase leaves the boolean out and gets 5, while the event itself is still sent.
    EXPECT_EQ(Get<FacebookAnalyticsNetwork>().Sdk().Events().back(), "flags(6)");
    EXPECT_EQ(Firebase().Sdk().Events().back(), "flags(5)");
}

TEST_F(AnalyticsServiceTest, FailedDependencyCheckIsLoggedAndTheBufferStaysBounded) {
    settings.platform.dependencyStatus = "UnavailableMissing";
    settings.bufferLimit = 3;
    Start();
    // The check finishes on another thread in real time, so virtual time cannot be used to wait
    // for it. The deadline keeps a missing message from hanging the test, and the expectation
    // after the loop turns a timeout into a failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!log.Contains("Could not resolve all Firebase dependencies: UnavailableMissing",
                         engine::LogLevel::Error) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        scheduler.Pump();
    }
    EXPECT_TRUE(log.Contains("Could not resolve all Firebase dependencies: UnavailableMissing",
                             engine::LogLevel::Error));
    for (int i = 0; i < 5; ++i) {
        Sink().Track("e" + std::to_string(i));
    }
    const EventBuffer& buffer = Get<FirebaseAnalyticsNetwork>().Buffer();
    // With a limit of 3, the five events e0 to e4 push out the oldest ones: e0 and e1 are dropped
    // and counted, and e2 becomes the front.
    ASSERT_EQ(buffer.Buffer().size(), 3u);
    EXPECT_EQ(buffer.Buffer().front().EventName, "e2");
    EXPECT_EQ(buffer.Dropped(), 2u);
    EXPECT_EQ(Firebase().Sdk().EventCount(), 0u);
}

TEST_F(AnalyticsServiceTest, ReadinessHandlerAddedAfterReadinessRunsAtOnceAndOnce) {
    Start();
    ASSERT_TRUE(PumpUntilFirebaseReady());
    int calls = 0;
    // The handler runs inside this call, since readiness has already been reached; no pump is
    // needed for it.
    auto connection = Firebase().OnInitialize([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    // Setting the same state again is no new readiness, so the handler must not run twice. A
    // second run would repeat whatever a network does when it becomes ready.
    Firebase().SetFirebaseInitialized(true);
    EXPECT_EQ(calls, 1);
}

TEST_F(AnalyticsServiceTest, SocialSdkReadyLateFlushesItsBufferInOrderOnVirtualTime) {
    settings.social.readyAfterSeconds = 2.0;
    Start();
    Sink().Track("a");
    Sink().Track("b");
    RunFor(1.0);
    EXPECT_EQ(Get<FacebookAnalyticsNetwork>().Sdk().EventCount(), 0u);
    // In total 2.5 virtual seconds have now passed, beyond the 2.0 the SDK needs. The first second
    // alone was too short, and nothing had been sent by then.
    RunFor(1.5);
    Sink().Track("c");
    const auto& events = Get<FacebookAnalyticsNetwork>().Sdk().Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_THAT(events[0], HasSubstr("a("));
    EXPECT_THAT(events[2], HasSubstr("c("));
    EXPECT_EQ(Get<FacebookAnalyticsNetwork>().Sdk().ActivationCount(), 1);
}

TEST_F(AnalyticsServiceTest, SocialSdkThatFailsItsInitIsLoggedAndKeepsBufferingUntilAnActivationWorks) {
    settings.social.initFails = true;
    Start();
    RunFor(0.1);
    EXPECT_TRUE(log.Contains("Failed initialize fb sdk", engine::LogLevel::Error));
    Sink().Track("waiting");
    // A failed initialisation does not discard the event; it stays in the buffer.
    EXPECT_EQ(Get<FacebookAnalyticsNetwork>().Buffer().Buffer().size(), 1u);
}

TEST_F(AnalyticsServiceTest, WithoutConsentNoSdkStartsAndNothingIsSentOrQueued) {
    Start(/*consent=*/false);
    ASSERT_TRUE(PumpUntilFirebaseReady());  // the dependency check sends nothing
    RunFor(0.5);
    Sink().Track("should_not_leave", EventParameters{{"x", std::int32_t{1}}});

    EXPECT_TRUE(log.Contains("Initialize AnalyticsService.", engine::LogLevel::Info));
    // The service itself is set up and logs so, but no network is initialised. The text has no
    // network name in it, so it would match the line of any of them.
    EXPECT_FALSE(log.Contains("Initialize Analytics Network:"));
    EXPECT_FALSE(Get<AmplitudeAnalyticsNetwork>().Client().IsInitialized());
    EXPECT_TRUE(CollectorQueue().Empty());
    EXPECT_FALSE(Get<AppsFlyerAnalyticsNetwork>().Sdk().IsStarted());
    EXPECT_EQ(Reporter().ReportCount(), 0u);
    EXPECT_EQ(Firebase().Sdk().EventCount(), 0u);
    // Without consent an event is dropped and not buffered, otherwise a flush after later consent
    // would send something tracked before it was given.
    EXPECT_TRUE(Get<FacebookAnalyticsNetwork>().Buffer().Buffer().empty());
    EXPECT_FALSE(Firebase().Sdk().IsCrashCollectionEnabled());
}

TEST_F(AnalyticsServiceTest, ConsentGivenLaterStartsTheNetworksAndWithdrawingDeletesWhatIsUnsent) {
    settings.social.neverReady = true;
    Start(/*consent=*/false);
    // Consent takes effect inside the call: no frame or pump runs between this line and the checks
    // below.
    Consent().Set(true);
    EXPECT_TRUE(Firebase().Sdk().IsCrashCollectionEnabled());
    EXPECT_EQ(log.Count("Initialize Analytics Network: AmplitudeAnalyticsNetwork"), 1u);
    Sink().Track("kept_a_moment");
    // The two entries are session_start, queued when the network started, and the event.
    EXPECT_EQ(CollectorQueue().Size(), 2u);
    EXPECT_EQ(Get<FacebookAnalyticsNetwork>().Buffer().Buffer().size(), 1u);
    // Nothing has pumped the scheduler, so Firebase cannot be ready yet and its event is still
    // waiting.
    EXPECT_EQ(Get<FirebaseAnalyticsNetwork>().Buffer().Buffer().size(), 1u);

    Consent().Set(false);
    EXPECT_TRUE(CollectorQueue().Empty());
    EXPECT_TRUE(Get<FacebookAnalyticsNetwork>().Buffer().Buffer().empty());
    EXPECT_TRUE(Get<FirebaseAnalyticsNetwork>().Buffer().Buffer().empty());
    EXPECT_FALSE(Firebase().Sdk().IsCrashCollectionEnabled());
    // The reporter already got events while consent was given, and those cannot be taken back. The
    // check therefore compares with this count and not with zero.
    const auto reports = Reporter().ReportCount();
    Sink().Track("after_withdrawal");
    EXPECT_EQ(Reporter().ReportCount(), reports);
    EXPECT_TRUE(CollectorQueue().Empty());

    // Given again: the networks are not initialised a second time.
    Consent().Set(true);
    EXPECT_EQ(log.Count("Initialize Analytics Network: AmplitudeAnalyticsNetwork"), 1u);
    Sink().Track("again");
    // One entry and not two: as initialisation is not repeated, no second session_start is queued
    // ahead of the event.
    EXPECT_EQ(CollectorQueue().Size(), 1u);
}

TEST_F(AnalyticsServiceTest, SinkHooksRunOnceTheSinkIsMadeAndAFailingOneStopsNoOther) {
    std::vector<IAnalyticsService*> seen;
    Start();  // the starter makes the sink at the project's start
    auto& hooks = Get<AnalyticsSinkHooks>();
    ASSERT_EQ(hooks.Sink(), &Sink());
    // The sink already exists, so the hook runs and throws inside Add. The exception is caught
    // there and logged with the hook's name and its text; if it escaped, the next line would not
    // be reached.
    hooks.Add("broken", [](IAnalyticsService&) { throw std::runtime_error("no model"); });
    hooks.Add("late", [&](IAnalyticsService& sink) { seen.push_back(&sink); });
    EXPECT_EQ(seen, (std::vector<IAnalyticsService*>{&Sink()})) << "added after the sink: run at once";
    EXPECT_TRUE(log.Contains("Analytics sink hook broken failed: no model"));
}

TEST(AnalyticsDebugLine, ListsEachEntryOrNothingForAnEmptyTable) {
    EXPECT_EQ(
        DebugLogLine("ev", EventParameters{{"a", std::int32_t{1}}, {"b", std::string("x")}, {"c", false}}),
        "DEBUG_ANALYTICS_LOG: ev : a : 1 ;b : x ;c : false ;");
    // For an empty table even the event's name is left out, and only the prefix remains.
    EXPECT_EQ(DebugLogLine("ev", EventParameters{}), "DEBUG_ANALYTICS_LOG: ");
}

TEST(AnalyticsSettingsAsset, RejectsPlainHttpOffLoopbackAndNamesTheMemberNotTheValue) {
    AnalyticsSettings s = analytics_test::FakeSettings();
    // Two members are made invalid, the endpoint and the key, and each must give exactly one
    // issue.
    s.collector.endpoint = "http://collector.example/events";
    s.collector.apiKey = "secret key with spaces";
    engine::json::AssetIssues issues;
    s.Validate(issues);
    ASSERT_EQ(issues.All().size(), 2u);
    // Issues may be printed or logged, so they must not repeat a key or an address.
    for (const std::string& issue : issues.All()) {
        EXPECT_THAT(issue, ::testing::Not(HasSubstr("secret")));
        EXPECT_THAT(issue, ::testing::Not(HasSubstr("collector.example")));
    }
    // The unchanged settings give no issue, which ties the two above to the two edits.
    engine::json::AssetIssues fine;
    analytics_test::FakeSettings().Validate(fine);
    EXPECT_TRUE(fine.Empty());
}

}  // namespace
