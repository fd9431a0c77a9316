/*
 * Wraps the inline easing dispatch in an ordinary function, and converts eases to and from names
 * through one table indexed by enumerator value.
 */
#include "engine/tween/ease.h"

#include <array>

#include "ease_curves.h"

namespace engine {

namespace {

// Order must match the Ease enumerators; a missing entry would still compile, leaving an empty
// name at the end.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",    "InSine",     "OutSine",    "InOutSine", "InQuad",    "OutQuad",    "InOutQuad",
    "InCubic",   "OutCubic",   "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",
    "OutQuint",  "InOutQuint", "InExpo",     "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InBack",     "OutBack",    "InOutBack", "InElastic", "OutElastic", "InOutElastic",
    "InBounce",  "OutBounce",  "InOutBounce"};

}  // namespace

float EaseValue(Ease ease, float t) {
    return detail::InlineEase(ease, t);
}

std::string_view EaseName(Ease ease) {
    const auto i = static_cast<std::size_t>(ease);
    return i < kNames.size() ? kNames[i] : std::string_view("Unknown");
}

// The match is exact and case-sensitive; "Unknown" is not accepted.
bool ParseEase(std::string_view name, Ease& out) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) {
            out = static_cast<Ease>(i);
            return true;
        }
    }
    return false;
}

}  // namespace engine
