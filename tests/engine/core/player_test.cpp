/*
 * Drives a headless world frame by frame and checks the clocks, the order of the frame phases,
 * frame hooks, shutdown and the application services. Time is virtual: a step moves the clocks by
 * the configured delta or by one passed in, so expected values can be worked out by hand. The loop
 * is watched from outside through frame hooks and from inside through components, which can share
 * one journal so that their relative order shows. Shutdown happens when the world is destroyed, so
 * tests of it put the world in an inner block and check the results after it.
 */
#include "recorder.h"

#include <engine/core/player.h>
#include <engine/services/prefs.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <platform/headless/test_world.h>

#include <fstream>
#include <limits>
#include <vector>

namespace {

using engine::FramePhase;
using platform::headless::TestWorld;
using platform::headless::TestWorldOptions;
using test::Journal;
using ::testing::ElementsAre;

TestWorldOptions WithDelta(double delta) {
    TestWorldOptions o;
    o.frameDelta = delta;
    return o;
}

TEST(PlayerTime, VirtualClockAdvancesByTheChosenDeltaEveryFrame) {
    // 0.25 is exact in binary and stays below the 1/3 s maximum delta, so after 4 frames game time
    // and real time are both exactly 1.0.
    TestWorld world(WithDelta(0.25));
    world.Step(4);
    const engine::Time& t = world.Time();
    EXPECT_EQ(t.FrameCount(), 4u);
    EXPECT_FLOAT_EQ(t.DeltaTime(), 0.25f);
    EXPECT_DOUBLE_EQ(t.TimeSinceStart(), 1.0);
    EXPECT_DOUBLE_EQ(t.RealtimeSinceStartup(), 1.0);

    // Real time goes from 1.0 to 1.0 + 2 * 0.5 = 2.0. Game time is not compared from here on, as
    // frames of 0.5 s exceed the maximum delta.
    world.Step(2, 0.5);  // a one-off delta
    EXPECT_DOUBLE_EQ(t.RealtimeSinceStartup(), 2.0);
    world.StepSeconds(10.0);
    EXPECT_NEAR(t.RealtimeSinceStartup(), 12.0, 1e-9);
    // 10 s at the configured 0.25 s takes 40 frames: 4 + 2 + 40 = 46.
    EXPECT_EQ(t.FrameCount(), 46u);
}

TEST(PlayerTime, TimeScaleAndMaximumDeltaShapeGameTimeButNotRealTime) {
    TestWorld world(WithDelta(1.0));
    world.Player().GetTime().SetTimeScale(0.5f);
    world.Step(1);
    const engine::Time& t = world.Time();
    // A 1 s frame is clamped to the 1/3 s maximum, then halved.
    EXPECT_NEAR(t.DeltaTime(), 1.0f / 6.0f, 1e-6f);
    // Neither the clamp nor the scale touches the unscaled delta and the real-time clock.
    EXPECT_FLOAT_EQ(t.UnscaledDeltaTime(), 1.0f);
    EXPECT_DOUBLE_EQ(t.RealtimeSinceStartup(), 1.0);
}

TEST(PlayerTime, NonFiniteTimeSettingsAreIgnoredAndTheClocksStayFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        // A pointer to the setter lets one loop body run all the cases.
        void (engine::Time::*set)(float);
        float value;
    };
    for (const Case& c : {Case{"time scale NaN", &engine::Time::SetTimeScale, nan},
                          Case{"time scale infinity", &engine::Time::SetTimeScale, inf},
                          Case{"fixed step NaN", &engine::Time::SetFixedDeltaTime, nan},
                          Case{"maximum delta NaN", &engine::Time::SetMaximumDeltaTime, nan}}) {
        SCOPED_TRACE(c.name);
        // Each case gets a new world, so a setting accepted by mistake cannot leak into the next
        // case.
        TestWorld world(WithDelta(0.05));
        engine::Time& time = world.Player().GetTime();
        (time.*c.set)(c.value);
        world.Step(4);  // an infinite scale never left its fixed steps
        // Whichever setter was called, all three settings must still hold their defaults.
        EXPECT_FLOAT_EQ(time.TimeScale(), 1.0f);
        EXPECT_FLOAT_EQ(time.FixedDeltaTime(), 0.02f);
        EXPECT_FLOAT_EQ(time.MaximumDeltaTime(), 1.0f / 3.0f);
        // 4 frames of 0.05 s give 0.2 s, which is 10 fixed steps of 0.02 s, so both clocks meet at
        // the same value.
        EXPECT_NEAR(time.TimeSinceStart(), 0.2, 1e-6);
        EXPECT_NEAR(time.FixedTime(), 0.2, 1e-6);
    }
}

TEST(PlayerTime, FixedStepsFollowTheAccumulator) {
    Journal journal;
    TestWorld world(WithDelta(0.05));  // fixed step 0.02: 2.5 steps per frame
    world.RegisterScene(
        "Main", [&](engine::Scene& s) { s.CreateGameObject("A").AddComponent<test::Recorder>(journal); });
    world.LoadScene("Main");
    auto* rec = world.Scenes().FindFirstObjectOfType<test::Recorder>();
    std::vector<int> perFrame;
    std::vector<float> fixedDeltas;
    // While fixed steps run, DeltaTime reports the fixed step instead of the frame delta; the hook
    // samples it there.
    const engine::ScopedConnection hook = world.Player().AddFrameHook(
        FramePhase::FixedUpdate, [&] { fixedDeltas.push_back(world.Time().DeltaTime()); });
    for (int i = 0; i < 4; ++i) {
        const int before = rec->fixedUpdates;
        world.Step(1);
        perFrame.push_back(rec->fixedUpdates - before);
    }
    // Frame 1 has 0.05 s, runs 2 steps and keeps 0.01 s; frame 2 has 0.06 s, runs 3 and keeps
    // nothing; then the pattern repeats.
    EXPECT_THAT(perFrame, ElementsAre(2, 3, 2, 3));
    // The hook runs once per fixed step, not once per frame: 2 + 3 + 2 + 3 = 10.
    EXPECT_EQ(fixedDeltas.size(), 10u);
    EXPECT_FLOAT_EQ(fixedDeltas.front(), 0.02f);
    EXPECT_FLOAT_EQ(world.Time().DeltaTime(), 0.05f);  // restored after the steps
    EXPECT_NEAR(world.Time().FixedTime(), 0.2, 1e-6);
}

TEST(PlayerLoop, PhasesRunInOrderAndTasksPumpBetweenUpdateAndLateUpdate) {
    Journal journal;
    // One fixed step per frame, so "FixedUpdate" appears exactly once in the list below.
    TestWorld world(WithDelta(0.02));
    struct Poster : engine::Component {
        Journal* journal = nullptr;
        void Update() override {
            journal->push_back("component Update");
            // The journal pointer is copied into the closure because the work runs later in the
            // frame, after Update has returned.
            GetPlayer().Scheduler().Post([j = journal] { j->push_back("posted work"); });
        }
        void LateUpdate() override { journal->push_back("component LateUpdate"); }
    };
    world.RegisterScene(
        "Main", [&](engine::Scene& s) { s.CreateGameObject("P").AddComponent<Poster>().journal = &journal; });
    world.LoadScene("Main");
    // Keeps the hooks connected until the test ends; a ScopedConnection that is dropped
    // disconnects its hook.
    std::vector<engine::ScopedConnection> hooks;
    // Registered in the reverse of the running order, so the expected list cannot come out right
    // just by following registration.
    for (auto phase : {FramePhase::EndOfFrame, FramePhase::Render, FramePhase::Tweens, FramePhase::LateUpdate,
                       FramePhase::Tasks, FramePhase::Update, FramePhase::FixedUpdate, FramePhase::Input}) {
        hooks.push_back(world.Player().AddFrameHook(
            phase, [&journal, phase] { journal.push_back(std::string(engine::ToString(phase))); }));
    }
    world.Step(1);
    // In the Update, Tasks and LateUpdate phases the hook runs after the phase's own work, which
    // is why "posted work" precedes "Tasks".
    EXPECT_THAT(journal,
                ElementsAre("Input", "FixedUpdate", "component Update", "Update", "posted work", "Tasks",
                            "component LateUpdate", "LateUpdate", "Tweens", "Render", "EndOfFrame"));
    EXPECT_EQ(world.Backend().PresentedFrames(), 1u);
}

TEST(PlayerLoop, HooksAddedOrRemovedWhileRunningTakeEffectSafely) {
    TestWorld world;
    engine::Player& player = world.Player();
    Journal journal;
    engine::ScopedConnection second;
    engine::ScopedConnection first = player.AddFrameHook(FramePhase::Update, [&] {
        journal.push_back("first");
        // Without this check a new hook would be added each time the first one runs.
        if (!second.Connected()) {
            second = player.AddFrameHook(FramePhase::Update, [&] { journal.push_back("second"); });
        }
    });
    engine::ScopedConnection remover = player.AddFrameHook(FramePhase::Update, [&] {
        journal.push_back("remover");
        // Removes a hook of the list that is being run; it has already had its turn this frame, so
        // the effect shows from the next one.
        first.Disconnect();
    });
    world.Step(1);
    // The second hook was added during this phase and is not run until the next frame.
    EXPECT_THAT(journal, ElementsAre("first", "remover"));
    world.Step(1);
    EXPECT_THAT(journal, ElementsAre("first", "remover", "remover", "second"));
    { engine::ScopedConnection dropped = std::move(second); }
    // The move hands the connection to dropped, whose block ends at once and removes the hook,
    // leaving second empty.
    EXPECT_FALSE(second.Connected());
    world.Step(1);
    EXPECT_THAT(journal, ElementsAre("first", "remover", "remover", "second", "remover"));
}

TEST(PlayerLoop, QuitStopsRunAndShutdownUnloadsScenesBetweenQuittingAndStopped) {
    Journal journal;
    {
        TestWorld world;
        world.RegisterScene(
            "Main", [&](engine::Scene& s) { s.CreateGameObject("A").AddComponent<test::Recorder>(journal); });
        world.LoadScene("Main");
        auto& keeper = world.Scenes().GetActiveScene()->CreateGameObject("Keeper");
        keeper.AddComponent<test::Recorder>(journal);
        // Takes Keeper out of "Main", so at shutdown it outlives that scene and is torn down after
        // it.
        world.Scenes().DontDestroyOnLoad(keeper);
        // Explicit: these must still hear the world's shutdown at the end of this block.
        world.App().Quitting().ConnectExplicit([&] { journal.push_back("quitting"); });
        world.Player().Stopped().ConnectExplicit([&] { journal.push_back("stopped"); });
        world.Scenes().SceneUnloaded().ConnectExplicit(
            [&](engine::Scene& s) { journal.push_back("unloaded " + s.Name()); });

        world.Backend().QueueQuit();
        // 100 frames are allowed, but the queued quit is picked up in the first, so Run returns 1.
        EXPECT_EQ(world.Player().Run(100), 1);
        EXPECT_TRUE(world.App().QuitRequested());
        // Drops the start-up and frame entries, leaving only what destroying the world adds.
        journal.clear();
    }
    // Main goes first and reports its unload; Keeper follows, and the scene that held it adds no
    // "unloaded" entry.
    EXPECT_THAT(journal, ElementsAre("quitting", "A.OnDisable", "A.OnDestroy", "unloaded Main",
                                     "Keeper.OnDisable", "Keeper.OnDestroy", "stopped"));
}

TEST(PlayerApplication, ReportsSettingsScreenDeviceAndRecordsOpenedUrls) {
    TestWorldOptions options;
    options.productName = "Probe";
    options.version = "2.3.4";
    options.screen = engine::ScreenInfo{720, 1280, 320.0f, engine::Rect{0, 40, 720, 1200}};
    options.device.operatingSystem = "Android OS 8.0.0 / API-26 (OPR6)";
    TestWorld world(options);
    engine::Application& app = world.App();
    EXPECT_EQ(app.ProductName(), "Probe");
    EXPECT_EQ(app.Version(), "2.3.4");
    EXPECT_EQ(app.Platform(), engine::RuntimePlatform::Headless);
    EXPECT_TRUE(app.IsPlaying());
    EXPECT_TRUE(app.DataFolderUsable());
    EXPECT_EQ(app.PersistentDataPath(), world.DataDir());
    EXPECT_EQ(world.Player().Screen().safeArea, (engine::Rect{0, 40, 720, 1200}));
    EXPECT_EQ(app.Device().operatingSystem, "Android OS 8.0.0 / API-26 (OPR6)");

    app.SetTargetFrameRate(30);
    EXPECT_EQ(app.TargetFrameRate(), 30);
    app.OpenURL("mailto:support@example.com?subject=Hi");
    app.OpenURL("");
    EXPECT_THAT(world.Backend().OpenedUrls(), ElementsAre("mailto:support@example.com?subject=Hi"));
    EXPECT_TRUE(world.Log().Contains("OpenURL was given an empty URL", engine::LogLevel::Error));
}

TEST(PlayerApplication, PrefsLiveInTheDataFolderAndAreSavedAtShutdown) {
    auto dir = std::filesystem::temp_directory_path() / "drill-core-prefs-test";
    // The folder name is fixed, so a prefs.json left by an aborted run would otherwise satisfy the
    // exists check below.
    std::filesystem::remove_all(dir);
    {
        TestWorldOptions options;
        options.dataDir = dir / "nested";  // missing: created
        TestWorld world(options);
        // Nothing saves explicitly; the file is written when the world is destroyed at the end of
        // this block.
        world.App().GetPrefs().SetInt("runs", 3);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "nested" / "prefs.json"));
    {
        TestWorldOptions options;
        options.dataDir = dir / "nested";
        TestWorld world(options);
        // A second world on the same folder reads the value back, which proves the content and not
        // just that a file exists.
        EXPECT_EQ(world.App().GetPrefs().GetInt("runs"), 3);
    }
    std::filesystem::remove_all(dir);
}

TEST(PlayerApplication, UnusableDataFolderIsReportedByNameAndTheGameStillRuns) {
    auto file = std::filesystem::temp_directory_path() / "drill-core-not-a-folder";
    { std::ofstream(file) << "x"; }
    TestWorldOptions options;
    options.dataDir = file / "data";  // its parent is a file: cannot be made
    TestWorld world(options);
    EXPECT_FALSE(world.App().DataFolderUsable());
    EXPECT_TRUE(
        world.Log().Contains("Data folder '" + (file / "data").string() + "'", engine::LogLevel::Error));
    // The unusable folder is logged as an error but does not stop the loop.
    world.Step(3);
    EXPECT_EQ(world.Time().FrameCount(), 3u);
    std::filesystem::remove(file);
}

}  // namespace
