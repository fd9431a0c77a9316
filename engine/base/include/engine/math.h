/*
 * Supplies the scalar helpers and small value types used for positions, rotations, transforms,
 * colours and rectangles. The types build on each other: the clamped Lerp functions go through
 * mathf, Quaternion uses Vector3's normalising and cross product, and Matrix4x4 is composed from a
 * translation, a rotation and a scale. Degrees become radians only next to the trigonometric
 * calls. Degenerate input to the normalising and inverting functions defined here yields a fixed
 * fallback value, while the plain operators check nothing. The longer quaternion and matrix
 * operations are only declared here.
 */
#pragma once
// Math types with the conventions of mobile 3D engines: left-handed, Y up, Z forward, angles in
// degrees at the API, Euler angles applied Z first, then X, then Y. Plain value types, no allocation.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace mathf {
inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
// The length at or below which Vector3::Normalized gives up. Approximately has its own default of
// the same value, so changing this one does not change that tolerance.
inline constexpr float kEpsilon = 1e-5f;

// Expects lo <= hi. A NaN fails both comparisons and comes back unchanged.
constexpr float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
constexpr float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
constexpr float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
// A t outside 0 to 1 extrapolates: from 10 to 20 at t = 1.5 gives 25, where Lerp stops at 20.
constexpr float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
// Equal ends would divide by zero, so they give 0. The ends may be in falling order: a = 10, b =
// 0, v = 7.5 gives -2.5 / -10 = 0.25.
inline float InverseLerp(float a, float b, float v) {
    return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}
// Returns target itself once it is within one step, so repeated calls neither overshoot nor hover
// around it: 0 towards 10 by 4 goes 4, 8, 10. A negative maxDelta moves away from the target.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) {
        return target;
    }
    return current + (target > current ? maxDelta : -maxDelta);
}
// The tolerance is absolute while both values are within 1 of zero and grows with the larger one
// beyond that: at 1000 the default allows a difference of about 0.01.
inline bool Approximately(float a, float b, float eps = 1e-5f) {
    return std::fabs(a - b) <= eps * std::max({1.0f, std::fabs(a), std::fabs(b)});
}
// Wraps an angle into [0, 360).
inline float Repeat360(float degrees) {
    // fmod keeps the sign of its input, so -30 stays -30 here and the next step makes it 330.
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) {
        r += 360.0f;
    }
    // Adding 360 to a tiny negative such as -1e-6 rounds to exactly 360 in a float, which would
    // break the half-open range.
    return r >= 360.0f ? 0.0f : r;
}
}  // namespace mathf

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 Zero() { return {0, 0}; }
    static constexpr Vector2 One() { return {1, 1}; }

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    constexpr Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    constexpr bool operator==(const Vector2&) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y); }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        return {mathf::Lerp(a.x, b.x, t), mathf::Lerp(a.y, b.y, t)};
    }
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
};
constexpr Vector2 operator*(float s, Vector2 v) {
    return v * s;
}

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Left() { return {-1, 0, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Back() { return {0, 0, -1}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // No check for zero. Normalized and MoveTowards test the length before they divide by it.
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    constexpr Vector3& operator*=(float s) { return *this = *this * s; }
    // Exact comparison of components; use Near for computed positions, where rounding makes equal
    // results differ.
    constexpr bool operator==(const Vector3&) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    // A vector too short to have a reliable direction gives zero, so callers cannot assume a
    // result of length 1.
    Vector3 Normalized() const {
        float m = Magnitude();
        return m > mathf::kEpsilon ? *this / m : Zero();
    }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments sets the sign: Right x Up is Forward, and Up x Right is Back.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        return LerpUnclamped(a, b, mathf::Clamp01(t));
    }
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
        Vector3 d = target - current;
        float m = d.Magnitude();
        // The zero test matters when maxDelta is negative: the first comparison then fails even at
        // the target, and d / m would be 0 / 0.
        if (m <= maxDelta || m == 0.0f) {
            return target;
        }
        // d / m has length 1, so the step is exactly maxDelta long: from the origin towards (3, 0,
        // 4) by 2.5, m is 5 and the result is (1.5, 0, 2).
        return current + d / m * maxDelta;
    }
    // Approximate equality, for tests and "arrived" checks.
    static bool Near(Vector3 a, Vector3 b, float eps = 1e-4f) { return (a - b).SqrMagnitude() <= eps * eps; }
};
constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Vector4&) const = default;
};

struct Quaternion {
    // w starts at 1, so a default quaternion is the identity and not the invalid all-zero one.
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

    // The axis may have any length above kEpsilon, since it is normalised first. The half angle is
    // what the quaternion form needs: 90 degrees about Up gives about (0, 0.707, 0, 0.707).
    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        Vector3 n = axis.Normalized();
        float half = degrees * mathf::kDeg2Rad * 0.5f;
        float s = std::sin(half);
        return {n.x * s, n.y * s, n.z * s, std::cos(half)};
    }
    // Rotation by z degrees about Z, then x about X, then y about Y.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
        // The rightmost factor acts first, so this order is what makes Z come before X and X
        // before Y. Euler(90, 90, 0) turns Forward to Down, which the Y turn then leaves alone;
        // with the two swapped, Forward would end at Right.
        return AngleAxis(yDeg, Vector3::Up()) * AngleAxis(xDeg, Vector3::Right()) *
               AngleAxis(zDeg, Vector3::Forward());
    }
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }

    // Euler angles in [0, 360), the inverse of Euler().
    Vector3 EulerAngles() const;

    // Rotation whose forward (Z) looks along `forward` with Y as close to `up` as possible.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());

    // (a * b) * v equals a * (b * v) for unit quaternions, and swapping the factors generally
    // changes the result. Nothing is renormalised, so rounding error builds up over a long chain
    // of products.
    constexpr Quaternion operator*(Quaternion o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    // Needs a unit quaternion, because the formula does not divide by the length. A 90 degree turn
    // about Up takes Forward to Right: the w term adds (1, 0, 0) and the last one adds (0, 0, -1).
    Vector3 operator*(Vector3 v) const {
        // v' = v + 2w(q x v) + 2 q x (q x v)
        Vector3 q{x, y, z};
        Vector3 t = Vector3::Cross(q, v) * 2.0f;
        return v + t * w + Vector3::Cross(q, t);
    }
    constexpr bool operator==(const Quaternion&) const = default;

    // Equals the inverse only for a unit quaternion; Inverse also divides by the squared length.
    constexpr Quaternion Conjugate() const { return {-x, -y, -z, w}; }
    Quaternion Inverse() const {
        float n = x * x + y * y + z * z + w * w;
        return n > 0.0f ? Quaternion{-x / n, -y / n, -z / n, w / n} : Identity();
    }
    // Zero length falls back to the identity, unlike Vector3::Normalized, which returns zero.
    Quaternion Normalized() const {
        float n = std::sqrt(x * x + y * y + z * z + w * w);
        return n > 0.0f ? Quaternion{x / n, y / n, z / n, w / n} : Identity();
    }
    static constexpr float Dot(Quaternion a, Quaternion b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Angle in degrees between two rotations.
    static float Angle(Quaternion a, Quaternion b) {
        // q and -q are the same rotation, so the sign of the dot product is dropped. The cap at 1
        // keeps rounding from pushing acos out of its domain, which would give NaN.
        float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
        // Near 1 a tiny rounding error in d becomes a visible angle, so differences below about
        // 0.16 degrees are reported as 0.
        return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * mathf::kRad2Deg;
    }
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
};

struct Matrix4x4 {
    // Column-major, m[column * 4 + row], as OpenGL expects.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Empty braces take the default of m, which is the identity, so that default must stay as it
    // is.
    static constexpr Matrix4x4 Identity() { return {}; }
    static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
    static Matrix4x4 Translate(Vector3 t) { return TRS(t, Quaternion::Identity(), Vector3::One()); }

    // Takes the row first although storage runs down the columns: (0, 3) reads m[12] and (3, 0)
    // reads m[3].
    constexpr float operator()(int row, int col) const { return m[col * 4 + row]; }
    constexpr float& At(int row, int col) { return m[col * 4 + row]; }

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector3 MultiplyPoint(Vector3 p) const;   // with translation and perspective divide
    Vector3 MultiplyVector(Vector3 v) const;  // without translation
    Matrix4x4 Inverse() const;
    Matrix4x4 Transposed() const;
};

struct Color {
    // The default is opaque black, not the transparent Clear().
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    // From 0xRRGGBB or 0xRRGGBBAA-style bytes.
    static constexpr Color FromBytes(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8,
                                     std::uint8_t a8 = 255) {
        return {r8 / 255.0f, g8 / 255.0f, b8 / 255.0f, a8 / 255.0f};
    }

    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    // Scales alpha along with the colour, so halving an opaque colour also makes it half
    // transparent. None of these operators clamp, so results can leave 0 to 1.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;

    static constexpr Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, mathf::Clamp01(t)); }
    static constexpr Color LerpUnclamped(Color x, Color y, float t) { return x + (y - x) * t; }
    // The weights add up to 1, so a grey keeps its value and white gives 1. Alpha is ignored.
    constexpr float Grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}

    constexpr float XMax() const { return x + width; }
    constexpr float YMax() const { return y + height; }
    constexpr Vector2 Position() const { return {x, y}; }
    constexpr Vector2 Size() const { return {width, height}; }
    constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // The low edges are inside and the high edges outside, so a point on the border of two
    // adjoining rects belongs to one of them: Rect(0, 0, 10, 10) holds (0, 5) but not (10, 5). A
    // zero or negative size contains nothing.
    constexpr bool Contains(Vector2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace engine
