/*
 * Turns a fixed-layout timestamp such as 2024-03-01T12:00:00+02:00 into a UTC time point, reading
 * each number at a known offset and returning nullopt for text that does not fit.
 */
#include <engine/core/wall_clock.h>

#include <charconv>

namespace engine {

namespace {

// Checks each character first because from_chars alone would accept "-1" or stop early at "1x"; on
// failure out is untouched.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) {
        return false;
    }
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    std::from_chars(text.data() + at, text.data() + at + count, out);
    return true;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> ParseUtcTimestamp(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The 19 characters of date and time plus at least one of zone keep the fixed indexes below in
    // range.
    if (text.size() < 20 || !Digits(text, 0, 4, year) || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != ' ') ||
        !Digits(text, 11, 2, hour) || text[13] != ':' || !Digits(text, 14, 2, minute) || text[16] != ':' ||
        !Digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    int offsetMinutes = 0;
    // Fractional seconds would land here and be rejected.
    const std::string_view zone = text.substr(19);
    if (zone == "Z") {
        offsetMinutes = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int hours = 0, minutes = 0;
        if (!Digits(zone, 1, 2, hours) || !Digits(zone, 4, 2, minutes) || hours > 23 || minutes > 59) {
            return std::nullopt;
        }
        // The sign covers the minutes too: "-05:30" gives -330.
        offsetMinutes = (zone[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
    } else {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // ok() refuses dates such as 30 February; a leap second written as 60 also fails.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    using namespace std::chrono;
    // Subtracting the offset gives UTC: 12:00 at +02:00 becomes 10:00.
    const sys_seconds at =
        sys_days(date) + hours(hour) + minutes(minute) + seconds(second) - minutes(offsetMinutes);
    return time_point_cast<system_clock::duration>(at);
}

}  // namespace engine
