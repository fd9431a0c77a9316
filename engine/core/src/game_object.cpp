/*
 * Carries out changes to components, objects and the transform tree, and passes their consequences
 * to the SceneManager. A change is recorded in the object first; the manager then runs the life
 * cycle, or is given the object through Hold while the life cycle is held. Transforms store local
 * values and cache world values, each with its own dirty bit, and a Compute method rebuilds one of
 * them through the parent. Reparenting joins the two halves: it moves the object in the tree,
 * drops the caches, and only then refreshes activity and notifies.
 */
#include <engine/core/component.h>
#include <engine/core/game_object.h>
#include <engine/core/scene.h>
#include <engine/core/transform.h>
#include <engine/log.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace engine {

std::string_view ToString(LifecycleStep step) {
    switch (step) {
        case LifecycleStep::Awake:
            return "Awake";
        case LifecycleStep::OnEnable:
            return "OnEnable";
        case LifecycleStep::Start:
            return "Start";
        case LifecycleStep::FixedUpdate:
            return "FixedUpdate";
        case LifecycleStep::Update:
            return "Update";
        case LifecycleStep::LateUpdate:
            return "LateUpdate";
        case LifecycleStep::OnApplicationFocus:
            return "OnApplicationFocus";
        case LifecycleStep::OnApplicationPause:
            return "OnApplicationPause";
        case LifecycleStep::OnDisable:
            return "OnDisable";
        case LifecycleStep::OnDestroy:
            return "OnDestroy";
    }
    return "?";
}

// ---- Component ---------------------------------------------------------------------------------

Component::Component() : gameObject_(GameObject::Constructing()) {}

Component::~Component() = default;

Transform& Component::transform() const {
    return gameObject_->transform();
}
Scene& Component::GetScene() const {
    return gameObject_->GetScene();
}
SceneManager& Component::Scenes() const {
    return gameObject_->Scenes();
}
Player& Component::GetPlayer() const {
    return gameObject_->Scenes().GetPlayer();
}

// The null test covers a component that was constructed without an object.
bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && gameObject_ != nullptr && gameObject_->ActiveInHierarchy();
}

// The flag is stored before anything else, so code run by the manager already sees the new value.
// On a destroyed, unattached or inactive component, enabling changes nothing but the flag.
void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    if (destroyed_ || gameObject_ == nullptr) {
        return;
    }
    SceneManager& manager = Scenes();
    if (!enabled) {
        // Disabling goes through at once even while the life cycle is held; only enabling is put
        // off.
        manager.DisableComponent(*this);
    } else if (gameObject_->ActiveInHierarchy()) {
        if (manager.LifecycleHeld()) {
            manager.Hold(*gameObject_);
        } else if (awoken_) {
            // A component that has been awake before is only enabled again; one that was added
            // disabled goes through its first awakening here.
            manager.EnableComponent(*this);
        } else {
            manager.AwakenComponent(*this);
        }
    }
}

// typeid on the object gives its most derived type, except during construction, when it gives the
// class being built. If demangling fails the raw name is returned.
std::string Component::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled != nullptr) ? demangled : mangled;
    std::free(demangled);  // NOLINT: allocated by the demangler with malloc
    return name;
}

// ---- GameObject --------------------------------------------------------------------------------

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

GameObject::~GameObject() = default;

// The Component constructor copies this pointer, which lets a derived constructor already reach
// its object. It is returned by reference so that the creating code can set it, and it is per
// thread so that constructions on different threads do not mix.
GameObject*& GameObject::Constructing() {
    thread_local GameObject* constructing = nullptr;
    return constructing;
}

void GameObject::SetLayer(std::string layer) {
    layer_ = std::move(layer);
    // A layer may be set before the transform is installed.
    if (transform_ != nullptr) {
        transform_->ReportChange();  // the UI hit-tests one layer
    }
}

SceneManager& GameObject::Scenes() const {
    return scene_->Manager();
}
Player& GameObject::GetPlayer() const {
    return scene_->Manager().GetPlayer();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || destroyed_) {
        return;
    }
    activeSelf_ = active;
    Scenes().RefreshActive(*this);
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
    component->gameObject_ = this;
    // Taken before the move, which empties the pointer. The reference stays good when the vector
    // grows, since only the owning pointers are moved.
    Component& ref = *component;
    components_.push_back(std::move(component));
    // A type noted as absent may be present from now on, so both entries are dropped whenever a
    // component is added.
    absentTypes_[0] = absentTypes_[1] = nullptr;
    SceneManager& manager = Scenes();
    if (activeInHierarchy_) {
        if (manager.LifecycleHeld()) {
            manager.Hold(*this);
        } else {
            // Runs after the component is in the list, so its callbacks can find it on the object.
            manager.AwakenComponent(ref);
        }
    }
    return ref;
}

// Installs the object's first transform or replaces the one it has, keeping the transform at the
// front of the component list. A replacement takes over the local position, rotation and scale, so
// the object does not move.
void GameObject::InstallTransform(std::unique_ptr<Transform> transform) {
    transform->gameObject_ = this;
    absentTypes_[0] = absentTypes_[1] = nullptr;
    Transform& ref = *transform;
    if (transform_ == nullptr) {
        transform_ = &ref;
        components_.insert(components_.begin(), std::move(transform));
        return;  // a new object: Scene::NewObject runs the life cycle once it is linked in
    }
    Transform* old = transform_;
    ref.localPosition_ = old->localPosition_;
    ref.localRotation_ = old->localRotation_;
    ref.localScale_ = old->localScale_;
    SceneManager& manager = Scenes();
    // Read before the old transform is destroyed; the new one is awakened only if the old one had
    // been.
    const bool wasAwake = old->awoken_;
    // transform_ still points to the old transform during this call, so callbacks run by it find a
    // transform on the object.
    manager.DestroyComponentNow(*old);  // moves it out of components_ (kept until the frame ends)
    transform_ = &ref;
    components_.insert(components_.begin(), std::move(transform));
    // The children's cached world values were worked out through the old transform.
    ref.InvalidateChildren();
    if (wasAwake && activeInHierarchy_) {
        if (manager.LifecycleHeld()) {
            manager.Hold(*this);
        } else {
            manager.AwakenComponent(ref);
        }
    }
}

// ---- Transform ---------------------------------------------------------------------------------

Transform::Transform() {
    SetReceivesFrameCalls(false);
}

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    LocalChanged();
}
void Transform::SetLocalRotation(Quaternion q) {
    // Rotate feeds products of quaternions through here; normalising keeps rounding errors from
    // building up over many calls.
    localRotation_ = q.Normalized();
    LocalChanged();
}
void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    LocalChanged();
}

Transform* Transform::Parent() const {
    GameObject* p = gameObject().parent_;
    return p != nullptr ? p->transform_ : nullptr;
}

// A child's world matrix, rotation and scale are worked out from the parent's, which clears a bit
// there as well. A transform with every bit set therefore has no descendant with a cached value,
// and the walk can stop. Code that clears bits must keep to this.
void Transform::InvalidateWorld() {
    if (dirty_ == kAllDirty) {
        return;  // the subtree is dirty already
    }
    dirty_ = kAllDirty;
    InvalidateChildren();
}

void Transform::InvalidateChildren() {
    for (const auto& child : gameObject().children_) {
        child->transform_->InvalidateWorld();
    }
}

// Each value uses the same expression as a recomputation from the parent chain would, so a cached
// read is bit for bit what an uncached one was.
const Matrix4x4& Transform::ComputeWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    const Transform* parent = Parent();
    // Asks the parent for its own cached matrix, so the climb ends at the first ancestor that is
    // up to date. The local matrix stands on the right because it is applied first. Although
    // const, the call writes caches here and possibly in the ancestors.
    worldMatrix_ = parent != nullptr ? parent->WorldMatrix() * local : local;
    dirty_ &= static_cast<std::uint8_t>(~kMatrixDirty);
    return worldMatrix_;
}

Vector3 Transform::ComputePosition() const {
    const Transform* parent = Parent();
    // A root has no parent space, so its local position is its world position.
    worldPosition_ = parent != nullptr ? parent->TransformPoint(localPosition_) : localPosition_;
    dirty_ &= static_cast<std::uint8_t>(~kPositionDirty);
    return worldPosition_;
}

void Transform::SetPosition(Vector3 p) {
    const Transform* parent = Parent();
    localPosition_ = parent != nullptr ? parent->InverseTransformPoint(p) : p;
    LocalChanged();
}

Quaternion Transform::ComputeRotation() const {
    const Transform* parent = Parent();
    worldRotation_ = parent != nullptr ? (parent->Rotation() * localRotation_).Normalized() : localRotation_;
    dirty_ &= static_cast<std::uint8_t>(~kRotationDirty);
    return worldRotation_;
}

void Transform::SetRotation(Quaternion q) {
    const Transform* parent = Parent();
    // Takes the parent's rotation out of the wanted one: under a parent turned 90 degrees about Y,
    // a world turn of 120 degrees about Y is stored as 30.
    localRotation_ = (parent != nullptr ? parent->Rotation().Inverse() * q : q).Normalized();
    LocalChanged();
}

Vector3 Transform::ComputeLossyScale() const {
    const Transform* parent = Parent();
    // Multiplies axis by axis: 2 on the parent and 3 here give 6. Rotations between the two are
    // ignored, so under a turned, unevenly scaled parent this is only an approximation of the real
    // shape.
    lossyScale_ = parent != nullptr ? Vector3::Scale(parent->LossyScale(), localScale_) : localScale_;
    dirty_ &= static_cast<std::uint8_t>(~kScaleDirty);
    return lossyScale_;
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::Translate(Vector3 translation, Space relativeTo) {
    // A Self translation is first turned into world axes, since the sum is made in world space.
    SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
    Quaternion q = Quaternion::Euler(eulerDegrees);
    if (relativeTo == Space::Self) {
        // Multiplying on the right turns about the object's own axes; the world branch multiplies
        // on the left, which turns about the world's.
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * Rotation());
    }
}

void Transform::Rotate(Vector3 axis, float degrees, Space relativeTo) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    if (relativeTo == Space::Self) {
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * Rotation());
    }
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // Swings the offset from the point: an object at (1, 0, 0) turned 180 degrees about Y around
    // the origin lands at (-1, 0, 0). The same turn is then added to its rotation, so it keeps the
    // same side towards the point.
    SetPosition(point + q * (Position() - point));
    SetRotation(q * Rotation());
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    Vector3 direction = worldPosition - Position();
    // Two nearly equal points give no usable direction, so the rotation is left alone. Comparing
    // squares saves a square root.
    if (direction.SqrMagnitude() < mathf::kEpsilon * mathf::kEpsilon) {
        return;
    }
    SetRotation(Quaternion::LookRotation(direction, worldUp));
}

Transform& Transform::Root() const {
    const GameObject* o = &gameObject();
    while (o->parent_ != nullptr) {
        o = o->parent_;
    }
    return *o->transform_;
}

std::size_t Transform::ChildCount() const {
    return gameObject().children_.size();
}

Transform* Transform::GetChild(std::size_t index) const {
    const auto& children = gameObject().children_;
    if (index >= children.size()) {
        log::Error("Transform '" + gameObject().Name() + "' has no child " + std::to_string(index) +
                   " (it has " + std::to_string(children.size()) + ")");
        return nullptr;
    }
    return children[index]->transform_;
}

// Searches the parent's children, or the scene's roots for an object without a parent, so the cost
// grows with the number of siblings.
std::size_t Transform::GetSiblingIndex() const {
    const GameObject& self = gameObject();
    const auto& owner = self.parent_ != nullptr ? self.parent_->children_ : self.scene_->roots_;
    for (std::size_t i = 0; i < owner.size(); ++i) {
        if (owner[i].get() == &self) {
            return i;
        }
    }
    return 0;
}

void Transform::SetSiblingIndex(std::size_t index) {
    GameObject& self = gameObject();
    auto& owner = self.parent_ != nullptr ? self.parent_->children_ : self.scene_->roots_;
    const std::size_t current = GetSiblingIndex();
    // An index past the end means the last place. The subtraction relies on the list holding at
    // least this object.
    const std::size_t target = std::min(index, owner.size() - 1);
    if (current == target) {
        return;
    }
    if (current < target) {
        // Shifts only the entries between the two places. In A B C D, moving A to 2 gives B C A D;
        // in the other branch, moving D to 1 gives A D B C.
        std::rotate(owner.begin() + static_cast<std::ptrdiff_t>(current),
                    owner.begin() + static_cast<std::ptrdiff_t>(current) + 1,
                    owner.begin() + static_cast<std::ptrdiff_t>(target) + 1);
    } else {
        std::rotate(owner.begin() + static_cast<std::ptrdiff_t>(target),
                    owner.begin() + static_cast<std::ptrdiff_t>(current),
                    owner.begin() + static_cast<std::ptrdiff_t>(current) + 1);
    }
    ReportChange();
    // Scene roots have no parent object to notify.
    if (self.parent_ != nullptr) {
        Scenes().NotifyChildrenChanged(*self.parent_);
    }
}

void Transform::SetAsLastSibling() {
    GameObject& self = gameObject();
    const auto& owner = self.parent_ != nullptr ? self.parent_->children_ : self.scene_->roots_;
    SetSiblingIndex(owner.size() - 1);
}

// A transform counts as a child of itself, which SetParent relies on to refuse parenting an object
// to itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const GameObject* o = &gameObject(); o != nullptr; o = o->parent_) {
        if (o == &ancestor.gameObject()) {
            return true;
        }
    }
    return false;
}

// Walks down one name per segment and takes the first child that matches. It does not go back: if
// the first "a" has no "b", "a/b" gives null even when a second "a" has one. A trailing slash is
// ignored, and an empty path gives null, not this transform.
Transform* Transform::Find(std::string_view path) const {
    const GameObject* current = &gameObject();
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const GameObject* next = nullptr;
        for (const auto& child : current->children_) {
            if (child->Name() == segment) {
                next = child.get();
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        current = next;
    }
    return current == &gameObject() ? nullptr : current->transform_;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    GameObject& self = gameObject();
    GameObject* newParent = parent != nullptr ? &parent->gameObject() : nullptr;
    if (newParent == self.parent_) {
        return;
    }
    // A cycle would leave the loops that climb the parents, such as Root, without an end.
    if (newParent != nullptr && parent->IsChildOf(*this)) {
        log::Error("Cannot parent '" + self.Name() + "' under '" + newParent->Name() +
                   "': it is the object itself or one of its descendants");
        return;
    }
    if (self.destroyed_ || (newParent != nullptr && newParent->destroyed_)) {
        log::Error("Cannot parent '" + self.Name() + "': it or its new parent was destroyed");
        return;
    }
    // Read before the move; afterwards these calls would answer in terms of the new parent.
    const Vector3 position = Position();
    const Quaternion rotation = Rotation();
    const Vector3 scale = LossyScale();
    SceneManager& manager = Scenes();
    GameObject* oldParent = self.parent_;
    // Without a new parent the object becomes a root of the scene it is in; otherwise it joins the
    // parent's scene.
    manager.Reparent(self, newParent, newParent != nullptr ? *newParent->scene_ : *self.scene_);
    InvalidateWorld();
    ReportChange();
    if (oldParent != nullptr) {
        oldParent->transform_->ReportChange();
    }
    if (newParent != nullptr) {
        newParent->transform_->ReportChange();
    }
    // When false, the local values stay as they are and the object moves along with its new
    // parent's space.
    if (worldPositionStays) {
        SetPosition(position);
        SetRotation(rotation);
        if (parent != nullptr) {
            const Vector3 ps = parent->LossyScale();
            // Divides out the parent's scale: a world scale of 6 under a parent scale of 2 is
            // stored as 3. An axis where the parent's scale is 0 has no such quotient and keeps
            // its local value.
            localScale_ = Vector3(ps.x != 0.0f ? scale.x / ps.x : localScale_.x,
                                  ps.y != 0.0f ? scale.y / ps.y : localScale_.y,
                                  ps.z != 0.0f ? scale.z / ps.z : localScale_.z);
        } else {
            localScale_ = scale;
        }
        // The scale was written straight to the field, so the caches refilled since the move must
        // be dropped by hand.
        InvalidateWorld();
    }
    // Comes after the tree and the local values are final, so callbacks see the finished move.
    manager.RefreshActive(self);
    manager.NotifyParentChanged(self);
    if (oldParent != nullptr) {
        manager.NotifyChildrenChanged(*oldParent);
    }
    if (newParent != nullptr) {
        manager.NotifyChildrenChanged(*newParent);
    }
}

}  // namespace engine
