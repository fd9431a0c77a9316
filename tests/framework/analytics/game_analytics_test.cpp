// The game's events: once-per-install events over restarts and clock moves, the wallet and settings
// events, and the tracked wallet model.

#include "analytics_fixture.h"

#include <fw/settings/settings_data.h>

#include <gmock/gmock.h>

namespace {

using namespace fw::analytics;
using analytics_test::AnalyticsFixture;
using analytics_test::kHour;
using analytics_test::kStart;
using ::testing::HasSubstr;

class GameAnalyticsTest : public AnalyticsFixture {
  protected:
    // Both helpers look their object up on every call, so a test that restarts does not go on
    // using a reference from before the restart.
    AnalyticsData& Record() { return Get<fw::data::DataContainer>().GetData<AnalyticsData>(); }
    GameAnalytics& Game() { return Get<GameAnalytics>(); }
};

// The delay is bracketed from both sides: nothing after 2.9 seconds, one event after 3.1.
TEST_F(GameAnalyticsTest, InstallGoesOutThreeSecondsAfterTheFirstStartAndNeverAgain) {
    Start();
    RunFor(2.9);
    EXPECT_EQ(ReportedCount("bi_install"), 0u);
    RunFor(0.2);
    ASSERT_EQ(ReportedCount("bi_install"), 1u);
    const std::string& parameters = Reporter().Reports().back().parameters;
    EXPECT_THAT(parameters, HasSubstr("appsflyer_device_id=" + Get<AppsFlyerAnalyticsNetwork>().DeviceId()));
    // An empty id would make the substring check above pass without proving anything, so it is
    // ruled out here.
    EXPECT_FALSE(Get<AppsFlyerAnalyticsNetwork>().DeviceId().empty());
    EXPECT_THAT(parameters, HasSubstr(";event_timestamp="));
    EXPECT_THAT(parameters, HasSubstr("sublevel_number=1"));
    // The flag is on disk before the event left, without waiting for a save of the registry.
    EXPECT_THAT(folder.Read("AnalyticsData"), HasSubstr(R"("isInstallTracked": true)"));

    // The reports are counted anew after a restart, so 0 means that this start sent nothing. The
    // direct call below must be stopped by the saved flag as well, not just by the timer that
    // normally triggers it.
    Restart();
    RunFor(4.0);
    EXPECT_EQ(ReportedCount("bi_install"), 0u);
    Game().OnTrackInstall();
    EXPECT_EQ(ReportedCount("bi_install"), 0u);
}

TEST_F(GameAnalyticsTest, AStartEndedBeforeTheDelayLeavesInstallToTheNextStart) {
    Start();
    RunFor(1.0);
    // The first start ends after 1 second, before the flag was set, so the second start must wait
    // its own full delay and send the event.
    Restart();
    RunFor(3.1);
    EXPECT_EQ(ReportedCount("bi_install"), 1u);
}

TEST_F(GameAnalyticsTest, InstallTimeIsTheFirstStartsClock) {
    Start();
    clock.now = kStart + 50 * kHour;
    Restart();
    // The second start comes 50 hours later and must leave the recorded time alone; day-one
    // retention is measured from it.
    EXPECT_EQ(Record().InstallTime(), kStart);
}

// How long after the install the second start happens, and how many retention events that start
// should send.
struct RetentionCase {
    std::int64_t hoursAfterInstall;
    std::size_t sent;
};

class DayOneRetentionTest : public GameAnalyticsTest, public ::testing::WithParamInterface<RetentionCase> {};

TEST_P(DayOneRetentionTest, GoesOnceAtTheFirstStartADayOrMoreAfterInstall) {
    Start();
    RunFor(3.1);
    EXPECT_EQ(ReportedCount("day_1_retention"), 0u);
    // The clock moves before the restart because the age of the install is judged in the new
    // start. The limit is inclusive: 23 hours send nothing, 24 hours send one event.
    clock.now = kStart + GetParam().hoursAfterInstall * kHour;
    Restart();
    RunFor(3.1);
    EXPECT_EQ(ReportedCount("day_1_retention"), GetParam().sent);
    // A third start at the same clock time sends nothing in any case: at 23 hours it is still too
    // early, and from 24 hours on the saved flag prevents a repeat.
    Restart();
    RunFor(3.1);
    EXPECT_EQ(ReportedCount("day_1_retention"), 0u);
    EXPECT_EQ(Record().IsDayOneRetentionTracked(), GetParam().sent == 1);
}

INSTANTIATE_TEST_SUITE_P(Starts, DayOneRetentionTest,
                         ::testing::Values(RetentionCase{23, 0}, RetentionCase{24, 1},
                                           RetentionCase{24 * 7, 1}),
                         [](const auto& info) { return std::to_string(info.param.hoursAfterInstall) + "h"; });

TEST_F(GameAnalyticsTest, OncePerInstallEventsWaitForConsentAndGoWhenItIsGiven) {
    clock.now = kStart;
    Start(/*consent=*/false);
    // The install time was recorded at the start even without consent, so 25 hours later retention
    // is due as well as the install event.
    clock.now = kStart + 25 * kHour;
    RunFor(3.1);
    // The flags must stay unset while nothing can be sent; setting them now would lose both events
    // for good.
    EXPECT_FALSE(Record().IsInstallTracked());
    EXPECT_FALSE(Record().IsDayOneRetentionTracked());
    EXPECT_EQ(Reporter().ReportCount(), 0u);

    // The delay has already run out, so both events leave inside this call. Withdrawing consent
    // and giving it again below must not send the install event a second time.
    Consent().Set(true);
    EXPECT_EQ(ReportedCount("bi_install"), 1u);
    EXPECT_EQ(ReportedCount("day_1_retention"), 1u);
    Consent().Set(false);
    Consent().Set(true);
    EXPECT_EQ(ReportedCount("bi_install"), 1u);
}

// Attribution whose answer stays pending until the test completes the source, which makes the
// order of events controllable.
class FakeAttribution final : public IInstallAttribution {
  public:
    engine::Task<std::string> GetAttributionDetails() override { co_return co_await source.GetTask(); }
    engine::TaskCompletionSource<std::string> source;
};

TEST_F(GameAnalyticsTest, AttributionEventWaitsForTheDetailsWithoutHoldingUpRetention) {
    FakeAttribution attribution;
    // The container is built afresh because the attribution has to be bound before Build, and
    // Build creates the objects that use it.
    container.reset();
    container.emplace();
    // Same start as the fixture's, with the attribution bound.
    auto& c = *container;
    player_data_test::BindSaveSystem(c, folder);
    fw::settings::RegisterSettingsData(c);
    c.Install<fw::profile::UserProfileInstaller>();
    c.Install<fw::levels::LevelSystemInstaller>();
    // The settings are copied at this point, so changes made to the fixture's settings afterwards
    // would have no effect.
    c.Bind<AnalyticsSettings>().FromInstance(std::make_shared<AnalyticsSettings>(settings));
    c.Bind<IUtcClock>().FromInstance(clock);
    c.Bind<IAnalyticsConsent>().FromInstance(consentState);
    c.Bind<IInstallAttribution>().FromInstance(attribution);
    c.Install<AnalyticsInstaller>();
    consentState.Set(true);
    c.Build();

    RunFor(3.1);
    // The install event is sent while the details are still pending; only the event that carries
    // them waits.
    EXPECT_EQ(ReportedCount("bi_install"), 1u);
    EXPECT_EQ(ReportedCount("bi_install_aso"), 0u);
    attribution.source.SetResult(R"({"campaign":"c1"})");
    // A few frames let the waiting coroutine continue and send its event.
    RunFor(0.1);
    ASSERT_EQ(ReportedCount("bi_install_aso"), 1u);
    EXPECT_THAT(Reporter().Reports().back().parameters, HasSubstr(R"(store_ad_json={"campaign":"c1"})"));
    EXPECT_TRUE(Record().IsInstallAsoTracked());
}

TEST_F(GameAnalyticsTest, TrackedWalletChangesReportTheSignedAmountAndRaiseOnlyTheirOwnEvent) {
    Start();
    auto& tracked = Get<TrackedUserProfileModel>();
    int baseEvents = 0;
    int trackedEvents = 0;
    // The tracked model has a signal of the same name that hides the base one, so the base signal
    // needs the qualified call.
    auto baseConnection = tracked.BaseUserProfileModel::OnWalletUpdated().Connect([&] { ++baseEvents; });
    auto trackedConnection = tracked.OnWalletUpdated().Connect([&] { ++trackedEvents; });

    tracked.TryUpdateWallet("coins", 50, CurrencySources::LEVEL_PASSED);
    EXPECT_EQ(Reporter().Reports().back().name, "game_increase_currency");
    EXPECT_THAT(Reporter().Reports().back().parameters,
                HasSubstr("currency_plus=50;item_type=level_passed;currency_type=coins;event_timestamp="));
    // The common coins parameter already shows the new balance, so the wallet is changed before
    // the event is tracked.
    EXPECT_THAT(Reporter().Reports().back().parameters, HasSubstr("coins=50;"));
    EXPECT_EQ(baseEvents, 1);
    EXPECT_EQ(trackedEvents, 1);

    // The amount keeps its sign, giving currency_minus=-30 and a balance of 20.
    tracked.TryUpdateWallet("coins", -30, CurrencySources::META_UPGRADE);
    EXPECT_EQ(Reporter().Reports().back().name, "game_decrease_currency");
    EXPECT_THAT(Reporter().Reports().back().parameters, HasSubstr("currency_minus=-30;"));
    // A change of zero counts as a decrease. It is accepted, not refused, and raises the tracked
    // event, which is the third one counted below.
    tracked.TryUpdateWallet("coins", 0, CurrencySources::BOOSTER);
    EXPECT_EQ(Reporter().Reports().back().name, "game_decrease_currency");

    // Refused: nothing reported, no event.
    const auto reports = Reporter().ReportCount();
    // Taking 1000 from a balance of 20 is refused as a whole, so the count stays at 3: for +50,
    // -30 and 0.
    tracked.TryUpdateWallet("coins", -1000, CurrencySources::META_UPGRADE);
    EXPECT_EQ(Reporter().ReportCount(), reports);
    EXPECT_EQ(trackedEvents, 3);

    // A spend through the base model: the base event only.
    Get<fw::profile::BaseUserProfileModel>().TryUpdateWallet("coins", -5.0);
    EXPECT_EQ(Reporter().ReportCount(), reports);
    EXPECT_EQ(trackedEvents, 3);
}

TEST_F(GameAnalyticsTest, SettingsEventCarriesTheThreeSwitchesInOrder) {
    Start();
    auto& data = Get<fw::data::DataContainer>().GetData<fw::settings::SettingsData>();
    // Only the middle switch differs from the others, so a swapped order would show in the result.
    data.SetMusicEnabled(false);
    Game().OnTrackGameSettings();
    EXPECT_EQ(Reporter().Reports().back().name, "game_settings_saved");
    EXPECT_THAT(Reporter().Reports().back().parameters,
                ::testing::StartsWith("sound=true;music=false;haptic=true;"));
}

TEST_F(GameAnalyticsTest, LevelCallsSendTheirNames) {
    Start();
    GameAnalytics& g = Game();
    g.StartLevel();
    g.RestartLevel();
    g.ReviveLevel();
    g.CompleteLevel();
    g.FailLevel();
    g.SubLevelStart();
    g.SubLevelComplete();
    g.SubLevelFail();
    // The whole list is compared, so an extra event, a missing one or a different order fails. No
    // time is run after Start, which keeps the delayed install event out of it.
    EXPECT_EQ(Reported(),
              (std::vector<std::string>{"game_start_level", "game_restart_level", "game_revive_level",
                                        "game_complete_level", "game_fail_level", "game_start_sublevel",
                                        "game_complete_sublevel", "game_fail_sublevel"}));
}

}  // namespace
