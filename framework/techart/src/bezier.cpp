/*
 * Evaluates, smooths and edits chains of cubic curves held in one shared path. BezierData checks
 * an edit, changes its path in place, has BezierButificator reshape nearby controls where needed,
 * and raises the change last, so listeners see the finished path; edits made directly through the
 * BezierButificator raise nothing. BezierTransform picks the segment, gets positions and tangents
 * from BezierCurve, and brings in the owner's transform for world values. The three lists must
 * stay in step: adding or removing the anchor at point 3i also adds or removes entry i of the
 * rotations and scales.
 */
#include <fw/techart/bezier.h>

#include <engine/core/game_object.h>
#include <engine/core/transform.h>
#include <engine/log.h>

#include <cmath>
#include <limits>
#include <string>

namespace fw::techart {

using engine::Quaternion;
using engine::Vector3;

// ---- BezierCurve ----------------------------------------------------------------------------------

Vector3 BezierCurve::Square(Vector3 k0, Vector3 k1, Vector3 k2, float t) {
    return Vector3::Lerp(Vector3::Lerp(k0, k1, t), Vector3::Lerp(k1, k2, t), t);
}

Vector3 BezierCurve::Cube(Vector3 k0, Vector3 k1, Vector3 k2, Vector3 k3, float t) {
    // The two quadratics share k1 and k2; blending them by the same t raises the degree to cubic.
    return Vector3::Lerp(Square(k0, k1, k2, t), Square(k1, k2, k3, t), t);
}

// Does not clamp t, unlike Cube. At t = 0 it gives 3 * (k1 - k0), so a control lying on its anchor
// makes the tangent zero there.
Vector3 BezierCurve::Tangent(Vector3 k0, Vector3 k1, Vector3 k2, Vector3 k3, float t) {
    const float u = 1.0f - t;
    return k0 * (-3.0f * u * u) + k1 * (3.0f * u * u - 6.0f * u * t) + k2 * (6.0f * u * t - 3.0f * t * t) +
           k3 * (3.0f * t * t);
}

float BezierCurve::CubeInverse(Vector3 k0, Vector3 k1, Vector3 k2, Vector3 k3, Vector3 p, float& minDist) {
    // Starting at the largest float lets the first sample win. If no distance compares smaller, as
    // with a NaN point, the result stays 0 and minDist stays at this value.
    minDist = std::numeric_limits<float>::max();
    float best = 0.0f;
    for (float t = 0.0f; t < 1.0f; t += 0.01f) {
        const float d = (Cube(k0, k1, k2, k3, t) - p).Magnitude();
        if (d < minDist) {
            minDist = d;
            best = t;
        }
    }
    return best;
}

// ---- BezierPath -----------------------------------------------------------------------------------

BezierPath BezierPath::Default() {
    BezierPath path;
    // Seven points hold three anchors, at indices 0, 3 and 6, hence the three rotations and three
    // scales below.
    path.points = {{0, 0, -1}, {0, 0, 1}, {0, 0, 2}, {0, 0, 4}, {0, 0, 6}, {0, 0, 7}, {0, 0, 9}};
    path.rotations.assign(3, Quaternion::Identity());
    path.scales.assign(3, Vector3::One());
    return path;
}

namespace {

// Blends component by component and restores unit length. A quaternion and its negative are the
// same rotation, so b is negated when the dot product is below zero; otherwise the blend could
// take the long way round.
Quaternion Nlerp(Quaternion a, Quaternion b, float t) {
    t = engine::mathf::Clamp01(t);
    // The shorter way round.
    const float sign = Quaternion::Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    return Quaternion{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t,
                      a.z + (b.z * sign - a.z) * t, a.w + (b.w * sign - a.w) * t}
        .Normalized();
}

template <class T>
const T& Entry(const std::vector<T>& list, int index, const T& fallback) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                                       : fallback;
}

}  // namespace

// ---- BezierTransform ------------------------------------------------------------------------------

int BezierTransform::Segment(int from) const {
    const int count = static_cast<int>(path_->points.size());
    if (count < 4) {
        return -1;
    }
    // Only the range is enforced, so callers must pass a multiple of 3: with 7 points, 6 becomes 3
    // and -3 becomes 0, but 2 would stay 2 and start the curve on a control.
    return std::clamp(from, 0, count - 4);
}

Vector3 BezierTransform::GetPosition(int from, float t) const {
    const int s = Segment(from);
    // Without a full segment the path is treated as a single spot: its first point, or the origin
    // when it is empty.
    if (s < 0) {
        return path_->points.empty() ? Vector3{} : path_->points.front();
    }
    const auto& p = path_->points;
    const auto i = static_cast<std::size_t>(s);
    return BezierCurve::Cube(p[i], p[i + 1], p[i + 2], p[i + 3], t);
}

Quaternion BezierTransform::GetControlRotation(int from, float t) const {
    return transform_->Rotation() * AnchorRotation(from, t);
}

Quaternion BezierTransform::AnchorRotation(int from, float t) const {
    const Quaternion identity = Quaternion::Identity();
    const auto& rotations = path_->rotations;
    // Entry k belongs to point 3k, so from = 3 blends entries 1 and 2. From the last anchor, 6 in
    // a 7-point path, both picks settle on entry 2 and t no longer matters.
    const int k = std::max(0, from) / 3;
    const int last = static_cast<int>(rotations.size()) - 1;
    const Quaternion a = Entry(rotations, std::min(k, last), identity);
    const Quaternion b = Entry(rotations, std::min(k + 1, last), identity);
    return Nlerp(a, b, t);
}

Quaternion BezierTransform::GetPathRotation(int index, float t) const {
    const int count = static_cast<int>(path_->points.size());
    if (count < 4) {
        return Quaternion::Identity();
    }
    // Segment is not used here because t must change together with the index: with 7 points, index
    // 6 becomes segment 3 at t = 1, the heading at the path's end. Keeping the caller's t would
    // give a heading somewhere inside the last segment.
    if (index > count - 4) {
        index = count - 4;
        t = 1.0f;
    }
    index = std::max(index, 0);
    const auto& p = path_->points;
    const auto i = static_cast<std::size_t>(index);
    const Vector3 tangent = BezierCurve::Tangent(p[i], p[i + 1], p[i + 2], p[i + 3], t).Normalized();
    // A zero tangent, for example when all four points coincide, has no direction to look along,
    // so the heading falls back to no turn.
    return tangent == Vector3::Zero() ? Quaternion::Identity()
                                      : Quaternion::LookRotation(tangent, Vector3::Up());
}

Quaternion BezierTransform::GetWorldRotation(int from, float t) const {
    // GetControlRotation already carries the object rotation, so the anchors' blend is taken on its own.
    return transform_->Rotation() * GetPathRotation(from, t) * AnchorRotation(from, t);
}

Vector3 BezierTransform::GetWorldScale(int from, float t) const {
    const auto& scales = path_->scales;
    const Vector3 one = Vector3::One();
    // Picks entries the same way as AnchorRotation. With no scales stored, both picks fall back to
    // one, leaving just the owner's effect.
    const int k = std::max(0, from) / 3;
    const int last = static_cast<int>(scales.size()) - 1;
    const Vector3 blended =
        Vector3::Lerp(Entry(scales, std::min(k, last), one), Entry(scales, std::min(k + 1, last), one), t);
    return transform_->TransformVector(blended);
}

// Repeats the formulas of GetWorldRotation and GetWorldScale with the owner's values passed in, so
// a change to either formula must be made here too, or MoveThrough will disagree with the single
// evaluations.
void BezierTransform::Sample(int from, float t, Quaternion ownerRotation,
                             const engine::Matrix4x4& ownerMatrix, Vector3& position, Quaternion& rotation,
                             Vector3& scale) const {
    position = GetPosition(from, t);
    rotation = ownerRotation * GetPathRotation(from, t) * AnchorRotation(from, t);
    const auto& scales = path_->scales;
    const Vector3 one = Vector3::One();
    const int k = std::max(0, from) / 3;
    const int last = static_cast<int>(scales.size()) - 1;
    scale = ownerMatrix.MultiplyVector(
        Vector3::Lerp(Entry(scales, std::min(k, last), one), Entry(scales, std::min(k + 1, last), one), t));
}

Vector3 BezierTransform::GetTangent(int from, Vector3 p) const {
    const int s = Segment(from);
    if (s < 0) {
        return Vector3::Forward();
    }
    const auto& q = path_->points;
    const auto i = static_cast<std::size_t>(s);
    float minDist = 0.0f;
    // The curve cannot be inverted directly, so the tangent is taken at the nearest sample; its
    // precision is that of the 0.01 sampling step.
    const float t = BezierCurve::CubeInverse(q[i], q[i + 1], q[i + 2], q[i + 3], p, minDist);
    return BezierCurve::Tangent(q[i], q[i + 1], q[i + 2], q[i + 3], t).Normalized();
}

float BezierTransform::ClosestPoint(Vector3 p, int& from, float& t) const {
    float best = std::numeric_limits<float>::max();
    from = 0;
    t = 0.0f;
    const auto& q = path_->points;
    // Stops at the last complete segment: 7 points give i = 0 and 3. Since samples stay below t =
    // 1, an inner anchor is sampled exactly only as the start of the segment after it. On equal
    // distances the earlier segment is kept.
    for (std::size_t i = 0; i + 3 < q.size(); i += 3) {
        float d = 0.0f;
        const float at = BezierCurve::CubeInverse(q[i], q[i + 1], q[i + 2], q[i + 3], p, d);
        if (d < best) {
            best = d;
            from = static_cast<int>(i);
            t = at;
        }
    }
    return best;
}

// ---- BezierButificator ----------------------------------------------------------------------------

void BezierButificator::Butify(int index) {
    const int count = static_cast<int>(path_->points.size());
    if (index == 0) {
        // An end anchor has a segment on one side only, so the work centres on its neighbour. With
        // 4 points that neighbour is the other end, and RebuildControls treats just the side that
        // exists.
        RebuildControls(3);
    } else if (index == count - 1) {
        RebuildControls(count - 4);
    } else {
        ButifySegments(index);
    }
}

// Shortens each handle around P1 to half of the other handle's projection. Steps that need a neighbour
// the path does not have (an end anchor) are left out.
void BezierButificator::RebuildControls(int m) {
    auto& p = path_->points;
    if (!Has(m)) {
        return;
    }
    const auto at = [&](int i) { return p[static_cast<std::size_t>(i)]; };
    const bool before = Has(m - 3);
    const bool after = Has(m + 3);
    const Vector3 P1 = at(m);
    if (before) {
        // Both controls are copied before either is written, because each new handle is measured
        // from the other's old position. On a line with P0 = 0, C1 = 2, C2 = 6 and P1 = 8 the
        // controls become 3 and 5; reading the already moved C1 would give 5.5 for the second.
        const Vector3 P0 = at(m - 3), C1 = at(m - 2), C2 = at(m - 1);
        Vector3 d = (C1 - P0).Normalized();
        // The handle stays on its own line through the anchor and only its length changes. A
        // negative projection puts the control on the anchor's opposite side.
        p[static_cast<std::size_t>(m - 2)] = P0 + d * (0.5f * Vector3::Dot(C2 - P0, d));
        d = (C2 - P1).Normalized();
        p[static_cast<std::size_t>(m - 1)] = P1 + d * (0.5f * Vector3::Dot(C1 - P1, d));
    }
    if (after) {
        const Vector3 C3 = at(m + 1), C4 = at(m + 2), P2 = at(m + 3);
        Vector3 d = (C4 - P2).Normalized();
        p[static_cast<std::size_t>(m + 2)] = P2 + d * (0.5f * Vector3::Dot(C3 - P2, d));
        d = (C3 - P1).Normalized();
        p[static_cast<std::size_t>(m + 1)] = P1 + d * (0.5f * Vector3::Dot(C4 - P1, d));
    }
    ButifyRotationAndScale(m / 3);
}

void BezierButificator::ButifySegments(int m) {
    // The formulas below need both neighbouring anchors; at an end, RebuildControls does what one
    // side allows, and returns unchanged if m itself does not exist.
    if (!Has(m - 3) || !Has(m + 3)) {
        RebuildControls(m);
        return;
    }
    auto& p = path_->points;
    const Vector3 P0 = p[static_cast<std::size_t>(m - 3)];
    const Vector3 P1 = p[static_cast<std::size_t>(m)];
    const Vector3 P2 = p[static_cast<std::size_t>(m + 3)];
    // a - b equals P2 - P0, so the handles at P1 point in opposite directions along that line and
    // the curve passes the anchor without a kink. With P0 = (0,0,0), P1 = (4,0,0), P2 = (4,0,4)
    // the inner controls land on (3,0,-1) and (5,0,1), the outer ones on (1,0,-1) and (5,0,3).
    const Vector3 a = P1 - P0;
    const Vector3 b = P1 - P2;
    p[static_cast<std::size_t>(m - 2)] = P0 + (a + b) * 0.25f;
    p[static_cast<std::size_t>(m + 2)] = P2 + (a + b) * 0.25f;
    p[static_cast<std::size_t>(m + 1)] = P1 + (a - b) * 0.25f;
    p[static_cast<std::size_t>(m - 1)] = P1 + (b - a) * 0.25f;
    // P0 has a handle on its far side only if it is not the path's first anchor. The new control
    // is then swung into line with that handle, which must follow its placement above because the
    // length it was given is kept.
    if (m - 4 >= 0) {
        MirrorTangent(m - 2, -1);
    }
    if (m + 4 < static_cast<int>(p.size())) {
        MirrorTangent(m + 2, +1);
    }
    ButifyRotationAndScale(m / 3);
}

// Adjusts only the two controls far from anchor m and leaves the handles at m alone.
// AddControlPoint relies on this to keep the straight pair it has just inserted.
void BezierButificator::ButifyEdges(int m) {
    auto& p = path_->points;
    if (!Has(m)) {
        return;
    }
    if (Has(m - 3)) {
        const Vector3 P0 = p[static_cast<std::size_t>(m - 3)], C1 = p[static_cast<std::size_t>(m - 2)],
                      C2 = p[static_cast<std::size_t>(m - 1)];
        const Vector3 d = (C1 - P0).Normalized();
        p[static_cast<std::size_t>(m - 2)] = P0 + d * (0.5f * Vector3::Dot(C2 - P0, d));
    }
    if (Has(m + 3)) {
        const Vector3 C3 = p[static_cast<std::size_t>(m + 1)], C4 = p[static_cast<std::size_t>(m + 2)],
                      P2 = p[static_cast<std::size_t>(m + 3)];
        const Vector3 d = (C4 - P2).Normalized();
        p[static_cast<std::size_t>(m + 2)] = P2 + d * (0.5f * Vector3::Dot(C3 - P2, d));
    }
    ButifyRotationAndScale(m / 3);
}

// Lines up control i with the handle across its anchor, at i + dir; the control opposite is at i +
// 2 * dir. Direction comes from the opposite control, length from control i: with the anchor at z
// = 4, the opposite control at z = 2 and control i at distance 3, it moves to z = 7.
void BezierButificator::MirrorTangent(int i, int dir) {
    if (!Has(i) || !Has(i + dir) || !Has(i + 2 * dir)) {
        return;
    }
    auto& p = path_->points;
    const Vector3 a = p[static_cast<std::size_t>(i + dir)];
    const Vector3 b = p[static_cast<std::size_t>(i + 2 * dir)];
    const Vector3 c = p[static_cast<std::size_t>(i)];
    p[static_cast<std::size_t>(i)] = a + (a - b).Normalized() * (c - a).Magnitude();
}

void BezierButificator::ButifyRotationAndScale(int k) {
    auto& r = path_->rotations;
    auto& s = path_->scales;
    // An end anchor lacks a neighbour to average with and keeps its own rotation and scale.
    if (k - 1 < 0 || static_cast<std::size_t>(k + 1) >= r.size() ||
        static_cast<std::size_t>(k + 1) >= s.size()) {
        return;
    }
    const auto i = static_cast<std::size_t>(k);
    // The anchor's former rotation and scale are discarded, not mixed in; the result depends on
    // the neighbours alone.
    r[i] = Nlerp(r[i - 1], r[i + 1], 0.5f);
    s[i] = (s[i - 1] + s[i + 1]) * 0.5f;
}

// ---- BezierData -----------------------------------------------------------------------------------

BezierData::BezierData() : BezierData(BezierPath::Default()) {}

BezierData::BezierData(BezierPath path) : path_(std::move(path)) {
    SetReceivesFrameCalls(false);
    Init();
}

void BezierData::Init() {
    // Both helpers keep the address of path_, so every edit must change that object in place. They
    // are declared after it and are therefore destroyed before it.
    bezierTransform_ = std::make_unique<BezierTransform>(transform(), path_);
    bezierButificator_ = std::make_unique<BezierButificator>(path_);
}

void BezierData::Reset() {
    // Assigning into the same object keeps the helpers valid; they see the default path at once.
    path_ = BezierPath::Default();
    PushChanges();
}

void BezierData::SetPoint(std::size_t index, Vector3 localPosition) {
    if (index >= path_.points.size()) {
        engine::log::Error("Bezier path \"" + gameObject().Name() + "\" has no point " +
                           std::to_string(index));
        return;
    }
    // Nothing else moves with it: shifting an anchor leaves its controls where they were, which
    // changes its tangents.
    path_.points[index] = localPosition;
    PushChanges();
}

void BezierData::AddControlPoint(int leftIndex, Vector3 p) {
    const int count = static_cast<int>(path_.points.size());
    // With 7 points 0 and 3 pass, while 6 is refused because no segment starts there.
    if (leftIndex < 0 || leftIndex % 3 != 0 || leftIndex + 3 >= count) {
        engine::log::Error("Bezier path \"" + gameObject().Name() + "\": cannot add a point after " +
                           std::to_string(leftIndex) + ": not the first anchor of a segment");
        return;
    }
    // The caller's point is in world space but the path is local. The converted point itself
    // becomes the new anchor, even if it lies off the curve; the nearest sample supplies only the
    // direction of its handles.
    const Vector3 v = transform().InverseTransformPoint(p);
    const Vector3 tangent = bezierTransform_->GetTangent(leftIndex, v);
    const auto li = static_cast<std::size_t>(leftIndex);
    // Each handle is a quarter of the straight distance between the segment's anchors: 2 on either
    // side when they are 8 apart. It is measured now, since the insertion shifts the indices.
    const Vector3 handle = tangent * (0.25f * (path_.points[li + 3] - path_.points[li]).Magnitude());
    const std::size_t k = li / 3;
    const Vector3 one = Vector3::One();
    const Vector3 scale =
        (Entry(path_.scales, static_cast<int>(k), one) + Entry(path_.scales, static_cast<int>(k + 1), one)) *
        0.5f;
    // The three points go between the segment's two old controls, so each half gets one old and
    // one new control. Splitting segment 0 puts the new anchor at point 3, matching entry 1 in the
    // other lists.
    path_.points.insert(path_.points.begin() + static_cast<std::ptrdiff_t>(li + 2),
                        {v - handle, v, v + handle});
    // The identity is a placeholder: with full lists, ButifyEdges below replaces it with the blend
    // of the neighbouring rotations. The min keeps the insertion inside a list that is too short.
    path_.rotations.insert(
        path_.rotations.begin() + static_cast<std::ptrdiff_t>(std::min(k + 1, path_.rotations.size())),
        Quaternion::Identity());
    path_.scales.insert(
        path_.scales.begin() + static_cast<std::ptrdiff_t>(std::min(k + 1, path_.scales.size())), scale);
    // Must follow all three insertions, because it finds the new anchor and its neighbours by
    // their new indices.
    bezierButificator_->ButifyEdges(leftIndex + 3);
    PushChanges();
}

void BezierData::RemoveControlPoint(int index) {
    const int count = static_cast<int>(path_.points.size());
    if (index < 0 || index >= count || index % 3 != 0) {
        engine::log::Error("Bezier path \"" + gameObject().Name() + "\": point " + std::to_string(index) +
                           " is not an anchor");
        return;
    }
    if (count <= 4) {
        engine::log::Error("Bezier path \"" + gameObject().Name() +
                           "\": cannot remove an anchor of its only segment");
        return;
    }
    auto& p = path_.points;
    const auto k = static_cast<std::size_t>(index / 3);
    // Tolerates rotation or scale lists shorter than the number of anchors by leaving them alone.
    auto eraseEntry = [k](auto& list) {
        if (k < list.size()) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
        }
    };
    if (index == 0) {
        // The first anchor goes with its segment's two controls; the next anchor starts the path.
        p.erase(p.begin(), p.begin() + 3);
    } else if (index == count - 1) {
        p.erase(p.end() - 3, p.end());
    } else {
        // Drops the anchor and the control on each side, so the outer controls of the two segments
        // form one: removing point 3 of 7 leaves the old points 0, 1, 5 and 6.
        p.erase(p.begin() + (index - 1), p.begin() + (index + 2));
        eraseEntry(path_.rotations);
        eraseEntry(path_.scales);
        // After the erasures this index names the anchor that followed the removed one. Its
        // rotation and scale entries must already be gone, since smoothing looks them up by index
        // / 3.
        bezierButificator_->RebuildControls(index);
        PushChanges();
        return;
    }
    eraseEntry(path_.rotations);
    eraseEntry(path_.scales);
    PushChanges();
}

void BezierData::Butify(int index) {
    const int count = static_cast<int>(path_.points.size());
    // The index must be an anchor, since the smoothing takes its neighbours at offsets of 3 and
    // would otherwise overwrite anchors as if they were controls.
    if (index < 0 || index >= count || index % 3 != 0 || count < 4) {
        engine::log::Error("Bezier path \"" + gameObject().Name() + "\": point " + std::to_string(index) +
                           " is not an anchor");
        return;
    }
    bezierButificator_->Butify(index);
    PushChanges();
}

void BezierData::MoveThrough(float step, const MoveHandler& handler) const {
    // Written as a negation so that NaN is refused too; the second test refuses infinity.
    if (!(step > 0.0f) || !std::isfinite(step)) {
        engine::log::Error("Bezier path \"" + gameObject().Name() +
                           "\": MoveThrough step must be greater than 0, got " + std::to_string(step));
        return;
    }
    if (step < kMinMoveStep) {
        engine::log::Error("Bezier path \"" + gameObject().Name() + "\": MoveThrough step " +
                           std::to_string(step) + " is too small (at least " + std::to_string(kMinMoveStep) +
                           ")");
        return;
    }
    const int count = static_cast<int>(path_.points.size());
    // Owner and point count are read once, so a handler that moves the owner does not affect the
    // remaining samples of this walk.
    const Quaternion ownerRotation = transform().Rotation();
    const engine::Matrix4x4 ownerMatrix = transform().LocalToWorldMatrix();
    Vector3 position, scale;
    Quaternion rotation;
    for (int from = 0; from < count - 3; from += 3) {
        // A step of 0.25 gives four calls per segment, the last at t = 1; a step of 0.3 stops at
        // about 0.9 and does not visit the end anchor. Because t is accumulated, rounding can
        // decide whether a step that divides 1 in decimal reaches it.
        for (float t = step; t <= 1.0f;) {
            bezierTransform_->Sample(from, t, ownerRotation, ownerMatrix, position, rotation, scale);
            handler(from, position, rotation, scale);
            const float next = t + step;
            if (next <= t) {  // a step below the float spacing at t would never reach the end
                engine::log::Error("Bezier path \"" + gameObject().Name() + "\": MoveThrough step " +
                                   std::to_string(step) + " is too small to reach the end");
                return;
            }
            t = next;
        }
    }
}

}  // namespace fw::techart
