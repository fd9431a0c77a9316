// The level flow: choosing levels by the rules, the controllers' results, the three kinds and stages.
#include <fw/levels/flow/level_kinds.h>
#include <fw/levels/flow/sublevels.h>

#include <engine/core/game_object.h>
#include <engine/log.h>
#include <engine/ui/graphic.h>
#include <platform/headless/test_world.h>
#include <test_support/game_analytics_recorder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fw::levels {
namespace {

using test_support::RecordedAnalytics;

// Counts the hub's events.
class Listener final : public IGameEventsListener {
  public:
    void LevelCompleted() override { ++completed; }
    void LevelFailed() override { ++failed; }
    void StageCompleted() override { ++stages; }
    int completed = 0;
    int failed = 0;
    int stages = 0;
};

// Templates made straight in the world's active scene.
class SceneFactory final : public app::IPrefabFactory {
  public:
    // Holds a pointer to the scene manager, which must outlive the factory; the objects it creates
    // belong to the active scene.
    explicit SceneFactory(engine::SceneManager& scenes) : scenes_(&scenes) {}
    engine::GameObject& InstantiateTemplate(const engine::Recipe& prefab) override {
        return scenes_->Instantiate(prefab);
    }

  private:
    engine::SceneManager* scenes_;
};

// Builds a configuration of any of the level kinds, with an id and a reward in coins. Stages,
// templates and values are left for the caller to set.
template <class TConfig>
std::shared_ptr<TConfig> Level(const std::string& id, int reward = 10) {
    auto config = std::make_shared<TConfig>();
    config->levelId = id;
    config->rewardData.ItemId = "coins";
    config->rewardData.Count = reward;
    return config;
}

// Shared world for the tests below. Members are built in the order declared: recorded comes before
// the two references into it, and world before the factory that uses its scenes.
class LevelFlowTest : public ::testing::Test {
  protected:
    LevelFlowTest()
        : recorded("level_flow"),
          sink(recorded.sink),
          analytics(recorded.analytics),
          factory(world.Scenes()) {
        world.RegisterScene("Level", [](engine::Scene&) {});
        world.LoadScene("Level");
        hub.SubscribeGameEvents(listener);
    }
    // Taken off the hub explicitly, because listener is declared after hub and is therefore
    // destroyed before it.
    ~LevelFlowTest() override { hub.UnsubscribeGameEvents(listener); }

    platform::headless::TestWorld world;
    RecordedAnalytics recorded;
    test_support::RecordingSink& sink;
    analytics::GameAnalytics& analytics;
    GameObservable hub;
    Listener listener;
    // The state that generators and tests share: a test sets the absolute level, and a generator
    // writes back the level id, a reward and whether the last level has to be replayed.
    LevelProgressData progress;
    app::Resources resources;
    SceneFactory factory;
};

// ---- choosing a level
// --------------------------------------------------------------------------------------

TEST_F(LevelFlowTest, LoopWrapsPastTheListAndEmptySlotsDoNotCount) {
    auto container = std::make_shared<ConfigLevelContainer>();
    container->levelGenerationType = LevelGenerationType::Loop;
    for (int i = 0; i < 5; ++i) {
        container->levels.push_back(Level<ConfigLevelConfig>("L" + std::to_string(i)));
        // Puts the empty slot at raw index 3, between L2 and L3. If it counted, level 4 would give
        // L3 and level 5 would give L4 instead of wrapping.
        if (i == 2) {
            container->levels.push_back(nullptr);  // an empty slot
        }
    }
    ConfigLevelGenerator generator(container, progress);
    // Five real levels, so 5 wraps to 0 and 7 to 2. The last case needs care: -1 % 5 is -1 in C++,
    // so the index has to be brought back into range to reach L4.
    const std::pair<int, std::string> cases[] = {{0, "L0"}, {4, "L4"}, {5, "L0"}, {7, "L2"}, {-1, "L4"}};
    for (const auto& [level, id] : cases) {
        progress.currentAbsoluteLevel = level;
        EXPECT_EQ(generator.GenerateConfig()->LevelId(), id) << "level " << level;
        EXPECT_EQ(progress.LevelId(), id);
        // Looping picks the same level for the same number anyway, so it leaves no replay request
        // behind, unlike the random rule below.
        EXPECT_FALSE(progress.LoadLastLevel());
    }
}

TEST_F(LevelFlowTest, RandomNeverRepeatsTheLastAndReplaysAnUnfinishedLevel) {
    auto container = std::make_shared<ConfigLevelContainer>();
    // The generation type is left at its default, which has to be the random rule for this test to
    // hold.
    for (int i = 0; i < 3; ++i) {
        container->levels.push_back(Level<ConfigLevelConfig>("R" + std::to_string(i)));
    }
    ConfigLevelGenerator generator(container, progress);
    progress.currentAbsoluteLevel = 3;
    std::string last = generator.GenerateConfig()->LevelId();
    // Each round replays the unfinished level, completes it and draws again. With three levels, an
    // even draw that ignored the last one would repeat a third of the time, so thirty rounds
    // without a repeat would come up by luck only about five times in a million.
    for (int i = 0; i < 30; ++i) {
        EXPECT_TRUE(progress.LoadLastLevel()) << "a random level is replayed until won";
        EXPECT_EQ(generator.GenerateConfig()->LevelId(), last) << "a restart plays the same level again";
        generator.Complete();
        const std::string next = generator.GenerateConfig()->LevelId();
        EXPECT_NE(next, last);
        last = next;
    }
    container->excludeForRandom = container->levels;
    // Ends the pending replay first. While a level is unfinished, the generator returns it again
    // instead of drawing, so the exclusions would not be put to the test.
    generator.Complete();
    try {
        generator.GenerateConfig();
        FAIL() << "every level excluded";
    } catch (const LevelGenerationError& error) {
        EXPECT_STREQ(error.what(), "Excluded level configs contains all defined levels");
    }
}

TEST_F(LevelFlowTest, TheDebugLevelWinsAndRewardsAreRecordedAsCopies) {
    auto container = std::make_shared<ConfigLevelContainer>();
    container->levels.push_back(Level<ConfigLevelConfig>("first", 10));
    ConfigLevelGenerator generator(container, progress);
    const auto chosen = generator.GenerateConfig();
    ASSERT_NE(progress.RewardData(), nullptr);
    // Raises the recorded reward from 10 to 30. The configuration is shared and handed out again
    // on later plays, so writing through to it would make the reward grow each time.
    progress.RewardData()->Count *= 3;  // the victory window pays it with its multiplier
    EXPECT_EQ(chosen->RewardData().Count, 10) << "the configuration keeps its own reward";

    container->loadDebugLevel = true;
    container->debugLevel = Level<ConfigLevelConfig>("debug", 99);
    // Level 0 is valid and would give "first", so getting "debug" shows that the flag overrides
    // the normal choice.
    progress.currentAbsoluteLevel = 0;
    EXPECT_EQ(generator.GenerateConfig()->LevelId(), "debug");
    EXPECT_EQ(progress.RewardData()->Count, 99);
    // The id is still the one recorded by the first GenerateConfig call, although the reward has
    // been replaced by the debug level's 99.
    EXPECT_EQ(progress.LevelId(), "first") << "the debug rule leaves the level id alone";

    auto empty = std::make_shared<ConfigLevelContainer>();
    ConfigLevelGenerator nothing(empty, progress);
    EXPECT_THROW(nothing.GenerateConfig(), LevelGenerationError) << "an empty list is an error, not a crash";
}

// ---- the controller
// ------------------------------------------------------------------------------------------

class ConfigKindTest : public LevelFlowTest {
  protected:
    // The generator shares the container, so levels added here are seen once it generates. The
    // view needs its text before Initialize, and the Step lets the first load finish before a test
    // body runs.
    ConfigKindTest() {
        container->levels.push_back(Level<ConfigLevelConfig>("three"));
        container->levels[0]->levelValue = 3;
        container->levels.push_back(Level<ConfigLevelConfig>("four"));
        container->levels[1]->levelValue = 4;
        engine::GameObject& object = world.Scenes().GetActiveScene()->CreateGameObject("LevelView");
        // Starts with a text no level produces, so a view that never updated would be caught by
        // the first check.
        text = &object.AddComponent<engine::ui::Text>("stale");
        view = &object.AddComponent<ConfigLevelView>();
        view->targetText = text;
        controller.emplace(hub, analytics, generator, *view);
        controller->Initialize();
        world.Step();
    }
    // Runs before the base class and its members are torn down, so the controller is disposed
    // while the world, hub and analytics still exist.
    ~ConfigKindTest() override { controller->Dispose(); }

    std::shared_ptr<ConfigLevelContainer> container = std::make_shared<ConfigLevelContainer>();
    ConfigLevelGenerator generator{container, progress};
    engine::ui::Text* text = nullptr;
    ConfigLevelView* view = nullptr;
    // Optional because the controller needs a view, and the view exists only once the constructor
    // body has made it.
    std::optional<ConfigLevelController> controller;
};

TEST_F(ConfigKindTest, OneResultPerStartAndNoneWithoutOne) {
    EXPECT_EQ(text->GetText(), "3 parrots");
    controller->Victory();  // nothing is running yet
    world.Step();
    EXPECT_EQ(listener.completed, 0);
    EXPECT_EQ(sink.Count("game_complete_level"), 0);

    controller->StartLevel();
    world.Step();
    EXPECT_EQ(sink.Count("game_start_level"), 1);
    // Three results within one frame, and only the first counts: one completion, no failure and
    // one analytics event.
    controller->Victory();
    controller->Victory();
    controller->Loose();
    world.Step();
    EXPECT_EQ(listener.completed, 1);
    EXPECT_EQ(listener.failed, 0);
    EXPECT_EQ(sink.Count("game_complete_level"), 1);
    EXPECT_TRUE(progress.LastLevelCompleted());

    // The second level has a levelValue of 4, so the text changing from 3 to 4 parrots shows that
    // the new configuration reached the view.
    engine::Task<void> next = controller->LoadNextLevel();
    world.Step();
    EXPECT_EQ(text->GetText(), "4 parrots");
    // No Step between the start and the result here: a result given in the same frame as the start
    // must not be lost.
    controller->StartLevel();
    controller->Loose();
    world.Step();
    EXPECT_EQ(listener.failed, 1);
    EXPECT_EQ(sink.Count("game_fail_level"), 1);
}

TEST_F(ConfigKindTest, DisposeCancelsTheWaitingLevelQuietly) {
    engine::LogCapture log;
    controller->StartLevel();
    world.Step();
    // The fixture's destructor calls Dispose again, so a second call has to be harmless.
    controller->Dispose();
    controller->Victory();
    // Several frames, so that a cancelled wait has time to surface as an unhandled error if it is
    // going to.
    world.Step(3);
    EXPECT_EQ(listener.completed + listener.failed, 0);
    EXPECT_FALSE(log.Contains("Unhandled", engine::LogLevel::Error));
}

// Nothing awaits the load that Initialize begins, so its failure cannot reach a caller as an
// exception. The log is the only place where the reason shows.
TEST_F(LevelFlowTest, ALevelThatCannotLoadAtStartIsLoggedWithTheReason) {
    engine::LogCapture log;
    auto container = std::make_shared<ConfigLevelContainer>();  // no levels
    ConfigLevelGenerator generator(container, progress);
    engine::GameObject& object = world.Scenes().GetActiveScene()->CreateGameObject("LevelView");
    auto& view = object.AddComponent<ConfigLevelView>();
    ConfigLevelController controller(hub, analytics, generator, view);
    controller.Initialize();
    world.Step();
    EXPECT_TRUE(log.Contains("Level load failed: The level container has no levels", engine::LogLevel::Error))
        << ::testing::PrintToString(log.Texts(engine::LogLevel::Error));
}

// ---- templates and stages
// -----------------------------------------------------------------------------------

// A template whose view counts how many of it exist.
engine::Recipe StageTemplate(const std::string& name, int* alive) {
    return [name, alive](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
        engine::GameObject& object = scene.CreateGameObject(name, parent);
        object.AddComponent<LevelView>();
        ++*alive;
        return object;
    };
}

TEST_F(LevelFlowTest, TemplateLevelsAreReplacedOnNextAndRebuiltOnRestart) {
    int alive = 0;
    resources.RegisterTemplate("Forest", StageTemplate("Forest", &alive));
    resources.RegisterTemplate("Cave", StageTemplate("Cave", &alive));
    auto container = std::make_shared<LevelContainer>();
    container->levels.push_back(Level<LevelConfig>("forest"));
    // The name must match a registered template; that is how the generator finds what to build.
    container->levels[0]->levelPrefab = "Forest";
    container->levels.push_back(Level<LevelConfig>("cave"));
    container->levels[1]->levelPrefab = "Cave";
    PrefabLevelGenerator generator(container, progress, factory, resources);
    PrefabLevelController controller(hub, analytics, generator);
    controller.Initialize();
    world.Step();
    ASSERT_NE(controller.CurrentView(), nullptr);
    EXPECT_EQ(controller.CurrentView()->gameObject().Name(), "Forest");
    // Kept for comparing addresses only. After the restart the old view may be gone, so it must
    // not be dereferenced.
    LevelView* first = controller.CurrentView();

    engine::Task<void> restart = controller.RestartLevel();
    world.Step();
    EXPECT_EQ(sink.Count("game_restart_level"), 1);
    ASSERT_NE(controller.CurrentView(), nullptr);
    EXPECT_NE(controller.CurrentView(), first) << "a restart builds the level anew";
    // One build from Initialize and one from the restart; Cave has not been built yet.
    EXPECT_EQ(alive, 2);

    // Moves on although no level was started or won, so advancing does not depend on a result.
    engine::Task<void> next = controller.LoadNextLevel();
    world.Step();
    EXPECT_EQ(controller.CurrentView()->gameObject().Name(), "Cave");
    controller.Dispose();
}

class SublevelTest : public LevelFlowTest {
  protected:
    SublevelTest() {
        for (const char* stage : {"S0", "S1", "S2"}) {
            resources.RegisterTemplate(stage, StageTemplate(stage, &alive));
        }
        auto config = Level<SublevelConfig>("three stages");
        config->levelPrefabs = {"S0", "", "S1", "S2"};                    // an empty slot is no stage
        container->levels.push_back(std::make_shared<SublevelConfig>());  // no stages: skipped
        container->levels.push_back(config);
        // The container and the templates must be complete by now, because Initialize and the Step
        // after it load the first level.
        controller.Initialize();
        world.Step();
    }
    ~SublevelTest() override { controller.Dispose(); }
    // Gives an empty name when no stage is loaded, so a missing stage fails a comparison instead
    // of dereferencing null.
    std::string Stage() const {
        return controller.CurrentSublevel() != nullptr ? controller.CurrentSublevel()->gameObject().Name()
                                                       : "";
    }

    int alive = 0;
    std::shared_ptr<SublevelContainer> container = std::make_shared<SublevelContainer>();
    SublevelGenerator generator{container, progress, factory, resources};
    SublevelController controller{hub, analytics, generator};
};

TEST_F(SublevelTest, WinningEveryStageWinsTheLevelOnce) {
    EXPECT_EQ(container->LevelsCount(), 1u);
    // Index 5 lies past the three stages. Clamping to the last one and wrapping, 5 % 3 = 2, both
    // give S2, so this check does not tell the two apart.
    EXPECT_EQ(generator.LoadedConfig()->GetStage(5), "S2");
    EXPECT_EQ(progress.TotalStagesCount(), 3);
    EXPECT_TRUE(progress.ShouldShowStagesBar());
    controller.Victory();  // before the start: no effect
    world.Step();
    EXPECT_EQ(listener.stages, 0);

    controller.StartLevel();
    world.Step();
    // Each pass expects the next stage to be up already, so the one Step after a win has to cover
    // both the result and the change of stage.
    for (const char* stage : {"S0", "S1", "S2"}) {
        EXPECT_EQ(Stage(), stage);
        controller.CurrentSublevel()->SetLevelCompleted();
        world.Step();
    }
    // The last stage reports its own completion as well as the level's, which gives three stage
    // events and one level event.
    EXPECT_EQ(listener.stages, 3);
    EXPECT_EQ(listener.completed, 1);
    EXPECT_EQ(sink.Count("game_start_sublevel"), 3);
    EXPECT_EQ(sink.Count("game_complete_sublevel"), 3);
    EXPECT_EQ(sink.Count("game_complete_level"), 1);
}

TEST_F(SublevelTest, LosingAStageLosesTheLevelAndRestoreReplaysThatStage) {
    controller.StartLevel();
    world.Step();
    // While stages remain, Victory wins only the running stage, so S1 follows and the level goes
    // on.
    controller.Victory();  // stage 0 won
    world.Step();
    EXPECT_EQ(Stage(), "S1");
    controller.CurrentSublevel()->SetLevelFailed();
    world.Step();
    EXPECT_EQ(listener.failed, 1);

    // Restoring returns to the stage that was lost, S1, and keeps the win in S0, whereas the
    // restart below goes back to stage 0.
    engine::Task<void> restore = controller.RestoreLevel();
    world.Step();
    EXPECT_EQ(Stage(), "S1");
    EXPECT_EQ(sink.Count("game_revive_level"), 1);

    engine::Task<void> restart = controller.RestartLevel();
    world.Step();
    EXPECT_EQ(Stage(), "S0");
    EXPECT_EQ(progress.Stage(), 0);
    EXPECT_TRUE(progress.ShouldShowStagesBar());
}

}  // namespace
}  // namespace fw::levels
