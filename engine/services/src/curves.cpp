/*
 * Evaluates keyframed float curves and colour gradients. The key setters filter and sort, and
 * evaluation relies on that order: it answers directly for no keys and for inputs at or beyond the
 * end keys, then finds the neighbouring pair by binary search. Curves join the pair with a cubic
 * shaped by the tangents; gradients run one shared ramp twice, for colour and for alpha. Curve
 * keys have distinct times, while gradient keys may share one.
 */
#include <engine/services/curves.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

template <typename Key>
void SortByTime(std::vector<Key>& keys) {
    // Stable, so keys with equal times keep their given order, on which the curve's first-one-wins
    // rule depends.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// Index of the last key whose time is <= t, for keys sorted by time with t strictly inside their span.
template <typename Key>
std::size_t SegmentStart(const std::vector<Key>& keys, float t) {
    // Finds the first key after t and steps back one: with keys at 0, 0.5 and 1, t = 0.75 stops at
    // index 2 and gives 1. Outside the span, this index or the next would fall off the vector.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    return static_cast<std::size_t>(it - keys.begin()) - 1;
}

// Shared ramp walk of both gradient channels; `get` reads the channel's payload.
template <typename Key, typename Value, typename Get, typename Mix>
Value Ramp(const std::vector<Key>& keys, float t, GradientMode mode, Value none, Get get, Mix mix) {
    if (keys.empty()) {
        return none;
    }
    if (t <= keys.front().time) {
        return get(keys.front());
    }
    if (t >= keys.back().time) {
        return get(keys.back());
    }
    std::size_t i = SegmentStart(keys, t);
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    if (mode == GradientMode::Fixed) {
        // A t exactly on a key takes that key, otherwise the later one: with keys at 0, 0.5 and 1,
        // 0.5 gives the middle key and 0.6 the last.
        return get(a.time == t ? a : b);
    }
    // The divisor is above zero even with repeated times, since a.time <= t < b.time.
    return mix(get(a), get(b), (t - a.time) / (b.time - a.time));
}

}  // namespace

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) {
    SetKeys(std::vector<Keyframe>(keys));
}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    SetKeys(std::move(keys));
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    if (timeStart == timeEnd) {
        return AnimationCurve{Keyframe(timeStart, valueStart)};
    }
    // Equal slopes at both ends of the segment make the cubic a straight line: from (0, 0) to (2,
    // 10) the slope is 5, and time 1 gives 5.
    float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    return AnimationCurve{Keyframe(timeStart, valueStart, 0.0f, slope),
                          Keyframe(timeEnd, valueEnd, slope, 0.0f)};
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    return AnimationCurve{Keyframe(timeStart, value), Keyframe(timeEnd, value)};
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    if (timeStart == timeEnd) {
        return AnimationCurve{Keyframe(timeStart, valueStart)};
    }
    // Zero tangents flatten both ends: from 0 to 1, a quarter of the way yields 0.15625.
    return AnimationCurve{Keyframe(timeStart, valueStart), Keyframe(timeEnd, valueEnd)};
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    // A NaN time would break the ordering that sorting needs, and an infinite one would make a
    // segment of infinite length.
    std::erase_if(keys, [](const Keyframe& k) { return !std::isfinite(k.time); });
    SortByTime(keys);
    // Two keys at one time leave no segment to interpolate: the first one wins.
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; }),
               keys.end());
    keys_ = std::move(keys);
}

int AnimationCurve::AddKey(Keyframe key) {
    if (!std::isfinite(key.time)) {
        return -1;
    }
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (it != keys_.end() && it->time == key.time) {
        return -1;
    }
    auto placed = keys_.insert(it, key);  // begin() only after the insert: it may reallocate
    return static_cast<int>(placed - keys_.begin());
}

int AnimationCurve::MoveKey(int index, Keyframe key) {
    if (index < 0 || index >= Length()) {
        return -1;
    }
    Keyframe old = keys_[static_cast<std::size_t>(index)];
    // Removed first, so the key does not collide with itself when its time is unchanged. If the
    // new time is refused, the old key goes back into its free slot.
    RemoveKey(index);
    int placed = AddKey(key);
    if (placed < 0) {
        AddKey(old);
    }
    return placed;
}

void AnimationCurve::RemoveKey(int index) {
    if (index >= 0 && index < Length()) {
        keys_.erase(keys_.begin() + index);
    }
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) {
        return 0.0f;
    }
    if (std::isnan(time) || time <= keys_.front().time) {
        return keys_.front().value;
    }
    if (time >= keys_.back().time) {
        return keys_.back().value;
    }
    std::size_t i = SegmentStart(keys_, time);
    const Keyframe& a = keys_[i];
    const Keyframe& b = keys_[i + 1];
    // Leaving early also keeps an infinite slope out of the sum, where a zero weight would turn it
    // into NaN.
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) {
        return a.value;
    }
    const float dt = b.time - a.time;
    // s runs from 0 at a to 1 at b. Tangents are slopes per unit of time, so the sum multiplies
    // them by dt to match s.
    const float s = (time - a.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

Gradient::Gradient()
    : Gradient({{Color::White(), 0.0f}, {Color::White(), 1.0f}}, {{1.0f, 0.0f}, {1.0f, 1.0f}}) {}

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
                   GradientMode gradientMode)
    : mode(gradientMode) {
    SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

Gradient Gradient::Between(Color start, Color end) {
    return Gradient({{start, 0.0f}, {end, 1.0f}}, {{start.a, 0.0f}, {end.a, 1.0f}});
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    std::erase_if(colorKeys, [](const GradientColorKey& k) { return std::isnan(k.time); });
    std::erase_if(alphaKeys, [](const GradientAlphaKey& k) { return std::isnan(k.time); });
    for (auto& k : colorKeys) {
        // Clamped before sorting, so keys at -1 and -2 both land on 0 and stay in the given order.
        k.time = mathf::Clamp01(k.time);
    }
    for (auto& k : alphaKeys) {
        k.time = mathf::Clamp01(k.time);
    }
    SortByTime(colorKeys);
    SortByTime(alphaKeys);
    colorKeys_ = std::move(colorKeys);
    alphaKeys_ = std::move(alphaKeys);
}

Color Gradient::Evaluate(float time) const {
    const float t = std::isnan(time) ? 0.0f : mathf::Clamp01(time);
    Color rgb = Ramp(
        colorKeys_, t, mode, Color::White(), [](const GradientColorKey& k) { return k.color; },
        [](Color a, Color b, float s) { return Color::LerpUnclamped(a, b, s); });
    float alpha = Ramp(
        alphaKeys_, t, mode, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; },
        [](float a, float b, float s) { return mathf::LerpUnclamped(a, b, s); });
    // The alpha stored in the colour keys is ignored; only the alpha ramp counts.
    return {rgb.r, rgb.g, rgb.b, alpha};
}

}  // namespace engine
