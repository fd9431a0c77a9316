// The collector network hears the application's focus through the surviving broadcaster, as it does in
// the program: a focus loss ends the session with the event on disk, the focus back starts the next.

#include "../profile/save_folder.h"
#include "analytics_fixture.h"

#include <fw/app/broadcasters.h>

#include <engine/core/game_object.h>
#include <engine/core/scene.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(CollectorSessions, TheBroadcastersFocusEndsAndStartsSessions) {
    platform::headless::TestWorld world;
    fw::app::MonoEventsBroadcaster* broadcaster = nullptr;
    world.RegisterScene("Game", [&](engine::Scene& scene) {
        broadcaster = &scene.CreateGameObject("Broadcaster").AddComponent<fw::app::MonoEventsBroadcaster>();
    });
    world.LoadScene("Game");
    ASSERT_NE(broadcaster, nullptr);

    player_data_test::SaveFolder folder;
    fw::data::DataContainer data(folder.Root());
    const fw::analytics::AnalyticsSettings settings = analytics_test::FakeSettings();
    analytics_test::FakeClock clock;
    fw::analytics::AmplitudeAnalyticsNetwork network(settings, clock, data, nullptr, nullptr, broadcaster);
    network.Init();
    const auto onDisk = [&] {
        std::ifstream in(folder.Root() / "Analytics" / "events.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };

    clock.now += 60'000;
    world.SetFocus(false);
    EXPECT_EQ(Count(onDisk(), "\"session_end\""), 1u) << onDisk();
    world.SetFocus(true);
    EXPECT_TRUE(network.Client().InSession());
    EXPECT_EQ(network.Queue().Size(), 3u);  // start, end, start
    network.Dispose();
    EXPECT_EQ(Count(onDisk(), "\"session_end\""), 2u);
    world.SetFocus(false);  // after Dispose the network no longer listens
    EXPECT_EQ(network.Queue().Size(), 4u);
}

}  // namespace
