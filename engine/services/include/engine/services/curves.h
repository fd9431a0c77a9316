#pragma once
// Designer-authored curves and colour ramps: AnimationCurve (float over time) and Gradient (colour over
// 0..1).

#include <engine/math.h>

#include <initializer_list>
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    // Slopes (value per unit of time) arriving at and leaving the key. An infinite slope holds the value
    // of the earlier key until the next key (a step).
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    constexpr Keyframe() = default;
    constexpr Keyframe(float t, float v, float inT = 0.0f, float outT = 0.0f)
        : time(t), value(v), inTangent(inT), outTangent(outT) {}
    constexpr bool operator==(const Keyframe&) const = default;
};

// A value type owning its keys, kept sorted by time. Evaluation is cubic Hermite between neighbouring keys
// and clamps outside the first and last key. An empty curve evaluates to 0.
class AnimationCurve {
  public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);
    explicit AnimationCurve(std::vector<Keyframe> keys);

    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

    float Evaluate(float time) const;

    // Inserts in time order and returns the index, or -1 when a key already sits at that time.
    int AddKey(Keyframe key);
    int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
    // Replaces key `index` (the curve stays sorted); returns its new index, or -1 for a bad index or a
    // time already taken by another key.
    int MoveKey(int index, Keyframe key);
    void RemoveKey(int index);
    void SetKeys(std::vector<Keyframe> keys);

    const std::vector<Keyframe>& Keys() const { return keys_; }
    int Length() const { return static_cast<int>(keys_.size()); }
    const Keyframe& operator[](int index) const { return keys_.at(static_cast<std::size_t>(index)); }
    bool operator==(const AnimationCurve&) const = default;

  private:
    std::vector<Keyframe> keys_;
};

struct GradientColorKey {
    Color color;
    float time = 0.0f;
};

struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
};

enum class GradientMode { Blend = 0, Fixed = 1 };

// A value type. Colour and alpha keys are independent ramps over [0, 1]; Evaluate clamps its input to
// [0, 1]. Blend interpolates linearly between neighbouring keys; Fixed takes the first key at or after t.
// Without keys a ramp gives white and opaque.
class Gradient {
  public:
    Gradient();
    Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
             GradientMode mode = GradientMode::Blend);

    // A two-key ramp between two colours (alpha taken from them too).
    static Gradient Between(Color start, Color end);

    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    const std::vector<GradientColorKey>& ColorKeys() const { return colorKeys_; }
    const std::vector<GradientAlphaKey>& AlphaKeys() const { return alphaKeys_; }

    GradientMode mode = GradientMode::Blend;

    Color Evaluate(float time) const;

  private:
    std::vector<GradientColorKey> colorKeys_;
    std::vector<GradientAlphaKey> alphaKeys_;
};

}  // namespace engine
