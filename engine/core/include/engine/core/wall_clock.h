#pragma once
// Reading wall-clock timestamps given by people (command lines, test set-ups).

#include <chrono>
#include <optional>
#include <string_view>

namespace engine {

// "YYYY-MM-DDTHH:MM:SS" followed by "Z" or a "+HH:MM"/"-HH:MM" offset (a space may stand for the "T").
// Empty when the text is not of that form or names no real date and time.
std::optional<std::chrono::system_clock::time_point> ParseUtcTimestamp(std::string_view text);

}  // namespace engine
