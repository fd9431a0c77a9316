/*
 * Drives a game through virtual time with no display and checks what its code observes. A probe
 * component writes one line of input state per frame; the fixture loads it, runs one frame and
 * empties the record, so an expected list starts at the first frame a test causes. The remaining
 * tests compare runs of the clock, stall it in two ways, and check the log capture and the data
 * folder.
 */
#include <engine/core/player.h>
#include <engine/log.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <platform/headless/test_world.h>

#include <vector>

namespace {

using engine::TouchPhase;
using engine::Vector2;
using platform::headless::TestWorld;
using ::testing::ElementsAre;

// Records what the input looks like to game code each frame.
struct InputProbe : engine::Component {
    std::vector<std::string> seen;
    void Update() override {
        const engine::Input& in = GetPlayer().GetInput();
        std::string line;
        if (in.GetMouseButtonDown(0)) {
            line += "down ";
        }
        if (in.GetMouseButtonUp(0)) {
            line += "up ";
        }
        for (std::size_t i = 0; i < in.TouchCount(); ++i) {
            const engine::Touch& t = in.GetTouch(i);
            // Finger 2 in phase 1 at (6, 5) gives "touch2:1@6,5 "; the casts drop fractions, and
            // the trailing space is part of the expected text.
            line += "touch" + std::to_string(t.fingerId) + ":" + std::to_string(static_cast<int>(t.phase)) +
                    "@" + std::to_string(static_cast<int>(t.position.x)) + "," +
                    std::to_string(static_cast<int>(t.position.y)) + " ";
        }
        // Frames without input add an empty line, so an index in the list is also a frame number.
        seen.push_back(line);
    }
};

class TestWorldTest : public ::testing::Test {
  protected:
    TestWorldTest() {
        world.RegisterScene("Probe",
                            [](engine::Scene& s) { s.CreateGameObject("Probe").AddComponent<InputProbe>(); });
        world.LoadScene("Probe");
        world.Step(1);
        probe = world.Scenes().FindFirstObjectOfType<InputProbe>();
        probe->seen.clear();
    }
    TestWorld world;
    InputProbe* probe = nullptr;
};

TEST_F(TestWorldTest, ClickIsAPressOnOneFrameAndAReleaseOnTheNext) {
    // Click runs the press and release frames itself; the step after it adds the third, empty
    // line.
    world.Click({40, 60});
    world.Step(1);
    EXPECT_THAT(probe->seen, ElementsAre("down touch0:0@40,60 ", "up touch0:3@40,60 ", ""));
}

TEST_F(TestWorldTest, InjectedTouchesArriveOnTheNextFrame) {
    world.Touch(2, {5, 5}, TouchPhase::Began);
    world.Touch(4, {9, 9}, TouchPhase::Began);
    world.Step(1);
    // Finger 4 gets no event for this frame, yet stays down and is reported in phase 2 at its old
    // position.
    world.Touch(2, {6, 5}, TouchPhase::Moved);
    world.Step(1);
    world.Touch(2, {6, 5}, TouchPhase::Ended);
    world.Touch(4, {9, 9}, TouchPhase::Canceled);
    world.Step(2);
    EXPECT_THAT(probe->seen, ElementsAre("touch2:0@5,5 touch4:0@9,9 ", "touch2:1@6,5 touch4:2@9,9 ",
                                         "touch2:3@6,5 touch4:4@9,9 ", ""));
}

TEST_F(TestWorldTest, StepsRunVirtualTimeFastAndRepeatably) {
    auto run = [] {
        TestWorld w;
        w.StepSeconds(10.0);  // ten seconds of game at 60 frames per second
        return std::make_pair(w.Time().FrameCount(), w.Time().TimeSinceStart());
    };
    auto a = run();
    auto b = run();
    // This compares the times exactly, so two runs must match to the last bit.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.first, 600u);
    EXPECT_NEAR(a.second, 10.0, 1e-3);

    int frames = 0;
    // The condition first holds on its sixth call, within the limit of 10; the next one never
    // holds, so its limit of 3 ends it.
    EXPECT_TRUE(world.StepUntil([&] { return ++frames > 5; }, 10));
    EXPECT_FALSE(world.StepUntil([] { return false; }, 3));
}

// StepSeconds returns when the virtual clock cannot reach the end, instead of spinning forever.
TEST(TestWorldClock, StepSecondsReturnsWhenTheClockStopsMoving) {
    {
        TestWorld shutDown;
        shutDown.Player().Shutdown();  // its frames no longer run
        shutDown.StepSeconds(1.0);
        EXPECT_DOUBLE_EQ(shutDown.Time().RealtimeSinceStartup(), 0.0);
    }
    {
        TestWorld tiny;
        // The clock must be near one second first: doubles there are about 2e-16 apart, so adding
        // 1e-30 changes nothing, whereas from zero it would still advance.
        tiny.Step(60);
        const double before = tiny.Time().RealtimeSinceStartup();
        tiny.Backend().SetFrameDelta(1e-30);  // lost to rounding next to one second
        tiny.StepSeconds(1.0);
        EXPECT_DOUBLE_EQ(tiny.Time().RealtimeSinceStartup(), before);
    }
}

TEST_F(TestWorldTest, CapturesTheLogAndCleansUpItsTemporaryDataFolder) {
    std::filesystem::path dir;
    {
        TestWorld w;
        dir = w.DataDir();
        EXPECT_TRUE(std::filesystem::is_directory(dir));
        engine::log::Error("probe error line");
        EXPECT_TRUE(w.Log().Contains("probe error line", engine::LogLevel::Error));
    }
    EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
