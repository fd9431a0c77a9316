// Touch gestures: drags above the threshold, holds after the delay, one followed finger, ends for every
// lifted or cancelled finger, recovery from a finger the platform dropped, the mouse variant, and the
// settings asset.
#include <fw/input/player_input.h>

#include <engine/json/config_assets.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::TouchPhase;
using engine::Vector2;
using fw::input::IInputListener;
using fw::input::PlayerInputSettings;
using fw::input::TouchPushPlayerInput;

// Keeps what the tests compare: the offset of each drag, the clock time of each hold, and a count
// of ends. Hold and drag positions are dropped, so no test here can tell where a gesture took
// place.
struct Recorder final : IInputListener {
    std::vector<Vector2> drags;  // offsets
    std::vector<double> holds;   // times
    int ends = 0;
    // Borrowed, and read without a null check in OnInputHold, so it has to be set before the first
    // hold can arrive; both users set it before they subscribe.
    const engine::Time* time = nullptr;
    void OnInputHold(Vector2) override { holds.push_back(time->TimeSinceStart()); }
    void OnInputDrag(Vector2, Vector2 offset) override { drags.push_back(offset); }
    void OnInputFinished() override { ++ends; }
};

// A 1000 x 1000 screen, so a pixel is a thousandth of it; the touches are written straight into an
// Input the way a backend would, and the Player's clock moves on with each frame.
class TouchInputTest : public ::testing::Test {
  protected:
    TouchInputTest() : input_(touches_, world_.Time(), screen_) {
        recorder_.time = &world_.Time();
        input_.Subscribe(recorder_);
    }

    // One frame: the given touches (finger, position, phase), then the tick.
    void Frame(std::initializer_list<engine::Touch> touches) {
        // The clock moves first, so the tick sees the new time, and the touches are written
        // between BeginFrame and EndFrame before Tick reads them. Ticking earlier would act on the
        // previous frame's fingers.
        world_.Step();
        touches_.BeginFrame();
        for (const engine::Touch& t : touches) {
            touches_.SetTouch(t.fingerId, t.position, t.phase);
        }
        touches_.EndFrame();
        input_.Tick();
    }
    static engine::Touch T(int finger, Vector2 p, TouchPhase phase) { return {finger, p, {}, phase}; }

    // The order of these members matters: C++ builds them as declared, and input_ is constructed
    // from the screen, the world's clock and touches_, so those three must come before it.
    engine::ScreenInfo screen_{1000, 1000, 160.0f, {0, 0, 1000, 1000}};
    platform::headless::TestWorld world_;
    engine::Input touches_;
    TouchPushPlayerInput input_;
    Recorder recorder_;
};

TEST_F(TouchInputTest, MovesBelowTheThresholdNeitherDragNorHoldAndMovesAboveDragByScreenFraction) {
    Frame({T(0, {100, 100}, TouchPhase::Began)});
    // Each step is 5 px, or 5 / 1000 = 0.005 of the screen, but the thirty together make 150 px.
    // No drag therefore means the threshold applies to the move of one frame and not to the
    // distance from where the finger landed. No hold means a finger that keeps reporting Moved
    // does not count as resting.
    for (int i = 1; i <= 30; ++i) {  // half a second of 0.5 % moves
        Frame({T(0, {100.0f + 5.0f * static_cast<float>(i), 100}, TouchPhase::Moved)});
    }
    EXPECT_TRUE(recorder_.drags.empty());
    EXPECT_TRUE(recorder_.holds.empty());
    // The loop left the finger at x = 100 + 150 = 250, so this is a step of 20 px and 30 px, which
    // gives offsets of 0.02 and 0.03.
    Frame({T(0, {270, 130}, TouchPhase::Moved)});
    ASSERT_EQ(recorder_.drags.size(), 1u);
    EXPECT_NEAR(recorder_.drags[0].x, 0.02f, 1e-6f);
    EXPECT_NEAR(recorder_.drags[0].y, 0.03f, 1e-6f);
}

TEST_F(TouchInputTest, AFingerRestingHoldsEveryFrameOnceTheDelayHasPassed) {
    Frame({T(0, {100, 100}, TouchPhase::Began)});
    Frame({T(0, {150, 100}, TouchPhase::Moved)});
    // Read after Frame has advanced the clock, so this is the time the tick saw when it handled
    // the 50 px drag, the moment the delay counts from.
    const double lastMove = world_.Time().TimeSinceStart();
    for (int i = 0; i < 18; ++i) {  // 0.3 s
        Frame({T(0, {150, 100}, TouchPhase::Stationary)});
    }
    // An ASSERT, because front() and back() below are undefined on an empty vector.
    ASSERT_FALSE(recorder_.holds.empty());
    // The window runs from 0.2 to 0.225 s. At 60 frames a second the thirteenth resting frame, 13
    // / 60 = 0.217 s after the move, falls inside it; a hold one frame later, at 0.233 s, would
    // fail.
    EXPECT_GT(recorder_.holds.front() - lastMove, 0.2);
    EXPECT_LT(recorder_.holds.front() - lastMove, 0.2 + 1.5 / 60.0);
    // Every frame from then on.
    const double span = recorder_.holds.back() - recorder_.holds.front();
    // A run of n holds with no gap spans n - 1 frames: holds on frames 13 to 18 are six calls over
    // 5 / 60 s, and 5 = 6 - 1. A skipped frame would make the span too long.
    EXPECT_NEAR(span * 60.0, static_cast<double>(recorder_.holds.size() - 1), 1e-3);
}

TEST_F(TouchInputTest, ASecondFingerIsIgnoredUntilTheFirstLiftsYetItsLiftStillEndsInput) {
    Frame({T(0, {100, 100}, TouchPhase::Began)});
    Frame({T(0, {100, 100}, TouchPhase::Stationary), T(1, {500, 500}, TouchPhase::Began)});
    // Finger 1 moves 200 px, a fifth of the width and far above the threshold, so an empty drag
    // list can only mean that it is not followed.
    Frame({T(0, {100, 100}, TouchPhase::Stationary), T(1, {700, 500}, TouchPhase::Moved)});
    EXPECT_TRUE(recorder_.drags.empty());
    // An end is reported for a finger that was never the main one, while the main finger stays 0.
    // Listeners must not take an end to mean that no finger is left.
    Frame({T(0, {100, 100}, TouchPhase::Stationary), T(1, {700, 500}, TouchPhase::Ended)});
    EXPECT_EQ(recorder_.ends, 1);
    EXPECT_EQ(input_.MainTouchId(), 0);
    Frame({T(0, {100, 100}, TouchPhase::Ended)});
    EXPECT_EQ(recorder_.ends, 2);
    EXPECT_EQ(input_.MainTouchId(), -1);
    // A new finger is followed from its first frame.
    Frame({T(2, {300, 300}, TouchPhase::Began)});
    // No drag has been recorded up to here, so the single one expected comes from finger 2 and its
    // 100 px step.
    Frame({T(2, {400, 300}, TouchPhase::Moved)});
    ASSERT_EQ(recorder_.drags.size(), 1u);
    EXPECT_EQ(input_.MainTouchId(), 2);
}

TEST_F(TouchInputTest, ACancelledMainTouchReportsItsEndAndReleasesTheFinger) {
    Frame({T(0, {100, 100}, TouchPhase::Began)});
    Frame({T(0, {100, 100}, TouchPhase::Canceled)});
    EXPECT_EQ(recorder_.ends, 1);
    EXPECT_EQ(input_.MainTouchId(), -1);
}

TEST_F(TouchInputTest, ALostMainFingerWithAnotherDownRecoversNextFrameWithOneError) {
    Frame({T(0, {100, 100}, TouchPhase::Began)});
    Frame({T(0, {100, 100}, TouchPhase::Stationary), T(1, {500, 500}, TouchPhase::Began)});
    // The platform drops finger 0 without an end phase: only finger 1 is left.
    touches_ = engine::Input{};
    // The assignment replaced the contents of the Input that input_ already reads, so this tick
    // finds its main finger gone. The loss counts as one end in that same frame.
    Frame({T(1, {500, 500}, TouchPhase::Stationary)});
    EXPECT_EQ(recorder_.ends, 1);
    // Five steps of 50 px give five drags, so not even the first step, from 500 to 550, is spent
    // on picking up the new finger.
    for (int i = 1; i <= 5; ++i) {
        Frame({T(1, {500.0f + 50.0f * static_cast<float>(i), 500}, TouchPhase::Moved)});
    }
    EXPECT_EQ(input_.MainTouchId(), 1);
    EXPECT_EQ(recorder_.drags.size(), 5u);
    // One entry over six frames: the lost id is given up at once and not looked for again on each
    // tick.
    EXPECT_EQ(world_.Log().Count("Cannot find touch by fingerId: 0"), 1u);
}

TEST_F(TouchInputTest, UnsubscribedListenersHearNothing) {
    // The fixture's constructor subscribed the recorder; the 200 px drag and the lift that follow
    // would both be recorded without this call.
    input_.Unsubscribe(recorder_);
    Frame({T(0, {100, 100}, TouchPhase::Began)});
    Frame({T(0, {300, 100}, TouchPhase::Moved)});
    Frame({T(0, {300, 100}, TouchPhase::Ended)});
    EXPECT_TRUE(recorder_.drags.empty());
    EXPECT_EQ(recorder_.ends, 0);
}

TEST(MouseInput, SmallMovesDoNotRestartTheHoldTimerAndReleaseEndsInput) {
    platform::headless::TestWorld world;
    engine::Input mouse;
    engine::ScreenInfo screen{1000, 1000, 160.0f, {0, 0, 1000, 1000}};
    fw::input::EditorPlayerInput input(mouse, world.Time(), screen);
    Recorder recorder;
    recorder.time = &world.Time();
    input.Subscribe(recorder);
    auto frame = [&](bool down, Vector2 p) {
        world.Step();
        mouse.BeginFrame();
        mouse.SetMousePosition(p);
        mouse.SetMouseButton(0, down);
        mouse.EndFrame();
        input.Tick();
    };
    // The same 5 px steps as in the touch test, but here holds are expected: with the mouse, a
    // move below the threshold still lets the hold timer run.
    for (int i = 0; i < 18; ++i) {  // 0.3 s of 0.5 % moves
        frame(true, {100.0f + 5.0f * static_cast<float>(i), 100});
    }
    EXPECT_TRUE(recorder.drags.empty());
    EXPECT_FALSE(recorder.holds.empty());
    // The loop ended at x = 100 + 17 * 5 = 185, so this jump is 115 px, or 0.115 of the width, and
    // makes the only drag.
    frame(true, {300, 100});
    EXPECT_EQ(recorder.drags.size(), 1u);
    // Two frames with the button up but one end: it is the change from down to up that counts, not
    // the state.
    frame(false, {300, 100});
    frame(false, {300, 100});
    EXPECT_EQ(recorder.ends, 1);
}

TEST(PlayerInputSettingsAsset, ReadsTheShippedFileAndRefusesBadValuesNamingFileAndMember) {
    engine::json::ConfigAssets assets(DRILL_ASSETS_DIR);
    const auto& shipped = assets.Get<PlayerInputSettings>(PlayerInputSettings::kAssetName);
    EXPECT_FLOAT_EQ(shipped.MoveThreshold(), 0.01f);
    EXPECT_FLOAT_EQ(shipped.HoldDelay(), 0.2f);
    struct Case {
        const char* json;
        const char* member;
    };
    // One value out of range, one of the wrong type and one misspelt name, which must be refused
    // and not silently skipped.
    for (const Case& c :
         {Case{R"({"holdDelay": -1})", "holdDelay"}, Case{R"({"moveThreshold": "x"})", "moveThreshold"},
          Case{R"({"holdDelayy": 1})", "holdDelayy"}}) {
        SCOPED_TRACE(c.json);
        try {
            engine::json::ReadAsset<PlayerInputSettings>(c.json, "PlayerInputSettings.json");
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const engine::json::AssetError& e) {
            EXPECT_NE(std::string(e.what()).find("PlayerInputSettings.json"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.member), std::string::npos) << e.what();
        }
    }
}

}  // namespace
