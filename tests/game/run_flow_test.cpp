#include "game_world.h"

#include <drill/drill_model.h>
#include <drill/run_states.h>
#include <drill/run_windows.h>

#include <gtest/gtest.h>

namespace drill {
namespace {

TEST(RunFlow, Smoke) {
    testing::GameWorld g;
    ASSERT_NE(g.scene, nullptr);
    g.world.Step(2);
    for (const auto& l : g.world.Log().Lines()) {
        std::printf("%d %s\n", static_cast<int>(l.level), l.text.c_str());
    }
}

}  // namespace
}  // namespace drill
