/*
 * Timestamp parsing is checked against calendar dates, and then the headless backend is given a
 * UTC time or a network state that the application must report. Frame steps carry the wall clock
 * along, while a direct jump of the wall clock leaves the frame clock alone.
 */
#include <engine/core/application.h>
#include <engine/core/wall_clock.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

// Widens whole seconds to the clock's own tick, so that results and expected values have the same
// type.
system_clock::time_point At(sys_seconds seconds) {
    return time_point_cast<system_clock::duration>(seconds);
}

TEST(ParseUtcTimestamp, ReadsUtcAndOffsetsAndRefusesTheRest) {
    const auto tenUtc = At(sys_days(2026y / January / 1) + 10h);
    EXPECT_EQ(engine::ParseUtcTimestamp("2026-01-01T10:00:00Z"), tenUtc);
    EXPECT_EQ(engine::ParseUtcTimestamp("2026-01-01 10:00:00Z"), tenUtc);
    // An offset is subtracted to reach UTC: 12:30 minus 2:30 is 10:00. In the next line, 23:00
    // plus 11 hours crosses into the new year.
    EXPECT_EQ(engine::ParseUtcTimestamp("2026-01-01T12:30:00+02:30"), tenUtc);
    EXPECT_EQ(engine::ParseUtcTimestamp("2025-12-31T23:00:00-11:00"), tenUtc);
    EXPECT_EQ(engine::ParseUtcTimestamp("2028-02-29T00:00:00Z"), At(sys_days(2028y / February / 29)));
    // Covers missing parts, a missing zone, values out of range, a one-digit offset hour and
    // trailing text.
    for (const char* bad : {"", "2026-01-01", "2026-01-01T10:00:00", "2026-13-01T10:00:00Z",
                            "2026-02-30T10:00:00Z", "2026-01-01T24:00:00Z", "2026-01-01T10:00:00+2:00",
                            "2026-01-01T10:00:00Zjunk", "yyyy-01-01T10:00:00Z"}) {
        EXPECT_FALSE(engine::ParseUtcTimestamp(bad).has_value()) << bad;
    }
}

TEST(HeadlessWallClock, RunsWithVirtualTimeAndJumpsWithoutMovingFrames) {
    platform::headless::TestWorld world;
    engine::Application& app = world.App();
    const auto start = At(sys_days(2026y / March / 10) + 8h);
    world.Backend().SetUtcNow(start);
    world.Backend().SetUtcOffsetSeconds(3600);
    EXPECT_EQ(app.UtcNow(), start);
    EXPECT_EQ(app.UtcOffsetSeconds(), 3600);

    world.Step(60, 0.5);  // thirty seconds of game
    EXPECT_EQ(duration_cast<seconds>(app.UtcNow() - start), 30s);

    // Taken after the steps, so the exact comparison below sees only the effect of the jump.
    const double frameClock = world.Backend().Now();
    world.Backend().AdvanceWallClock(days(7));
    EXPECT_EQ(duration_cast<seconds>(app.UtcNow() - start), days(7) + 30s);
    EXPECT_EQ(world.Backend().Now(), frameClock);
}

TEST(HeadlessReachability, IsOnlineUntilSwitchedOff) {
    platform::headless::TestWorld world;
    EXPECT_EQ(world.App().InternetReachability(), engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    world.Backend().SetOnline(false);
    EXPECT_EQ(world.App().InternetReachability(), engine::NetworkReachability::NotReachable);
    world.Backend().SetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(world.App().InternetReachability(),
              engine::NetworkReachability::ReachableViaCarrierDataNetwork);
}

}  // namespace
