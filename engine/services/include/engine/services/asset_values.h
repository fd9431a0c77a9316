#pragma once
// Records for designer values that configuration assets hold: a 3D vector and a curve. They declare
// their JSON members with Fields, so engine::json::ReadAsset reads them strictly like any record:
//
//   "constantForce": {"x": 0, "y": 0, "z": 1}
//   "speedDamping": {"keys": [{"time": 0, "value": 1}, {"time": 1, "value": 0.2}]}

#include <engine/math.h>
#include <engine/services/curves.h>

#include <string_view>
#include <vector>

namespace engine {

struct Vector3Value {
    static constexpr std::string_view kTypeName = "Engine.Vector3";
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Vector3Value() = default;
    Vector3Value(Vector3 v) : x(v.x), y(v.y), z(v.z) {}  // NOLINT: a designer value is a vector
    operator Vector3() const { return {x, y, z}; }       // NOLINT

    template <class V>
    void Fields(V& v) {
        v("x", x);
        v("y", y);
        v("z", z);
    }
};

struct KeyframeValue {
    static constexpr std::string_view kTypeName = "Engine.Keyframe";
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    template <class V>
    void Fields(V& v) {
        v("time", time);
        v("value", value);
        v("inTangent", inTangent);
        v("outTangent", outTangent);
    }
};

struct CurveValue {
    static constexpr std::string_view kTypeName = "Engine.AnimationCurve";
    std::vector<KeyframeValue> keys;

    CurveValue() = default;
    CurveValue(const AnimationCurve& curve) {  // NOLINT: a designer value is a curve
        for (const Keyframe& k : curve.Keys()) {
            keys.push_back({k.time, k.value, k.inTangent, k.outTangent});
        }
    }
    AnimationCurve ToCurve() const {
        std::vector<Keyframe> out;
        out.reserve(keys.size());
        for (const KeyframeValue& k : keys) {
            out.emplace_back(k.time, k.value, k.inTangent, k.outTangent);
        }
        return AnimationCurve(std::move(out));
    }

    template <class V>
    void Fields(V& v) {
        v("keys", keys);
    }
};

}  // namespace engine
