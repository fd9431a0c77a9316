/*
 * Turns an ease chosen at run time and a normalized time into progress. InlineEase settles both
 * ends itself, then its switch picks an EaseCurve instantiation, where if constexpr leaves a
 * single formula, built on the math library or on the helpers in curves. Nothing here holds
 * mutable state. The formulas count on InlineEase having removed times at or beyond the ends,
 * because some only come near 0 or 1 there.
 */
#pragma once
// The easing formulas, one inline function per ease, and the dispatch over them: EaseValue is this
// dispatch, and the tween manager's frame loop inlines it (one predictable jump per tween instead of a
// call). Private to engine/tween.

#include <cmath>
#include <cstddef>
#include <utility>

#include "engine/tween/ease.h"

namespace engine::detail {

namespace curves {

constexpr float kPi = 3.14159265358979323846f;
// Sets how far InBack and OutBack overshoot: InBack at t = 0.5 gives 2.70158 * 0.125 - 1.70158 *
// 0.25, about -0.088.
constexpr float kBackC1 = 1.70158f;
constexpr float kBackC2 = kBackC1 * 1.525f;
// One more than kBackC1, so that InBack ends at kBackC3 - kBackC1 = 1.
constexpr float kBackC3 = kBackC1 + 1.0f;
// With the 10 * t inside the sine, one oscillation takes 0.3 of the duration.
constexpr float kElasticC4 = (2.0f * kPi) / 3.0f;
constexpr float kElasticC5 = (2.0f * kPi) / 4.5f;

// Four parabolic arcs that all reach 1 where they meet. As n1 is d1 squared, n1 * t * t equals (d1
// * t) squared, so the first arc reaches 1 at t = 1 / d1.
inline float OutBounce(float t) {
    constexpr float n1 = 7.5625f;
    constexpr float d1 = 2.75f;
    if (t < 1.0f / d1) {
        return n1 * t * t;
    }
    if (t < 2.0f / d1) {
        // Measures t from the arc's lowest point. At both edges it is 0.5 / d1 away, giving 0.25 +
        // 0.75 = 1; changing one constant alone would make the curve jump.
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

template <int N>
inline float Pow(float base) {
    // Plain multiplication keeps the sign of a negative base, which OutBack relies on:
    // Pow<3>(-0.5) is -0.125.
    float r = 1.0f;
    for (int i = 0; i < N; ++i) {
        r *= base;
    }
    return r;
}

// Polynomial eases of degree n share one shape.
template <int N>
inline float InPow(float t) {
    return Pow<N>(t);
}
// InPow reversed in time and value: OutPow<2>(0.5) is 1 - 0.25 = 0.75.
template <int N>
inline float OutPow(float t) {
    return 1.0f - Pow<N>(1.0f - t);
}
template <int N>
inline float InOutPowLow(float t) {
    // The factor 2^(N-1) brings this half to 0.5 at t = 0.5, where InOutPowHigh takes over at the
    // same value: for N = 3, 4 * 0.125 = 0.5.
    return Pow<N - 1>(2.0f) * Pow<N>(t);
}
template <int N>
inline float InOutPowHigh(float t) {
    return 1.0f - Pow<N>(-2.0f * t + 2.0f) * 0.5f;
}
template <int N>
inline float InOutPow(float t) {
    return t < 0.5f ? InOutPowLow<N>(t) : InOutPowHigh<N>(t);
}
inline float InBack(float t) {
    return kBackC3 * t * t * t - kBackC1 * t * t;
}
// Mirror of InBack, so it passes 1 before settling: about 1.088 at t = 0.5.
inline float OutBack(float t) {
    return 1.0f + kBackC3 * Pow<3>(t - 1.0f) + kBackC1 * Pow<2>(t - 1.0f);
}
// Both halves give 0.5 at t = 0.5: here ((kBackC2 + 1) - kBackC2) * 0.5, and in InOutBackHigh (-1
// + 2) * 0.5.
inline float InOutBackLow(float t) {
    return (Pow<2>(2.0f * t) * ((kBackC2 + 1.0f) * 2.0f * t - kBackC2)) * 0.5f;
}
inline float InOutBackHigh(float t) {
    return (Pow<2>(2.0f * t - 2.0f) * ((kBackC2 + 1.0f) * (t * 2.0f - 2.0f) + kBackC2) + 2.0f) * 0.5f;
}

}  // namespace curves

// Progress of ease E at t, for t strictly inside (0, 1).
template <Ease E>
[[gnu::always_inline]] inline float EaseCurve(float t) {
    using namespace curves;
    if constexpr (E == Ease::Linear) {
        return t;
    } else if constexpr (E == Ease::InSine) {
        return 1.0f - std::cos(t * kPi * 0.5f);
    } else if constexpr (E == Ease::OutSine) {
        return std::sin(t * kPi * 0.5f);
    } else if constexpr (E == Ease::InOutSine) {
        return -(std::cos(kPi * t) - 1.0f) * 0.5f;
    } else if constexpr (E == Ease::InQuad) {
        return InPow<2>(t);
    } else if constexpr (E == Ease::OutQuad) {
        return OutPow<2>(t);
    } else if constexpr (E == Ease::InOutQuad) {
        return InOutPow<2>(t);
    } else if constexpr (E == Ease::InCubic) {
        return InPow<3>(t);
    } else if constexpr (E == Ease::OutCubic) {
        return OutPow<3>(t);
    } else if constexpr (E == Ease::InOutCubic) {
        return InOutPow<3>(t);
    } else if constexpr (E == Ease::InQuart) {
        return InPow<4>(t);
    } else if constexpr (E == Ease::OutQuart) {
        return OutPow<4>(t);
    } else if constexpr (E == Ease::InOutQuart) {
        return InOutPow<4>(t);
    } else if constexpr (E == Ease::InQuint) {
        return InPow<5>(t);
    } else if constexpr (E == Ease::OutQuint) {
        return OutPow<5>(t);
    } else if constexpr (E == Ease::InOutQuint) {
        return InOutPow<5>(t);
    } else if constexpr (E == Ease::InExpo) {
        // At t = 0 this would be 2^-10, about 0.001; the exact 0 comes from InlineEase's early
        // return.
        return std::pow(2.0f, 10.0f * t - 10.0f);
    } else if constexpr (E == Ease::OutExpo) {
        return 1.0f - std::pow(2.0f, -10.0f * t);
    } else if constexpr (E == Ease::InOutExpo) {
        return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) * 0.5f
                        : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) * 0.5f;
    } else if constexpr (E == Ease::InCirc) {
        return 1.0f - std::sqrt(1.0f - t * t);
    } else if constexpr (E == Ease::OutCirc) {
        return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
    } else if constexpr (E == Ease::InOutCirc) {
        return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) * 0.5f
                        : (std::sqrt(1.0f - Pow<2>(-2.0f * t + 2.0f)) + 1.0f) * 0.5f;
    } else if constexpr (E == Ease::InBack) {
        return InBack(t);
    } else if constexpr (E == Ease::OutBack) {
        return OutBack(t);
    } else if constexpr (E == Ease::InOutBack) {
        return t < 0.5f ? InOutBackLow(t) : InOutBackHigh(t);
    } else if constexpr (E == Ease::InElastic) {
        // The power is a growing envelope around the sine's swing. At t = 1 the angle is -0.75 *
        // kElasticC4 = -pi / 2, so the negated product is 1.
        return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * kElasticC4);
    } else if constexpr (E == Ease::OutElastic) {
        return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * kElasticC4) + 1.0f;
    } else if constexpr (E == Ease::InOutElastic) {
        return t < 0.5f
                   ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * kElasticC5)) *
                         0.5f
                   : (std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * kElasticC5)) *
                             0.5f +
                         1.0f;
    } else if constexpr (E == Ease::InBounce) {
        return 1.0f - OutBounce(1.0f - t);
    } else if constexpr (E == Ease::OutBounce) {
        return OutBounce(t);
    } else {
        // A new enumerator without its own branch lands here and fails to compile once
        // instantiated, instead of silently using this curve.
        static_assert(E == Ease::InOutBounce);
        // Each half runs OutBounce over its whole range at half height; they meet at 0.5 because
        // OutBounce(0) is 0.
        return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) * 0.5f
                        : (1.0f + OutBounce(2.0f * t - 1.0f)) * 0.5f;
    }
}

// Progress at t, clamped to [0, 1] first (NaN counts as 0).
[[gnu::always_inline]] inline float InlineEase(Ease ease, float t) {
    // Written as a negation because ordered comparisons with NaN are false; t <= 0.0f would let
    // NaN through to the curves.
    if (!(t > 0.0f)) {
        return 0.0f;
    }
    if (t >= 1.0f) {
        return 1.0f;
    }
    // EaseCurve needs the ease as a template argument, hence one case each. Without a default
    // label, compilers that check enum switches can warn about an ease left out.
    switch (ease) {
        case Ease::Linear:
            return EaseCurve<Ease::Linear>(t);
        case Ease::InSine:
            return EaseCurve<Ease::InSine>(t);
        case Ease::OutSine:
            return EaseCurve<Ease::OutSine>(t);
        case Ease::InOutSine:
            return EaseCurve<Ease::InOutSine>(t);
        case Ease::InQuad:
            return EaseCurve<Ease::InQuad>(t);
        case Ease::OutQuad:
            return EaseCurve<Ease::OutQuad>(t);
        case Ease::InOutQuad:
            return EaseCurve<Ease::InOutQuad>(t);
        case Ease::InCubic:
            return EaseCurve<Ease::InCubic>(t);
        case Ease::OutCubic:
            return EaseCurve<Ease::OutCubic>(t);
        case Ease::InOutCubic:
            return EaseCurve<Ease::InOutCubic>(t);
        case Ease::InQuart:
            return EaseCurve<Ease::InQuart>(t);
        case Ease::OutQuart:
            return EaseCurve<Ease::OutQuart>(t);
        case Ease::InOutQuart:
            return EaseCurve<Ease::InOutQuart>(t);
        case Ease::InQuint:
            return EaseCurve<Ease::InQuint>(t);
        case Ease::OutQuint:
            return EaseCurve<Ease::OutQuint>(t);
        case Ease::InOutQuint:
            return EaseCurve<Ease::InOutQuint>(t);
        case Ease::InExpo:
            return EaseCurve<Ease::InExpo>(t);
        case Ease::OutExpo:
            return EaseCurve<Ease::OutExpo>(t);
        case Ease::InOutExpo:
            return EaseCurve<Ease::InOutExpo>(t);
        case Ease::InCirc:
            return EaseCurve<Ease::InCirc>(t);
        case Ease::OutCirc:
            return EaseCurve<Ease::OutCirc>(t);
        case Ease::InOutCirc:
            return EaseCurve<Ease::InOutCirc>(t);
        case Ease::InBack:
            return EaseCurve<Ease::InBack>(t);
        case Ease::OutBack:
            return EaseCurve<Ease::OutBack>(t);
        case Ease::InOutBack:
            return EaseCurve<Ease::InOutBack>(t);
        case Ease::InElastic:
            return EaseCurve<Ease::InElastic>(t);
        case Ease::OutElastic:
            return EaseCurve<Ease::OutElastic>(t);
        case Ease::InOutElastic:
            return EaseCurve<Ease::InOutElastic>(t);
        case Ease::InBounce:
            return EaseCurve<Ease::InBounce>(t);
        case Ease::OutBounce:
            return EaseCurve<Ease::OutBounce>(t);
        case Ease::InOutBounce:
            return EaseCurve<Ease::InOutBounce>(t);
    }
    return t;  // a value outside the enumeration eases linearly
}

}  // namespace engine::detail
