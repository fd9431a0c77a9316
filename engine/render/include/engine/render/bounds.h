/*
 * Stores a box as center and half-size and derives its corners on demand; growing it goes through
 * the corners and back, while containment and overlap tests compare corners axis by axis.
 */
#pragma once
// Axis-aligned box, the bounds of meshes and renderers.

#include <engine/math.h>

#include <algorithm>

namespace engine {

struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size on each axis

    constexpr Bounds() = default;
    // Takes the full size, not the half-size: a size of 4 on an axis is stored as an extent of 2.
    constexpr Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

    static constexpr Bounds FromMinMax(Vector3 min, Vector3 max) {
        // For min 1 and max 5 on an axis, the center is 3 and the extent 2. Swapped corners are
        // not reordered and give negative extents.
        return Bounds((min + max) * 0.5f, max - min);
    }

    constexpr Vector3 Size() const { return extents * 2.0f; }
    constexpr Vector3 Min() const { return center - extents; }
    constexpr Vector3 Max() const { return center + extents; }

    constexpr void SetMinMax(Vector3 min, Vector3 max) { *this = FromMinMax(min, max); }
    void Encapsulate(Vector3 p) {
        Vector3 lo = Min();
        Vector3 hi = Max();
        // The box only grows: a point already inside leaves both corners unchanged, apart from
        // rounding.
        SetMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
                  {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
    }
    void Encapsulate(const Bounds& b) {
        // Two opposite corners are enough, because the box is axis-aligned.
        Encapsulate(b.Min());
        Encapsulate(b.Max());
    }
    constexpr bool Contains(Vector3 p) const {
        Vector3 lo = Min();
        Vector3 hi = Max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    constexpr bool Intersects(const Bounds& b) const {
        Vector3 lo = Min(), hi = Max(), blo = b.Min(), bhi = b.Max();
        // The comparisons are inclusive, so boxes that merely touch count as intersecting.
        return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z &&
               hi.z >= blo.z;
    }
    constexpr bool operator==(const Bounds&) const = default;
};

}  // namespace engine
