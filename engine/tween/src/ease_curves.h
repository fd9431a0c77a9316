#pragma once
// The easing formulas, one inline function per ease, shared by EaseValue and the tween manager's block
// evaluation so that both give the same bits for the same time. Private to engine/tween.

#include <cmath>
#include <cstddef>

#include "engine/tween/ease.h"

namespace engine::detail {

namespace curves {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kBackC1 = 1.70158f;
constexpr float kBackC2 = kBackC1 * 1.525f;
constexpr float kBackC3 = kBackC1 + 1.0f;
constexpr float kElasticC4 = (2.0f * kPi) / 3.0f;
constexpr float kElasticC5 = (2.0f * kPi) / 4.5f;

inline float OutBounce(float t) {
    constexpr float n1 = 7.5625f;
    constexpr float d1 = 2.75f;
    if (t < 1.0f / d1) {
        return n1 * t * t;
    }
    if (t < 2.0f / d1) {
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

// The formulas below are written once over T, a float or four of them (F4), so that the block
// evaluation computes, lane by lane, the very operations EaseValue does.
using F4 = float __attribute__((vector_size(16)));

template <int N, typename T>
inline T Pow(T base) {
    T r = T{} + 1.0f;
    for (int i = 0; i < N; ++i) {
        r *= base;
    }
    return r;
}

// Polynomial eases of degree n share one shape.
template <int N, typename T>
inline T InPow(T t) {
    return Pow<N>(t);
}
template <int N, typename T>
inline T OutPow(T t) {
    return 1.0f - Pow<N>(1.0f - t);
}
// InOut curves as their two halves; the scalar form evaluates one, the F4 form both and selects.
template <int N, typename T>
inline T InOutPowLow(T t) {
    return Pow<N - 1>(2.0f) * Pow<N>(t);
}
template <int N, typename T>
inline T InOutPowHigh(T t) {
    return 1.0f - Pow<N>(-2.0f * t + 2.0f) * 0.5f;
}
template <int N>
inline float InOutPow(float t) {
    return t < 0.5f ? InOutPowLow<N>(t) : InOutPowHigh<N>(t);
}
template <typename T>
inline T InBack(T t) {
    return kBackC3 * t * t * t - kBackC1 * t * t;
}
template <typename T>
inline T OutBack(T t) {
    return 1.0f + kBackC3 * Pow<3>(t - 1.0f) + kBackC1 * Pow<2>(t - 1.0f);
}
template <typename T>
inline T InOutBackLow(T t) {
    return (Pow<2>(2.0f * t) * ((kBackC2 + 1.0f) * 2.0f * t - kBackC2)) * 0.5f;
}
template <typename T>
inline T InOutBackHigh(T t) {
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
        static_assert(E == Ease::InOutBounce);
        return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) * 0.5f
                        : (1.0f + OutBounce(2.0f * t - 1.0f)) * 0.5f;
    }
}

// EaseValue's clamping around the curve: 0 up to t = 0 (and for NaN), 1 from t = 1.
template <Ease E>
[[gnu::always_inline]] inline float ClampedEase(float t) {
    if (!(t > 0.0f)) {
        return 0.0f;
    }
    if (t >= 1.0f) {
        return 1.0f;
    }
    return EaseCurve<E>(t);
}

// The polynomial eases (and back, a polynomial too) four lanes at a time, both halves of an InOut
// curve computed and one selected per lane; false for the eases that call the maths library.
template <Ease E>
inline constexpr bool kLaneEase = E == Ease::Linear || (E >= Ease::InQuad && E <= Ease::InOutQuint) ||
                                  (E >= Ease::InBack && E <= Ease::InOutBack);

template <Ease E>
[[gnu::always_inline]] inline curves::F4 EaseCurve4(curves::F4 t) {
    using namespace curves;
    // InQuad, OutQuad, InOutQuad, InCubic, ...: degree 2 to 5, shape In, Out or InOut.
    constexpr int kFromQuad = static_cast<int>(E) - static_cast<int>(Ease::InQuad);
    constexpr int kDegree = 2 + kFromQuad / 3;
    constexpr int kShape = kFromQuad % 3;
    if constexpr (E == Ease::Linear) {
        return t;
    } else if constexpr (E == Ease::InBack) {
        return InBack(t);
    } else if constexpr (E == Ease::OutBack) {
        return OutBack(t);
    } else if constexpr (E == Ease::InOutBack) {
        return t < 0.5f ? InOutBackLow(t) : InOutBackHigh(t);
    } else if constexpr (kShape == 0) {
        return InPow<kDegree>(t);
    } else if constexpr (kShape == 1) {
        return OutPow<kDegree>(t);
    } else {
        return t < 0.5f ? InOutPowLow<kDegree>(t) : InOutPowHigh<kDegree>(t);
    }
}

// out[k] = EaseValue(E, t[k]) for k < n, one dispatch per block of tweens that share an ease instead
// of one call and switch per tween. t and out hold a multiple of four floats, 16-byte aligned.
template <Ease E>
void EaseBlock(const float* t, float* out, std::size_t n) {
    if constexpr (kLaneEase<E>) {
        using curves::F4;
        for (std::size_t k = 0; k < n; k += 4) {
            F4 x;
            __builtin_memcpy(&x, t + k, sizeof(x));
            F4 r = x >= 1.0f ? F4{} + 1.0f : EaseCurve4<E>(x);
            r = x > 0.0f ? r : F4{};  // NaN lanes compare false: 0, as EaseValue gives
            __builtin_memcpy(out + k, &r, sizeof(r));
        }
    } else {
        for (std::size_t k = 0; k < n; ++k) {
            out[k] = ClampedEase<E>(t[k]);
        }
    }
}

using EaseBlockFn = void (*)(const float* t, float* out, std::size_t n);

// EaseBlock for each ease, indexed by its value.
const EaseBlockFn* EaseBlocks();

}  // namespace engine::detail
