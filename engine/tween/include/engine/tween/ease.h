#pragma once
// Easing curves for tweens: map normalized time t in [0, 1] to progress (0 at t = 0, 1 at t = 1).
// Back and elastic overshoot outside [0, 1] in between, by design.

#include <cstdint>
#include <string_view>

namespace engine {

enum class Ease : std::uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The ease a tween gets unless it asks for another.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Progress at normalized time t; t is clamped to [0, 1] first.
float EaseValue(Ease ease, float t);

// "OutQuad", "InOutBounce", ...; "Unknown" for a value outside the enumeration.
std::string_view EaseName(Ease ease);
// Parses a name written by EaseName; false when it names no ease (out is left unchanged).
bool ParseEase(std::string_view name, Ease& out);

}  // namespace engine
