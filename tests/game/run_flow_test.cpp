#include "game_world.h"

#include <drill/autoplayer.h>
#include <drill/drill_model.h>
#include <drill/run_states.h>
#include <drill/run_windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace drill {
namespace {

std::vector<std::string> StateLines(const testing::GameWorld& g) {
    std::vector<std::string> out;
    for (const std::string& line : g.world.Log().Texts(engine::LogLevel::Error)) {
        if (line == "InitState" || line == "StartState" || line == "RunState" || line == "WinState") {
            out.push_back(line);
        }
    }
    return out;
}

std::vector<AutoplayRunReport> Autoplay(testing::GameWorld& g, int runs, std::uint32_t seed) {
    Autoplayer player(g.world.Player(), runs, seed);
    player.Attach();
    EXPECT_TRUE(g.world.StepUntil([&] { return player.Done(); }, 20000 * runs));
    EXPECT_FALSE(player.Failed()) << player.Failure();
    return player.Reports();
}

TEST(RunFlow, ScriptedRunsGoThroughEveryStateInOrder) {
    testing::GameWorld g;
    ICoreGameplay& core = g.Scene().Resolve<ICoreGameplay>();
    DrillRotator& rotator = *g.Find<DrillRotator>();
    const std::vector<AutoplayRunReport> reports = Autoplay(g, 2, 3);

    EXPECT_EQ(StateLines(g), (std::vector<std::string>{"InitState", "StartState", "RunState", "WinState",
                                                       "StartState", "RunState", "WinState"}));
    ASSERT_EQ(reports.size(), 2u);
    const float distance = g.config->core.MoverConfig.Distance;
    int switches = 0;
    for (const AutoplayRunReport& r : reports) {
        EXPECT_GT(r.distance, distance);
        EXPECT_LT(r.distance, distance + 1.0f);
        EXPECT_GE(r.drillSwitches, 2);
        // The scripted player drags to at least 0.7: at most about 43 seconds of 60 frames.
        EXPECT_LT(r.frames, 60u * 45u);
        EXPECT_GT(r.frames, 60u * 20u);
        switches += r.drillSwitches;
    }
    EXPECT_EQ(rotator.Counter(), switches);
    EXPECT_EQ(core.GetMover()->EndDistanceAction().HandlerCount(), 0u) << "RunState has been switched off";
    EXPECT_TRUE(g.Find<WinWindow>()->WinButton()->IsInteractable());
}

TEST(RunFlow, SameSeedSameRuns) {
    auto play = [](std::uint32_t seed) {
        testing::GameWorld g(LoadGameConfig(DefaultAssetsDir()), seed);
        std::vector<std::string> lines;
        for (const AutoplayRunReport& r : Autoplay(g, 2, seed)) {
            lines.push_back(std::to_string(r.frames) + " " + std::to_string(r.distance) + " " +
                            std::to_string(r.drillSwitches));
        }
        return lines;
    };
    const auto first = play(21);
    EXPECT_EQ(first, play(21));
    EXPECT_NE(first, play(22));
}

// Plays a run by hand: the speed control straight to a value, then waits for the win button.
void FinishRun(testing::GameWorld& g, float speed) {
    g.Find<LevelInfoWindow>()->SpeedSlider()->SetValue(speed);
    WinWindow& win = *g.Find<WinWindow>();
    ASSERT_TRUE(g.world.StepUntil(
        [&] { return win.gameObject().ActiveSelf() && win.WinButton()->IsInteractable(); }, 60 * 60));
}

TEST(RunFlow, EveryRunStartsStoppedAtTheTopWithTheBarAndTheControlsAtRest) {
    testing::GameWorld g;
    g.world.Step(2);
    LevelInfoWindow& window = *g.Find<LevelInfoWindow>();
    DrillContainer& rig = *g.Find<DrillContainer>();
    const Mover& model = dynamic_cast<const Mover&>(*g.Scene().Resolve<ICoreGameplay>().GetMover());
    engine::Transform& mover = *rig.MoverTransform();
    const engine::Vector3 start = mover.Position();
    const engine::Quaternion leverAtRest = window.Lever()->transform().LocalRotation();
    FinishRun(g, 1.0f);
    EXPECT_FALSE(window.gameObject().ActiveSelf());
    // The run window went with its listeners: the control no longer reaches the model.
    EXPECT_EQ(window.SpeedSlider()->OnValueChanged().HandlerCount(), 0u);

    g.Find<WinWindow>()->WinButton()->Press();
    g.world.Step(2);
    ASSERT_TRUE(window.gameObject().ActiveSelf());
    EXPECT_TRUE(engine::Vector3::Near(mover.Position(), start));
    EXPECT_FLOAT_EQ(window.DistanceSlider()->NormalizedValue(), 0.0f);
    // The control shows what the model does: stopped, with the lever back at its start.
    EXPECT_FLOAT_EQ(window.SpeedSlider()->Value(), window.SpeedSlider()->MinValue());
    EXPECT_FLOAT_EQ(model.Speed(), window.SpeedSlider()->Value());
    EXPECT_LT(engine::Quaternion::Angle(window.Lever()->transform().LocalRotation(), leverAtRest), 0.01f);
    g.world.Step(30);
    EXPECT_TRUE(engine::Vector3::Near(mover.Position(), start));

    // The drill button at speed 0 changes the head and nothing moves.
    DrillType* before = rig.Rotator()->CurrentDrill();
    window.ChangeDrillButton()->Press();
    g.world.Step(5);
    EXPECT_NE(rig.Rotator()->CurrentDrill(), before);
    EXPECT_TRUE(engine::Vector3::Near(mover.Position(), start));

    // Full speed again is a change the model hears of (at full, a drag used to reach nothing).
    window.SpeedSlider()->SetValue(1.0f);
    EXPECT_FLOAT_EQ(model.Speed(), 1.0f);
    g.world.Step(30);
    EXPECT_LT(mover.Position().z, start.z);
    EXPECT_GT(window.DistanceSlider()->NormalizedValue(), 0.0f);
    EXPECT_EQ(StateLines(g).size(), 6u);
}

// A slider whose minimum is not a standstill: the model starts each run at the shown minimum.
TEST(RunFlow, ARunStartsAtTheSpeedTheSliderShowsEvenAboveZero) {
    GameConfig config = LoadGameConfig(DefaultAssetsDir());
    config.windows.speedMinValue = 0.25f;
    testing::GameWorld g(config);
    g.world.Step(2);
    const Mover& model = dynamic_cast<const Mover&>(*g.Scene().Resolve<ICoreGameplay>().GetMover());
    EXPECT_FLOAT_EQ(g.Find<LevelInfoWindow>()->SpeedSlider()->Value(), 0.25f);
    EXPECT_FLOAT_EQ(model.Speed(), 0.25f);
}

// Played through real touches, run after run: whenever the run window shows, its slider and the model
// agree, at every frame, including the first frames of the second run.
TEST(RunFlow, ShownSpeedAndModelSpeedAgreeAtEveryFrameOfEveryRun) {
    testing::GameWorld g;
    const Mover& model = dynamic_cast<const Mover&>(*g.Scene().Resolve<ICoreGameplay>().GetMover());
    LevelInfoWindow& window = *g.Find<LevelInfoWindow>();
    Autoplayer player(g.world.Player(), 2, 5);
    player.Attach();
    int shownFrames = 0, disagreements = 0, secondRunMovingFrames = 0;
    ASSERT_TRUE(g.world.StepUntil(
        [&] {
            if (window.gameObject().ActiveInHierarchy()) {
                ++shownFrames;
                if (model.Speed() != window.SpeedSlider()->Value()) {
                    ++disagreements;
                }
                if (player.Reports().size() == 1 && model.Speed() > 0.0f) {
                    ++secondRunMovingFrames;
                }
            }
            return player.Done();
        },
        40000));
    EXPECT_FALSE(player.Failed()) << player.Failure();
    EXPECT_GT(shownFrames, 2 * 60 * 20);
    EXPECT_EQ(disagreements, 0);
    EXPECT_GT(secondRunMovingFrames, 60 * 20) << "the second run is driven by the same drag";
    // Half-way through each run the scripted player changes the speed with the lever.
    EXPECT_GE(g.Find<LeverHandle>()->Moves(), 2u);
}

TEST(RunFlow, ALostRunWindowIsReportedAndTheFlowStopsAtTheNextStart) {
    testing::GameWorld g;
    g.world.Step(1);
    g.scene->Manager().DestroyImmediate(g.Find<LevelInfoWindow>()->gameObject());
    g.Scene().Resolve<ICoreGameplay>().GetMover()->SetSpeed(1.0f);
    WinWindow& win = *g.Find<WinWindow>();
    ASSERT_TRUE(g.world.StepUntil([&] { return win.WinButton()->IsInteractable(); }, 60 * 60));
    EXPECT_TRUE(g.world.Log().Contains("View not found: LevelInfoWindow"));
    win.WinButton()->Press();
    g.world.Step(5);
    EXPECT_EQ(StateLines(g),
              (std::vector<std::string>{"InitState", "StartState", "RunState", "WinState", "StartState"}));
}

TEST(RunFlow, ScriptedPlayerGivesUpWhenNoRunCanStart) {
    testing::GameWorld g;
    g.world.Step(1);
    g.scene->Manager().DestroyImmediate(g.Find<LevelInfoWindow>()->gameObject());
    Autoplayer player(g.world.Player(), 1, 1);
    player.Attach();
    ASSERT_TRUE(g.world.StepUntil([&] { return player.Done(); },
                                  static_cast<int>(Autoplayer::kMaxFramesPerRun) + 10));
    EXPECT_TRUE(player.Failed());
    EXPECT_EQ(player.Failure(),
              "no run window opened within " + std::to_string(Autoplayer::kMaxFramesPerRun) + " frames");
    EXPECT_TRUE(player.Reports().empty());
}

}  // namespace
}  // namespace drill
