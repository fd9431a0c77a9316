#pragma once
// Transform: placement of a GameObject in its parent's space, and the view of the hierarchy.
//
// Every GameObject has exactly one Transform, always its first component. A subclass (a UI rect
// transform, for example) can take its place through GameObject::AddComponent<Subclass>() or
// Scene::CreateGameObject<Subclass>(), keeping the local placement. The parent/child links themselves
// belong to the GameObjects (a parent owns its children), so replacing the Transform keeps them.
//
// World values are computed from the parent chain on the first read and cached until this transform or
// an ancestor changes (a local value, or the parent), so a read is a load in a steady frame and always
// current. Scale under a rotated parent is approximated by the component-wise product (lossy scale).
// Conventions are those of <engine/math.h>: left-handed, Y up, Z forward, degrees.

#include <engine/core/component.h>
#include <engine/math.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

enum class Space : std::uint8_t { Self, World };

class Transform : public Component {
  public:
    Transform();

    // Local placement, relative to the parent (or the world for a root).
    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p);
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q);
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 s);
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

    // World placement.
    Vector3 Position() const { return (dirty_ & kPositionDirty) != 0 ? ComputePosition() : worldPosition_; }
    void SetPosition(Vector3 p);
    Quaternion Rotation() const {
        return (dirty_ & kRotationDirty) != 0 ? ComputeRotation() : worldRotation_;
    }
    void SetRotation(Quaternion q);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    Vector3 LossyScale() const { return (dirty_ & kScaleDirty) != 0 ? ComputeLossyScale() : lossyScale_; }
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }

    Matrix4x4 LocalToWorldMatrix() const { return WorldMatrix(); }
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
    // Points go through position, rotation and scale; directions only through rotation; vectors
    // through rotation and scale.
    Vector3 TransformPoint(Vector3 p) const { return WorldMatrix().MultiplyPoint(p); }
    Vector3 InverseTransformPoint(Vector3 p) const { return WorldToLocalMatrix().MultiplyPoint(p); }
    Vector3 TransformDirection(Vector3 d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Rotation().Inverse() * d; }
    Vector3 TransformVector(Vector3 v) const { return WorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(Vector3 v) const { return WorldToLocalMatrix().MultiplyVector(v); }

    // Moves by `translation`, read in this transform's axes (Self) or the world's.
    void Translate(Vector3 translation, Space relativeTo = Space::Self);
    // Rotates by Euler angles (Z, then X, then Y) about this transform's own axes or the world's.
    void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(Vector3 axis, float degrees, Space relativeTo = Space::Self);
    // Rotates position and rotation about a world axis through a world point.
    void RotateAround(Vector3 point, Vector3 axis, float degrees);
    // Points Forward() at the target, with Up() as close to worldUp as possible. A target at the
    // transform's own position leaves the rotation alone.
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::Up());
    void LookAt(const Transform& target, Vector3 worldUp = Vector3::Up()) {
        LookAt(target.Position(), worldUp);
    }

    // Hierarchy. SetParent(nullptr) makes the object a root of its scene. With worldPositionStays the
    // world position, rotation and (lossy) scale are kept; without it the local values are kept.
    // Parenting under itself or a descendant is refused with an error logged that names both objects.
    // Under a parent in another scene the object (with its subtree) moves to that scene.
    Transform* Parent() const;
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& Root() const;
    std::size_t ChildCount() const;
    // Null (with an error logged) when the index is out of range.
    Transform* GetChild(std::size_t index) const;
    std::size_t GetSiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform& ancestor) const;
    // Direct child by name, or a path of names separated by '/'; null when absent.
    Transform* Find(std::string_view path) const;

    // Change reports, for a module that caches what it builds from transforms (the UI's hit-test and
    // draw list): a transform that reports calls the process's listener when its local placement,
    // parent, sibling order or object layer changes, or when a child is added or removed under it.
    void SetReportsChanges(bool reports) { reportsChanges_ = reports; }
    bool ReportsChanges() const { return reportsChanges_; }
    static void SetChangeListener(void (*listener)()) { changeListener_ = listener; }

  private:
    friend class GameObject;

    // One bit per cached world value. A dirty transform has every descendant dirty too (each value is
    // computed from the parent's, which is made current first), so invalidation stops at a subtree
    // that is already dirty and repeated moves in one frame cost a flag test each.
    static constexpr std::uint8_t kMatrixDirty = 1, kPositionDirty = 2, kRotationDirty = 4, kScaleDirty = 8;
    static constexpr std::uint8_t kAllDirty = kMatrixDirty | kPositionDirty | kRotationDirty | kScaleDirty;

    const Matrix4x4& WorldMatrix() const {
        return (dirty_ & kMatrixDirty) != 0 ? ComputeWorldMatrix() : worldMatrix_;
    }
    const Matrix4x4& ComputeWorldMatrix() const;
    Vector3 ComputePosition() const;
    Quaternion ComputeRotation() const;
    Vector3 ComputeLossyScale() const;
    // After a local value or the parent changed.
    void InvalidateWorld();
    void LocalChanged() {
        ReportChange();
        InvalidateWorld();
    }
    void ReportChange() const {
        if (reportsChanges_ && changeListener_ != nullptr) {
            changeListener_();
        }
    }
    static inline void (*changeListener_)() = nullptr;
    // Marks the children's subtrees dirty whatever this transform's own flags say (a replacement
    // Transform starts dirty while the children still hold values cached under its predecessor).
    void InvalidateChildren();

    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_ = Vector3::One();
    mutable std::uint8_t dirty_ = kAllDirty;
    bool reportsChanges_ = false;
    mutable Vector3 worldPosition_{};
    mutable Quaternion worldRotation_{};
    mutable Vector3 lossyScale_ = Vector3::One();
    mutable Matrix4x4 worldMatrix_{};
};

}  // namespace engine
