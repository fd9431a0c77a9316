#include "game_world.h"

#include <drill/autoplayer.h>
#include <drill/drill_model.h>
#include <drill/run_states.h>
#include <drill/run_windows.h>

#include <gtest/gtest.h>

namespace drill {
namespace {

TEST(RunFlow, AutoplayTwoRuns) {
    testing::GameWorld g;
    ASSERT_NE(g.scene, nullptr);
    Autoplayer player(g.world.Player(), g.world.Backend(), 2, 3);
    player.Attach();
    ASSERT_TRUE(g.world.StepUntil([&] { return player.Done(); }, 20000));
    EXPECT_FALSE(player.Failed()) << player.Failure();
    for (const auto& r : player.Reports()) {
        std::printf("run %d frames %llu distance %.2f switches %d\n", r.run, (unsigned long long)r.frames,
                    r.distance, r.drillSwitches);
    }
    for (const auto& t : g.world.Log().Texts(engine::LogLevel::Error)) {
        std::printf("E %s\n", t.c_str());
    }
}

}  // namespace
}  // namespace drill
