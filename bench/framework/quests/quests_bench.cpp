// The quests' costs: one quest event with 100 achievements and 100 daily tasks configured (every task in
// the current set), beside the floor of the record updates it must make; the event nothing counts (the
// miss, logged); a frame of the real "Game" scene with the quest screens, window closed and open (heap
// allocations per frame counted); and opening a pooled window of 50 items, first (the pool grows from its
// initial size) and again (the pool warm).
#include "framework/profile/save_folder.h"

#include <fw/app/app_root.h>
#include <fw/profile/profile_module.h>
#include <fw/quests/quest_module.h>

#include <engine/core/scene.h>
#include <engine/json/config_assets.h>
#include <engine/log.h>
#include <engine/ui/canvas.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <benchmark/benchmark.h>

#include <bench_support/ratios.h>
#include <test_support/alloc_counter.h>

#include <chrono>
#include <memory>

namespace {

using namespace fw::quests;

constexpr int kTasks = 100;
constexpr int kEventTypes = 10;  // so an event moves 10 achievements' worth of work: 1 of them, 10 tasks
constexpr EventType kFirstType = static_cast<EventType>(100);

EventType TypeOf(int i) {
    return static_cast<EventType>(static_cast<int>(kFirstType) + i % kEventTypes);
}

TaskData Task(std::int32_t id, EventType type, std::int32_t stages) {
    TaskData task;
    task.Id = id;
    task.MetaData.Name = "Task " + std::to_string(id);
    task.MetaData.Description = "Drill {0} m";
    task.TriggerData.EventType = type;
    for (std::int32_t s = 0; s < stages; ++s) {
        // Out of reach, so the measured events never cross a target (no notification).
        task.ConditionData.push_back({1'000'000'000});
        task.RewardData.push_back({"coins", 10});
    }
    return task;
}

// A project container with a real save registry (the quest records registered) and wallet.
struct Project {
    Project() {
        player_data_test::BindSaveSystem(container, folder);
        container.Install<fw::profile::UserProfileInstaller>();
        container.Build();
        Data().RegisterSaveable<DailyQuestData>();
        Data().RegisterSaveable<AchievementsData>();
    }
    fw::data::DataContainer& Data() { return container.Resolve<fw::data::DataContainer>(); }

    player_data_test::SaveFolder folder;
    engine::di::Container container;
};

// The quest models over the project, as QuestServices wires them, without a scene.
struct Models : Project {
    Models() {
        // Ten categories of ten tasks, each drawn whole: all 100 tasks are in the set.
        for (int c = 0; c < kTasks / 10; ++c) {
            CategoryData category;
            category.Size = 10;
            for (int i = 0; i < 10; ++i) {
                const int n = c * 10 + i;
                category.Items.push_back({1, Task(1000 + n, TypeOf(n), 1)});
            }
            daily.Categories.push_back(std::move(category));
        }
        for (int n = 0; n < kTasks; ++n) {
            achievements.TasksData.push_back(Task(n, TypeOf(n), 3));
        }
        engine::Random random(1);
        DailyTaskDataProvider draw(daily, random);
        Data().GetData<DailyQuestData>().ActiveQuests = draw.GetTasks({});
    }

    DailyQuestsConfig daily;
    AchievementsConfig achievements;
    ShowNotificationCommand notifications;
    DailyQuestsDataProvider dailyProvider{Data(), daily};
    AchievementDataProvider achievementProvider{Data()};
    DailyQuestProgressCounter dailyCounter{dailyProvider, notifications};
    AchievementProgressCounter achievementCounter{achievementProvider, notifications};
    EventsLogger events{dailyCounter, achievementCounter, achievements, daily};
};

void BM_LogEvent(benchmark::State& state) {
    Models models;
    for (int i = 0; i < kEventTypes; ++i) {
        models.events.LogEvent(TypeOf(i));  // every record made: the steady case
    }
    const std::uint64_t before = test_support::AllocationCount();
    std::int64_t events = 0;
    for (auto _ : state) {
        models.events.LogEventWithValue(TypeOf(static_cast<int>(events++)), 1);
    }
    state.counters["allocs/event"] =
        static_cast<double>(test_support::AllocationCount() - before) / static_cast<double>(events);
    state.counters["tasks"] =
        static_cast<double>(models.Data().GetData<DailyQuestData>().ActiveQuests.Count());
}
BENCHMARK(BM_LogEvent);

// What an event must do at least: the first achievement of its type and its ten daily tasks found in the
// saved records and raised, their ids known in advance.
void BM_LogEventFloor(benchmark::State& state) {
    Models models;
    for (int i = 0; i < kEventTypes; ++i) {
        models.events.LogEvent(TypeOf(i));
    }
    auto& achievements = models.Data().GetData<AchievementsData>().Achievements;
    auto& active = models.Data().GetData<DailyQuestData>().ActiveQuests;
    std::int64_t events = 0;
    for (auto _ : state) {
        const int type = static_cast<int>(events++ % kEventTypes);
        achievements.Find(type)->Value += 1;
        for (int n = type; n < kTasks; n += kEventTypes) {
            active.Find(1000 + n)->Progress += 1;
        }
    }
    benchmark::DoNotOptimize(achievements.Find(0)->Value);
}
BENCHMARK(BM_LogEventFloor);

// An event no achievement counts: the logger writes an error line naming it (here to a capture).
void BM_LogEventNobodyCounts(benchmark::State& state) {
    Models models;
    engine::LogCapture quiet;
    for (auto _ : state) {
        models.events.LogEvent(static_cast<EventType>(999));
    }
}
BENCHMARK(BM_LogEventNobodyCounts);

// The program's quest module over the shipped assets in the "Game" scene: the QuestRoot ticks the daily
// service and, while open, the window's countdown.
struct GameScene {
    GameScene() {
        engine::log::SetLevel(engine::LogLevel::Off);
        fw::app::AppRootOptions options;
        options.modules = {MakeModule("Game"), fw::profile::MakeModule()};
        options.assets = std::make_shared<engine::json::ConfigAssets>(DRILL_ASSETS_DIR);
        options.loadingBarDuration = 0.1f;
        root = std::make_unique<fw::app::AppRoot>(world.Player(), options);
        if (root->Start()) {
            return;
        }
        world.StepUntil([&] { return Root() != nullptr; }, 600);
        world.Step(120);
    }
    ~GameScene() { engine::log::SetLevel(engine::LogLevel::Info); }
    QuestRoot* Root() {
        engine::Scene* game = world.Player().Scenes().GetSceneByName("Game");
        return game != nullptr ? game->FindFirstObjectOfType<QuestRoot>(true) : nullptr;
    }

    platform::headless::TestWorld world;
    std::unique_ptr<fw::app::AppRoot> root;
};

void BM_QuestFrame(benchmark::State& state) {
    GameScene game;
    if (game.Root() == nullptr) {
        state.SkipWithError("the Game scene has no QuestRoot");
        return;
    }
    if (state.range(0) == 1) {
        game.Root()->ShowDailyQuests();
        game.world.Step(120);  // the window's animation played, its countdown running
    }
    const std::uint64_t before = test_support::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        game.world.Step(1);
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(test_support::AllocationCount() - before) / static_cast<double>(frames);
    state.counters["window open"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_QuestFrame)->ArgName("open")->Arg(0)->Arg(1);

// A canvas with the achievements window over the models above, fifty achievements.
struct WindowScene {
    WindowScene() {
        world.Backend().SetScreen({540, 960, 160.0f, {0, 0, 540, 960}});
        world.RegisterScene("Quests", [](engine::Scene&) {});
        scene = world.LoadScene("Quests");
        mappers = std::make_unique<CurrencyMappersContainer>(gold, keys);
        content = std::make_unique<CurrencyContentMapper>(*mappers);
        claim = std::make_unique<ClaimAchievementRewardCommand>(models.achievementProvider, *content,
                                                                models.events);
        tasks.assign(models.achievements.TasksData.begin(), models.achievements.TasksData.begin() + 50);
        canvas = &engine::ui::CreateUiObject(*scene, "QuestCanvas");
        canvas->AddComponent<engine::ui::Canvas>().SetReferenceResolution({1080, 1920}, 0.0f);
    }
    AchievementsWindow& NewWindow() {
        AchievementsWindow& window = BuildAchievementsWindow(canvas->transform());
        window.Construct(*claim, models.events, models.achievementProvider);
        return window;
    }
    // The window and every item it made (the spare ones wait under the scene's "ObjectPool").
    void DestroyWindow(AchievementsWindow& window) {
        engine::SceneManager& scenes = window.Scenes();
        scenes.DestroyImmediate(window.gameObject());
        for (engine::GameObject* root : scene->GetRootGameObjects()) {
            if (root->Name() == "ObjectPool") {
                scenes.DestroyImmediate(*root);
            }
        }
    }

    Models models;
    fw::profile::BaseUserProfileModel& profile =
        models.container.Resolve<fw::profile::BaseUserProfileModel>();
    GoldCurrencyMapper gold{profile};
    KeysCurrencyMapper keys{profile};
    std::unique_ptr<CurrencyMappersContainer> mappers;
    std::unique_ptr<CurrencyContentMapper> content;
    std::unique_ptr<ClaimAchievementRewardCommand> claim;
    std::vector<TaskData> tasks;
    platform::headless::TestWorld world;
    engine::Scene* scene = nullptr;
    engine::GameObject* canvas = nullptr;
};

// First open: a window fresh from its builder (15 items pooled), so 35 more are made.
void BM_OpenWindow50First(benchmark::State& state) {
    WindowScene scene;
    std::size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AchievementsWindow& window = scene.NewWindow();
        state.ResumeTiming();
        window.ShowWithData(scene.tasks);
        state.PauseTiming();
        made = window.Pool().NumTotal();
        scene.DestroyWindow(window);
        state.ResumeTiming();
    }
    state.counters["items pooled"] = static_cast<double>(made);
}
BENCHMARK(BM_OpenWindow50First)->Unit(benchmark::kMicrosecond)->Iterations(100);

// Reopen: closed and opened again, every item from the warm pool.
void BM_OpenWindow50Reopen(benchmark::State& state) {
    WindowScene scene;
    AchievementsWindow& window = scene.NewWindow();
    window.ShowWithData(scene.tasks);
    window.Close();
    const std::uint64_t before = test_support::AllocationCount();
    std::int64_t opens = 0;
    for (auto _ : state) {
        window.ShowWithData(scene.tasks);
        state.PauseTiming();
        window.Close();
        ++opens;
        state.ResumeTiming();
    }
    state.counters["allocs/open"] =
        static_cast<double>(test_support::AllocationCount() - before) / static_cast<double>(opens);
    state.counters["items pooled"] = static_cast<double>(window.Pool().NumTotal());
}
BENCHMARK(BM_OpenWindow50Reopen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::RunWithRatios(
        argc, argv,
        {{"BM_LogEvent", "BM_LogEventFloor", 0},
         {"BM_OpenWindow50Reopen", "BM_OpenWindow50First/iterations:100", 0}});
}
