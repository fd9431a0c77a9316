/*
 * Formats a number of seconds as a clock text, ignoring the sign and dropping whole days: 90061
 * gives "01:01:01".
 */
#include <fw/app/tasks/date_time_extensions.h>

#include <cstdio>
#include <cstdlib>

namespace fw::app::DateTimeExtensions {

std::string ToHhMmSs(std::int32_t seconds) {
    // Widened to 64 bits first, since the smallest 32-bit value has no positive 32-bit
    // counterpart.
    const std::int64_t span = std::llabs(static_cast<std::int64_t>(seconds));
    const auto hours = static_cast<int>((span / 3600) % 24);
    const auto minutes = static_cast<int>((span / 60) % 60);
    const auto secs = static_cast<int>(span % 60);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, secs);
    return text;
}

}  // namespace fw::app::DateTimeExtensions
