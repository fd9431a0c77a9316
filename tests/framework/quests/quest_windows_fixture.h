/*
 * Builds the object graph that the quest window and picture tests share. Logged events pass from
 * the EventsLogger to the daily and achievement counters, which work on the providers' saved
 * records and request notifications; claim commands pay through the currency mappers into the
 * profile's wallet. The constructor makes these parts in dependency order, then loads the scene
 * whose builder creates the windows, and last starts the daily service. Tests drive time
 * themselves: MoveClock shifts the wall clock, world.Step runs the scene, and raising frames ticks
 * the service.
 */
#pragma once
// A world with the quest windows and the notification view on a canvas, over the real quest models, a real
// save registry and wallet, and the world's wall clock.
#include "../profile/save_folder.h"

#include <fw/profile/user_profile_model.h>
#include <fw/quests/quest_windows.h>

#include <engine/core/scene.h>
#include <engine/ui/canvas.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <chrono>

namespace quest_ui_test {

using namespace fw::quests;

// Each target becomes one stage of the task and each amount one coin reward, so callers pass lists
// of equal length. The {0} in the description is filled with a stage's target: a target of 100
// reads "Drill 100 m".
inline TaskData Task(std::int32_t id, EventType type, std::vector<std::int32_t> targets,
                     std::vector<std::int32_t> coins) {
    TaskData task;
    task.Id = id;
    task.MetaData.Name = "Task " + std::to_string(id);
    task.MetaData.Description = "Drill {0} m";
    task.TriggerData.EventType = type;
    for (std::int32_t target : targets) {
        task.ConditionData.push_back({target});
    }
    for (std::int32_t amount : coins) {
        task.RewardData.push_back({"coins", amount});
    }
    return task;
}

class QuestWindowsTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;
    static constexpr EventType kDrill = EventType::TestType;
    static constexpr EventType kWin = EventType::TestType1;

    QuestWindowsTest() : clock(world.App()) {
        world.Backend().SetScreen({kWidth, kHeight, 160.0f, {0, 0, kWidth, kHeight}});
        // A fixed start time, set before the service starts, makes the refresh time and countdown
        // depend on MoveClock alone.
        world.Backend().SetUtcNow(std::chrono::system_clock::time_point(std::chrono::seconds(2'000'000'000)));
        player_data_test::BindSaveSystem(container, folder);
        container.Install<fw::profile::UserProfileInstaller>();
        container.Bind<GoldCurrencyMapper>().AsSingle();
        container.Bind<KeysCurrencyMapper>().AsSingle();
        container.Build();
        // The container learns both quest records before the providers and the service work with
        // them.
        Data().RegisterSaveable<DailyQuestData>();
        Data().RegisterSaveable<AchievementsData>();

        CategoryData category;
        // Equal to the number of items, so all three tasks are in each set and tests can ask for
        // any of them by id.
        category.Size = 3;
        category.Items = {
            {1, Task(1, kDrill, {100}, {10})}, {1, Task(2, kWin, {2}, {20})}, {1, Task(3, kWin, {5}, {30})}};
        daily.Categories = {category};
        // In seconds, so a fresh period shows as 01:00:00.
        daily.RefreshInterval = 3600;
        daily.ExtraReward = {{"coins", 100}};
        achievements.TasksData = {Task(50, kDrill, {50, 500}, {7, 9}), Task(51, kWin, {1}, {5}),
                                  Task(52, kWin, {3}, {6})};

        mappers = std::make_unique<CurrencyMappersContainer>(container.Resolve<GoldCurrencyMapper>(),
                                                             container.Resolve<KeysCurrencyMapper>());
        content = std::make_unique<CurrencyContentMapper>(*mappers);
        dailyProvider = std::make_unique<DailyQuestsDataProvider>(Data(), daily);
        achievementProvider = std::make_unique<AchievementDataProvider>(Data());
        dailyCounter = std::make_unique<DailyQuestProgressCounter>(*dailyProvider, notifications);
        achievementCounter =
            std::make_unique<AchievementProgressCounter>(*achievementProvider, notifications);
        events = std::make_unique<EventsLogger>(*dailyCounter, *achievementCounter, achievements, daily);
        dailyClaim = std::make_unique<ClaimDailyQuestRewardCommand>(*dailyProvider, *content, daily);
        extraClaim = std::make_unique<ClaimExtraRewardCommand>(*dailyProvider, *content);
        achievementClaim =
            std::make_unique<ClaimAchievementRewardCommand>(*achievementProvider, *content, *events);

        // Runs at each load of the scene and overwrites the three pointers. The windows and view
        // of a later load are not constructed or handed to the notifications until a test does so.
        world.RegisterScene("Quests", [this](engine::Scene& scene) {
            engine::GameObject& canvasObject = engine::ui::CreateUiObject(scene, "QuestCanvas");
            // The 540 by 960 screen is exactly half the reference size in both directions, so the
            // canvas scale is 0.5.
            canvasObject.AddComponent<engine::ui::Canvas>().SetReferenceResolution({1080, 1920}, 0.0f);
            dailyWindow = &BuildDailyQuestWindow(canvasObject.transform());
            achievementsWindow = &BuildAchievementsWindow(canvasObject.transform());
            view = &BuildQuestNotificationView(canvasObject.transform());
        });
        scene = world.LoadScene("Quests");
        // Possible only after LoadScene, because the builder sets the window pointers.
        dailyWindow->Construct(*dailyClaim, *extraClaim, daily, clock);
        achievementsWindow->Construct(*achievementClaim, *events, *achievementProvider);
        notifications.SetView(view);
        service = std::make_unique<DailyQuestService>(daily, frames, *dailyWindow, Data(), clock, 7);
        service->Initialize();
        // The first tick of the service. world.Step does not raise this signal, so a test can hold
        // the service back while the window runs on.
        frames.Raise();
    }
    // Shuts the service down while the window, signal and data it was given still exist.
    ~QuestWindowsTest() override { service->Dispose(); }

    fw::data::DataContainer& Data() { return container.Resolve<fw::data::DataContainer>(); }
    double Coins() {
        return container.Resolve<fw::profile::BaseUserProfileModel>().GetCurrencyCount("coins");
    }
    void MoveClock(std::int64_t seconds) { world.Backend().AdvanceWallClock(std::chrono::seconds(seconds)); }
    // A label that is gone gives a text that no expected value matches, so the test fails with a
    // readable message instead of crashing.
    static std::string TextOf(const engine::WeakRef<engine::ui::Text>& text) {
        return text.Get() != nullptr ? text.Get()->GetText() : "<none>";
    }
    // Looks at the object's own flag and not at its parents, so a part can count as shown inside a
    // window that is closed.
    static bool Shown(const engine::GameObject* object) { return object != nullptr && object->ActiveSelf(); }
    template <class T>
    static bool Shown(const engine::WeakRef<T>& part) {
        // A reference to a game object is tested directly, one to a component through the object
        // it sits on. An empty reference counts as not shown in both cases.
        if constexpr (std::is_same_v<T, engine::GameObject>) {
            return Shown(part.Get());
        } else {
            return part.Get() != nullptr && part.Get()->gameObject().ActiveSelf();
        }
    }
    // Finds an item by quest id, so tests do not rely on the order in which the set is drawn.
    // Returns null if the quest has no item in the window.
    DailyQuestItem* ItemOf(std::int32_t questId) {
        for (DailyQuestItem* item : dailyWindow->Items()) {
            if (item->Data().QuestId == questId) {
                return item;
            }
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the world, the save folder and the container
    // outlive the services below that refer to them.
    platform::headless::TestWorld world;
    player_data_test::SaveFolder folder;
    engine::di::Container container;
    ApplicationQuestClock clock;
    DailyQuestsConfig daily;
    AchievementsConfig achievements;
    ShowNotificationCommand notifications;
    std::unique_ptr<CurrencyMappersContainer> mappers;
    std::unique_ptr<CurrencyContentMapper> content;
    std::unique_ptr<DailyQuestsDataProvider> dailyProvider;
    std::unique_ptr<AchievementDataProvider> achievementProvider;
    std::unique_ptr<DailyQuestProgressCounter> dailyCounter;
    std::unique_ptr<AchievementProgressCounter> achievementCounter;
    std::unique_ptr<EventsLogger> events;
    std::unique_ptr<ClaimDailyQuestRewardCommand> dailyClaim;
    std::unique_ptr<ClaimExtraRewardCommand> extraClaim;
    std::unique_ptr<ClaimAchievementRewardCommand> achievementClaim;
    engine::Signal<> frames;
    std::unique_ptr<DailyQuestService> service;
    engine::Scene* scene = nullptr;
    DailyQuestWindow* dailyWindow = nullptr;
    AchievementsWindow* achievementsWindow = nullptr;
    QuestNotificationView* view = nullptr;
};

}  // namespace quest_ui_test
