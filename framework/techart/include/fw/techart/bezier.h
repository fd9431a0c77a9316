#pragma once
// Bezier paths: chains of cubic segments laid out on a scene object.
//
// A path is three lists shared by BezierData, BezierTransform and BezierButificator (one BezierPath, never
// copied): `points` in the owner's local space as anchor, control, control, anchor, ... (segment s runs
// from anchor 3s through controls 3s + 1 and 3s + 2 to anchor 3s + 3; a valid path has 3k + 1 points),
// and one rotation and one scale per anchor (entry i belongs to point 3i).
//
// Index arguments name a segment's first anchor ("from"). Out-of-range indices never read outside the
// lists: evaluations clamp to the last segment, edits that cannot apply log an error naming the path's
// object and change nothing.
//
// Ownership: BezierData owns the path; its BezierTransform and BezierButificator borrow it and the
// owner's transform for the component's life. Main thread only.

#include <engine/core/component.h>
#include <engine/math.h>
#include <engine/signal.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace engine {
class Transform;
}

namespace fw::techart {

// Curve mathematics (all vectors 3D, t in [0, 1]).
struct BezierCurve {
    // Quadratic Bezier: lerp(lerp(k0, k1, t), lerp(k1, k2, t), t); t is clamped.
    static engine::Vector3 Square(engine::Vector3 k0, engine::Vector3 k1, engine::Vector3 k2, float t);
    // Cubic Bezier by de Casteljau; t is clamped.
    static engine::Vector3 Cube(engine::Vector3 k0, engine::Vector3 k1, engine::Vector3 k2,
                                engine::Vector3 k3, float t);
    // The derivative, not normalised.
    static engine::Vector3 Tangent(engine::Vector3 k0, engine::Vector3 k1, engine::Vector3 k2,
                                   engine::Vector3 k3, float t);
    // The parameter of the sampled curve point nearest to p: t = 0, 0.01, ... while t < 1, accumulated in
    // single precision (101 samples), ties keep the earlier t, so the answer is always below 1.
    static float CubeInverse(engine::Vector3 k0, engine::Vector3 k1, engine::Vector3 k2, engine::Vector3 k3,
                             engine::Vector3 p, float& minDist);
};

struct BezierPath {
    std::vector<engine::Vector3> points;
    std::vector<engine::Quaternion> rotations;
    std::vector<engine::Vector3> scales;

    // Two straight segments along +Z with anchors at z = -1, 4 and 9.
    static BezierPath Default();
    std::size_t SegmentCount() const { return points.size() >= 4 ? (points.size() - 1) / 3 : 0; }
};

// Evaluations along the path.
class BezierTransform {
  public:
    BezierTransform(const engine::Transform& transform, BezierPath& path)
        : transform_(&transform), path_(&path) {}

    // Position in the owner's local space.
    engine::Vector3 GetPosition(int from, float t) const;
    // Object rotation times the blend of the segment's two anchor rotations.
    engine::Quaternion GetControlRotation(int from, float t) const;
    // The path's own heading (local space): look rotation, world up, of the tangent. Past the last
    // segment: the last segment at t = 1.
    engine::Quaternion GetPathRotation(int index, float t) const;
    // World rotation of a thing on the path: the object rotation, then the path heading, then the blended
    // anchor rotation. The object rotation counts once, so a rotated owner turns its path's things by
    // exactly its own rotation.
    engine::Quaternion GetWorldRotation(int from, float t) const;
    // The blended anchor scale carried through the owner's transform as a vector.
    engine::Vector3 GetWorldScale(int from, float t) const;
    // Unit tangent at the sample of the segment nearest to the local point p.
    engine::Vector3 GetTangent(int from, engine::Vector3 p) const;

    // Everything MoveThrough reports for one sample, with the owner's world rotation and matrix read once
    // by the caller for a whole walk.
    void Sample(int from, float t, engine::Quaternion ownerRotation, const engine::Matrix4x4& ownerMatrix,
                engine::Vector3& position, engine::Quaternion& rotation, engine::Vector3& scale) const;
    const engine::Transform& Owner() const { return *transform_; }

    // The nearest sampled point of the whole path to the local point p: its segment start and parameter.
    // Returns the distance (the largest float for a path without a segment).
    float ClosestPoint(engine::Vector3 p, int& from, float& t) const;

  private:
    // The first anchor of a segment that exists, nearest to `from`; -1 when the path has none.
    int Segment(int from) const;
    // The blend of the segment's two anchor rotations (local).
    engine::Quaternion AnchorRotation(int from, float t) const;

    const engine::Transform* transform_;
    BezierPath* path_;
};

// Edits that smooth a path around an anchor.
class BezierButificator {
  public:
    explicit BezierButificator(BezierPath& path) : path_(&path) {}

    // Index 0 rebuilds around the second anchor, the last point around the one before the last; any
    // other anchor smooths both its segments.
    void Butify(int index);
    void RebuildControls(int m);
    void ButifySegments(int m);
    void ButifyEdges(int m);
    void MirrorTangent(int i, int dir);
    void ButifyRotationAndScale(int k);

  private:
    bool Has(int i) const { return i >= 0 && static_cast<std::size_t>(i) < path_->points.size(); }
    BezierPath* path_;
};

class BezierData final : public engine::Component {
  public:
    BezierData();
    explicit BezierData(BezierPath path);

    const std::vector<engine::Vector3>& Points() const { return path_.points; }
    const std::vector<engine::Vector3>& Scales() const { return path_.scales; }
    const std::vector<engine::Quaternion>& Rotations() const { return path_.rotations; }
    engine::Vector3 Start() const { return path_.points.empty() ? engine::Vector3{} : path_.points.front(); }
    const BezierTransform& GetBezierTransform() const { return *bezierTransform_; }
    BezierButificator& GetBezierButificator() { return *bezierButificator_; }

    // Back to the default path (raises the change).
    void Reset();
    // Moves one point (anchor or control) to a local position; raises the change.
    void SetPoint(std::size_t index, engine::Vector3 localPosition);

    void PushChanges() { onChanged_.Raise(); }
    engine::Sink<> OnChanged() const { return onChanged_; }
    engine::ScopedConnection SubscribeOnChanges(std::function<void()> listener) {
        return onChanged_.GetSink().Connect(std::move(listener));
    }

    // Splits the segment starting at anchor leftIndex at the point of it nearest to the world point p.
    void AddControlPoint(int leftIndex, engine::Vector3 p);
    // Removes an anchor with its two controls (the first and last anchors too, keeping 3k + 1 points); a
    // path keeps at least one segment.
    void RemoveControlPoint(int index);
    void Butify(int index);
    // Calls handler(from, local position, world rotation, world scale) at t = step, 2 step, ... <= 1 of
    // every segment (t = 0 is never visited). A step that is not a positive number, or below kMinMoveStep
    // (a million samples per segment, near where single-precision accumulation stops advancing), is
    // refused with an error, since it would never reach the end.
    static constexpr float kMinMoveStep = 1e-6f;
    using MoveHandler = std::function<void(int from, engine::Vector3 position, engine::Quaternion rotation,
                                           engine::Vector3 scale)>;
    void MoveThrough(float step, const MoveHandler& handler) const;

  private:
    void Init();

    BezierPath path_;
    std::unique_ptr<BezierTransform> bezierTransform_;
    std::unique_ptr<BezierButificator> bezierButificator_;
    engine::Signal<> onChanged_;
};

}  // namespace fw::techart
