/*
 * Checks the conversions between seconds, clock text and Unix time at their edges: whole days
 * dropped from the text, negative input, fractions of a second, and dates outside the signed
 * 32-bit range.
 */
#include <fw/app/tasks/date_time_extensions.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;
namespace dt = fw::app::DateTimeExtensions;

TEST(DateTimeExtensions, ToHhMmSsShowsHoursWithinTheDay) {
    // Whole days are dropped and the sign is ignored: 90000 - 86400 = 3600 gives 01:00:00. The
    // minimum has no positive counterpart in 32 bits. Its size, 2147483648, leaves 11648 after
    // whole days, which is 3 h, 14 min and 8 s.
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {0, "00:00:00"},
        {59, "00:00:59"},
        {3725, "01:02:05"},
        {86399, "23:59:59"},
        {90000, "01:00:00"},
        {-3725, "01:02:05"},
        {std::numeric_limits<std::int32_t>::min(), "03:14:08"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(dt::ToHhMmSs(seconds), text) << seconds;
    }
}

TEST(DateTimeExtensions, UnixTimeRoundTripsAndTruncates) {
    const sys_days epoch = 1970y / January / 1;
    EXPECT_EQ(dt::ToUnixTime(epoch + 30s), 30);
    EXPECT_EQ(dt::ToUnixTime(epoch + 30s + 999ms), 30);
    EXPECT_EQ(dt::ToUnixTime(epoch - 1500ms), -1);  // toward zero, as a cast of the seconds would

    const sys_days day = 2024y / March / 5;
    const auto noonish = day + 12h + 34min + 56s;
    const std::int32_t seconds = dt::ToUnixTime(noonish);
    EXPECT_EQ(seconds, 1709642096);
    // The chosen time has no fraction of a second, so converting back gives exactly the same
    // point.
    EXPECT_EQ(dt::FromUnixTime(seconds), noonish);
    EXPECT_EQ(dt::FromUnixTime(0), epoch);
}

TEST(DateTimeExtensions, TimesBeyondThe32BitRangeClampToItsEnds) {
    const sys_days far = 2100y / January / 1;
    EXPECT_EQ(dt::ToUnixTime(far), std::numeric_limits<std::int32_t>::max());
    const sys_days past = 1800y / January / 1;
    EXPECT_EQ(dt::ToUnixTime(past), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
