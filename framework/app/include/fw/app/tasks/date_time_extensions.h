#pragma once
// Conversions between calendar times and Unix seconds, and the "hh:mm:ss" display of a span.
// Times are taken as they are: no time-zone conversion anywhere.

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

namespace fw::app::DateTimeExtensions {

namespace detail {
inline std::int32_t ClampToInt32(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}
}  // namespace detail

// Whole seconds from 1970-01-01 00:00:00 to `dateTime`, truncated toward zero. Times beyond the 32-bit
// range give its nearest end.
template <typename Duration>
std::int32_t ToUnixTime(std::chrono::sys_time<Duration> dateTime) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t>>(dateTime.time_since_epoch());
    return detail::ClampToInt32(seconds.count());
}

// 1970-01-01 00:00:00 plus `seconds`.
inline std::chrono::sys_seconds FromUnixTime(std::int32_t seconds) {
    return std::chrono::sys_seconds(std::chrono::seconds(seconds));
}

// The span as two-digit hours, minutes and seconds ("01:02:05"). Hours are those within the day (0-23):
// whole days are dropped, so 90000 seconds shows as "01:00:00". A negative span shows its magnitude.
std::string ToHhMmSs(std::int32_t seconds);

}  // namespace fw::app::DateTimeExtensions
