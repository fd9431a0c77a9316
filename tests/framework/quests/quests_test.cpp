// Daily quests and achievements over a real save registry and wallet.
#include "../profile/save_folder.h"

#include <fw/profile/user_profile_model.h>
#include <fw/quests/quests.h>

#include <engine/json/asset_reader.h>
#include <engine/log.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace fw::quests {
namespace {

// Drives the quest services with hand-raised frames and a settable clock, then checks the saved
// records, the wallet and what the fakes received. The fixture registers the saved records, builds
// the container and fills two configurations, which some tests alter in place because the services
// read them live. The first frame after Initialize draws the daily set, so tests of daily progress
// raise one before reading it. Progress then arrives through the counters, called directly or by
// EventsLogger, and the claim commands turn it into currency.
class FakeWindow final : public IDailyQuestWindow {
  public:
    // Nothing sets the flag back, so once ShowWithData has run the window counts as open for the
    // rest of the test.
    bool IsOpened() const override { return opened; }
    void ShowWithData(const DailyQuestWindowData& d) override {
        opened = true;
        shown = d;
    }
    // Only redraws are counted, not the first showing, so a test can tell a refresh of an open
    // window from its opening.
    void UpdateWindowData(const DailyQuestWindowData& d) override {
        shown = d;
        ++updates;
    }
    engine::Sink<> RefreshQuests() override { return refresh; }
    bool opened = false;
    int updates = 0;
    DailyQuestWindowData shown;
    engine::Signal<> refresh;
};

class Notifications final : public IQuestNotifications {
  public:
    void Show(const TaskData& task, std::int32_t stage, NotificationType type) override {
        shown.push_back({task.Id, stage, type});
    }
    struct Shown {
        std::int32_t id;
        std::int32_t stage;
        NotificationType type;
    };
    std::vector<Shown> shown;
};

// Time stands still until a test changes now, so the exact second at which a period ends can be
// hit without waiting.
class Clock final : public IQuestClock {
  public:
    std::int64_t NowUnixSeconds() const override { return now; }
    std::int64_t now = 2'200'000'000;  // past 2038: the refresh time must not wrap
};

// Target n and coin amount n together form stage n: {5, 10} with {7, 9} pays 7 at 5 and 9 more at
// 10. Callers therefore pass two lists of equal length.
TaskData Task(std::int32_t id, EventType type, std::vector<std::int32_t> targets, std::vector<std::int32_t> coins,
              bool rewrite = false) {
    TaskData task;
    task.Id = id;
    task.MetaData.Name = "Task " + std::to_string(id);
    // The placeholder is filled with the target when the window data is made: target 5 reads
    // "Reach 5".
    task.MetaData.Description = "Reach {0}";
    task.TriggerData.EventType = type;
    task.TriggerData.Rewrite = rewrite;
    for (std::int32_t target : targets) {
        task.ConditionData.push_back({target});
    }
    for (std::int32_t amount : coins) {
        task.RewardData.push_back({"coins", amount});
    }
    return task;
}

class QuestsTest : public ::testing::Test {
  protected:
    QuestsTest() {
        // This comes first because the DataContainer resolved below is bound by it.
        player_data_test::BindSaveSystem(container, folder);
        container.Install<profile::UserProfileInstaller>();
        auto& data = container.Resolve<data::DataContainer>();
        data.RegisterSaveable<DailyQuestData>();
        data.RegisterSaveable<AchievementsData>();
        container.Bind<GoldCurrencyMapper>().AsSingle();
        container.Bind<KeysCurrencyMapper>().AsSingle();
        container.Build();

        CategoryData category;
        // As many places as tasks, so the draw must take all three whatever the random numbers
        // are, and tests can rely on ids 1, 2 and 3.
        category.Size = 3;
        for (std::int32_t id : {1, 2, 3}) {
            category.Items.push_back({1, Task(id, EventType::TestType, {5}, {10})});
        }
        daily.Categories = {category};
        daily.RefreshInterval = 3600;
        // The order matters: the saved ExtraRewardStep is an index into this list, so step 0 pays
        // coins and step 1 pays keys.
        daily.ExtraReward = {{"coins", 100}, {"keys", 2}};
        // 50 and 51 share an event type to show which of them an event moves, 50 has two stages,
        // and 52 listens for the completion of another achievement.
        achievements.TasksData = {Task(50, EventType::TestType, {5, 10}, {7, 9}),
                                  Task(51, EventType::TestType, {3}, {1}),
                                  Task(52, EventType::CompleteAchievement, {1}, {4})};
    }

    data::DataContainer& Data() { return container.Resolve<data::DataContainer>(); }
    profile::BaseUserProfileModel& Profile() { return container.Resolve<profile::BaseUserProfileModel>(); }
    double Coins() { return Profile().GetCurrencyCount("coins"); }

    // Declared before the container, so it is destroyed after it and the save folder outlives
    // whatever the container holds.
    player_data_test::SaveFolder folder;
    engine::di::Container container;
    DailyQuestsConfig daily;
    AchievementsConfig achievements;
    FakeWindow window;
    Notifications notifications;
    Clock clock;
    engine::Signal<> frames;
};

TEST_F(QuestsTest, TheFirstFrameDrawsAFullSetAndAPeriodLaterANewOne) {
    DailyQuestService service(daily, frames, window, Data(), clock, 3);
    service.Initialize();
    frames.Raise();
    const DailyQuestData& saved = Data().GetData<DailyQuestData>();
    EXPECT_EQ(saved.ActiveQuests.Count(), 3u) << "a category of three with three tasks gives all three";
    EXPECT_EQ(saved.RefreshTime, clock.now + 3600);
    frames.Raise();
    EXPECT_EQ(saved.ArchiveQuests.Count(), 0u) << "nothing happens before the period ends";

    // Called straight on the fake just to mark it open. It leaves updates at 0, so the single
    // update expected below comes from the refresh.
    window.ShowWithData({});
    // This lands exactly on RefreshTime, so the check also fixes that a refresh is due at that
    // second and not one later.
    clock.now += 3600;
    frames.Raise();
    EXPECT_EQ(saved.ArchiveQuests.Count(), 3u);
    EXPECT_EQ(window.updates, 1) << "an open window is redrawn with the new set";
    // Ten periods pass at once. The next time counts from now: adding 3600 to the old RefreshTime
    // would give a moment 8 periods in the past and cause a refresh on frame after frame.
    clock.now += 10 * 3600;
    frames.Raise();
    EXPECT_EQ(saved.RefreshTime, clock.now + 3600) << "one refresh after a long absence";
    service.Dispose();
}

TEST_F(QuestsTest, TheDrawFollowsTheWeightsAndNeverHangs) {
    // A fixed seed repeats the same 3000 draws on each run, so the tolerance below cannot fail by
    // chance.
    engine::Random random(11);
    DailyQuestsConfig weighted;
    CategoryData pair;
    pair.Size = 1;
    pair.Items = {{3, Task(1, EventType::TestType, {1}, {1})}, {1, Task(2, EventType::TestType, {1}, {1})}};
    weighted.Categories = {pair};
    DailyTaskDataProvider draw(weighted, random);
    int first = 0;
    for (int i = 0; i < 3000; ++i) {
        first += draw.GetTasks({}).ContainsKey(1) ? 1 : 0;
    }
    // The weights 3 and 1 taken plainly would give 0.75, which is 0.083 away from 2/3 and so
    // outside the tolerance of 0.04. The check tells the two rules apart.
    EXPECT_NEAR(first / 3000.0, 2.0 / 3.0, 0.04) << "r runs from 1 to W: the first item gets (3 - 1) / 3";

    CategoryData duplicates;
    duplicates.Size = 2;
    // The drawn set is keyed by task id, so the second 7 adds no entry and the size stays at 1 of
    // 2. The draw has to give up with an exception instead of looping.
    duplicates.Items = {{1, Task(7, EventType::TestType, {1}, {1})}, {1, Task(7, EventType::TestType, {1}, {1})}};
    DailyQuestsConfig bad;
    bad.Categories = {duplicates};
    DailyTaskDataProvider stuck(bad, random);
    EXPECT_THROW(stuck.GetTasks({}), std::runtime_error) << "two entries of one task cannot fill two places";
}

TEST_F(QuestsTest, ARefreshThatCannotDrawKeepsTheCurrentSet) {
    DailyQuestService service(daily, frames, window, Data(), clock, 3);
    service.Initialize();
    frames.Raise();
    DailyQuestData& saved = Data().GetData<DailyQuestData>();
    // Progress 4 is a mark: a newly drawn task would start at 0, so finding 4 later proves the set
    // was not replaced.
    saved.ActiveQuests.At(1).Progress = 4;
    daily.Categories[0].Size = 4;  // a configuration that can no longer fill the set
    clock.now = saved.RefreshTime;
    engine::LogCapture log;
    // Both frames fall in the same second. The first tries and fails, the second must not try,
    // hence one log line.
    frames.Raise();
    frames.Raise();
    EXPECT_EQ(log.Count("Daily quests not refreshed: Not enough tasks in the category"), 1u)
        << "tried again a minute later, not every frame";
    EXPECT_EQ(saved.ActiveQuests.At(1).Progress, 4) << "the period's progress is kept";
    daily.Categories[0].Size = 3;
    // With the size back at 3 and the retry delay over, the draw succeeds and the old set moves to
    // the archive with its progress of 4.
    clock.now += DailyQuestService::kRetrySeconds;
    frames.Raise();
    EXPECT_EQ(saved.ArchiveQuests.At(1).Progress, 4);
    service.Dispose();
}

TEST_F(QuestsTest, ProgressClaimsAndTheExtraRewardPayOncePerPeriod) {
    DailyQuestService service(daily, frames, window, Data(), clock, 3);
    service.Initialize();
    frames.Raise();
    DailyQuestsDataProvider provider(Data(), daily);
    DailyQuestProgressCounter counter(provider, notifications);
    CurrencyMappersContainer mappers(container.Resolve<GoldCurrencyMapper>(), container.Resolve<KeysCurrencyMapper>());
    CurrencyContentMapper content(mappers);
    ClaimDailyQuestRewardCommand claim(provider, content, daily);
    ClaimExtraRewardCommand extra(provider, content);

    const TaskData& task = daily.GetTaskById(1);
    claim.Execute(task);
    EXPECT_EQ(Coins(), 0) << "not reached yet";
    // The target is 5: 2 + 3 reaches it and notifies, and the further 1 makes 6 without a second
    // notification.
    counter.UpdateOnValue(task, 2);
    counter.UpdateOnValue(task, 3);
    counter.UpdateOnValue(task, 1);
    EXPECT_EQ(provider.TryGetDailyQuest(1)->Progress, 6) << "added, not capped";
    EXPECT_EQ(notifications.shown.size(), 1u) << "one notification when the target is crossed";
    claim.Execute(task);
    claim.Execute(task);
    EXPECT_EQ(Coins(), 10);

    // A copy, so the configuration keeps adding. The counter takes the mode from the task it is
    // given: 2 then 3 leaves 3, not 5.
    TaskData rewriting = daily.GetTaskById(2);
    rewriting.TriggerData.Rewrite = true;
    counter.UpdateOnValue(rewriting, 2);
    counter.UpdateOnValue(rewriting, 3);
    EXPECT_EQ(provider.TryGetDailyQuest(2)->Progress, 3);

    // The step advances with each refresh and wraps after the second reward, so the third period
    // pays coins again.
    const std::int32_t steps[] = {0, 1, 0};
    for (std::int32_t step : steps) {
        EXPECT_EQ(Data().GetData<DailyQuestData>().ExtraRewardStep, step);
        extra.Execute(daily.ExtraReward[static_cast<std::size_t>(step)]);
        // The repeat in the same period must pay nothing. Over three periods the totals are 100 +
        // 100 coins and 2 keys, beside the 10 coins from task 1.
        extra.Execute(daily.ExtraReward[static_cast<std::size_t>(step)]);
        EXPECT_TRUE(service.RefreshQuests());
    }
    EXPECT_EQ(Coins(), 10 + 100 + 100);
    EXPECT_EQ(Profile().GetCurrencyCount("keys"), 2);
    service.Dispose();
}

TEST_F(QuestsTest, TheWindowLeavesOutTasksTheConfigurationNoLongerHolds) {
    DailyQuestService service(daily, frames, window, Data(), clock, 3);
    service.Initialize();
    frames.Raise();
    // Task 3 leaves the configuration while the saved set still holds its id.
    daily.Categories[0].Items.pop_back();
    engine::LogCapture log;
    service.ShowWindow();
    service.ShowWindow();
    EXPECT_EQ(window.shown.QuestItems.size(), 2u);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u) << "named once";
    EXPECT_EQ(window.shown.QuestItems[0].Description, "Reach 5");
    service.Dispose();
}

TEST_F(QuestsTest, AchievementsCountClaimStagesAndCompletionIsAnEventToo) {
    AchievementDataProvider provider(Data());
    AchievementProgressCounter counter(provider, notifications);
    DailyQuestsDataProvider dailyProvider(Data(), daily);
    DailyQuestProgressCounter dailyCounter(dailyProvider, notifications);
    EventsLogger events(dailyCounter, counter, achievements, daily);
    CurrencyMappersContainer mappers(container.Resolve<GoldCurrencyMapper>(), container.Resolve<KeysCurrencyMapper>());
    CurrencyContentMapper content(mappers);
    ClaimAchievementRewardCommand claim(provider, content, events);

    // 50 and 51 both listen for this type, but only 50 gets a record. A record appears with the
    // first count, so null means never counted.
    events.LogEvent(EventType::TestType);
    ASSERT_NE(provider.TryGetAchievement(50), nullptr);
    EXPECT_EQ(provider.TryGetAchievement(50)->Value, 1);
    EXPECT_EQ(provider.TryGetAchievement(51), nullptr) << "LogEvent moves only the first of its type";
    claim.Execute(achievements.TasksData[0]);
    EXPECT_EQ(Coins(), 0) << "stage 0 is not reached";

    // Four more events bring the value to 5, the target of stage 0.
    for (int i = 0; i < 4; ++i) {
        events.LogEvent(EventType::TestType);
    }
    claim.Execute(achievements.TasksData[0]);
    EXPECT_EQ(Coins(), 7);
    EXPECT_EQ(provider.TryGetAchievement(50)->Stage, 1);
    events.LogEventWithValue(EventType::TestType, 10);
    // This claim pays the last stage and logs the completion through events, which moves 52 to 1.
    // The repeat must neither pay nor count again.
    claim.Execute(achievements.TasksData[0]);
    claim.Execute(achievements.TasksData[0]);
    EXPECT_EQ(Coins(), 7 + 9) << "the last stage pays once";
    EXPECT_EQ(provider.TryGetAchievement(52)->Value, 1) << "completing it is counted as an event";

    // A claim for a task without a record throws, while one for a counted but unreached stage
    // quietly pays nothing.
    EXPECT_THROW(claim.Execute(achievements.TasksData[1]), std::out_of_range) << "never counted";
    EXPECT_THROW(provider.AddAchievement(50, {}), std::invalid_argument);
}

TEST_F(QuestsTest, ParameterisedEventsCountOnlyWhereListedAndAnUncountedEventStillMovesDailyTasks) {
    // Parameter 4 stands in both lists, so both achievements must move, unlike LogEvent, which
    // stops at the first match.
    achievements.TasksData[0].TriggerData.Parameters = std::vector<std::int32_t>{3, 4};
    achievements.TasksData[1].TriggerData.Parameters = std::vector<std::int32_t>{4};
    AchievementDataProvider provider(Data());
    AchievementProgressCounter counter(provider, notifications);
    DailyQuestService service(daily, frames, window, Data(), clock, 3);
    service.Initialize();
    frames.Raise();
    DailyQuestsDataProvider dailyProvider(Data(), daily);
    DailyQuestProgressCounter dailyCounter(dailyProvider, notifications);
    EventsLogger events(dailyCounter, counter, achievements, daily);

    events.LogEventWithParameter(EventType::TestType, 4);
    EXPECT_EQ(provider.TryGetAchievement(50)->Value, 1);
    EXPECT_EQ(provider.TryGetAchievement(51)->Value, 1) << "every listed achievement counts";
    EXPECT_EQ(dailyProvider.TryGetDailyQuest(1)->Progress, 0) << "a task without a list never counts it";

    engine::LogCapture log;
    // No achievement uses this type, so the achievement side logs an error, and the daily side
    // must still be served afterwards.
    daily.Categories[0].Items[0].TaskData.TriggerData.EventType = EventType::TestType1;
    events.LogEvent(EventType::TestType1);
    EXPECT_TRUE(log.Contains("Not found achievement data from trigger : TestType1", engine::LogLevel::Error));
    EXPECT_EQ(dailyProvider.TryGetDailyQuest(1)->Progress, 1) << "the daily task still moves";
    service.Dispose();
}

TEST_F(QuestsTest, ConfigurationAssetsAreCheckedWhenRead) {
    // Four rules are broken at once: a zero interval, two places for one item, a zero weight and
    // an unknown currency. The error must name all four, so reading cannot stop at the first.
    const std::string text = R"({"RefreshInterval": 0, "Categories": [{"Size": 2, "Items": [
        {"Weight": 0, "TaskData": {"Id": 1, "ConditionData": [{"Value": 3}], "RewardData": [{"Type": "gems", "Amount": 1}]}}]}]})";
    try {
        engine::json::ReadAsset<DailyQuestsConfig>(text, "DailyQuestsConfig.json");
        // Reached only if nothing was thrown. Without it, an accepted asset would let the test
        // pass.
        FAIL() << "accepted";
    } catch (const engine::json::AssetError& error) {
        const std::string message = error.what();
        for (const char* member : {"RefreshInterval", "Categories[0].Size", "Items[0].Weight", "RewardData[0].Type"}) {
            EXPECT_NE(message.find(member), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace fw::quests
