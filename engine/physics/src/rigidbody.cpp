/*
 * Keeps a rigidbody's settings and passes requests on to the BodyEntry that the world assigns to
 * it. While entry_ is null, as when the component is disabled, pose calls use the transform,
 * velocities read as zero and forces are dropped, while def_ keeps the settings for the next
 * Refresh. Moves only record a target for Step to carry out; teleports change the transform, where
 * Step notices them.
 */
#include <engine/physics/rigidbody.h>

#include "body_entry.h"

#include <engine/core/transform.h>

namespace engine::physics {

Rigidbody::Rigidbody(PhysicsWorld& world, RigidbodyDef def) : world_(&world), def_(def) {
    SetReceivesFrameCalls(false);
    worldAlive_ = world.alive_;
}

Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() {
    // Set before Refresh, which skips components whose flag is false.
    simulated_ = true;
    if (!worldAlive_.expired()) {
        world_->Refresh(gameObject());
    }
}

void Rigidbody::OnDisable() {
    simulated_ = false;
    if (!worldAlive_.expired()) {
        world_->Refresh(gameObject());
    }
}

// Settings that shape the simulation object rebuild it; the pose and velocity carry over.
void Rigidbody::Apply() {
    if (entry_ == nullptr) {
        return;
    }
    // Copied out first, because Refresh destroys the Bullet body that holds them.
    const Vector3 velocity = Velocity();
    const Vector3 angular = AngularVelocity();
    world_->Refresh(gameObject());
    // Refresh clears entry_ and sets it again only if it picks this component, so it is tested
    // anew.
    if (entry_ != nullptr) {
        // The factors drop motion on axes that are now frozen: (3, 0, 2) with X frozen becomes (0,
        // 0, 2).
        entry_->rigid->setLinearVelocity(ToBt(velocity) * entry_->rigid->getLinearFactor());
        entry_->rigid->setAngularVelocity(ToBt(angular) * entry_->rigid->getAngularFactor());
    }
}

void Rigidbody::SetMass(float mass) {
    def_.mass = mass;
    Apply();
}
void Rigidbody::SetKinematic(bool kinematic) {
    def_.isKinematic = kinematic;
    Apply();
}
void Rigidbody::SetUseGravity(bool useGravity) {
    def_.useGravity = useGravity;
    Apply();
}
void Rigidbody::SetConstraints(std::uint8_t constraints) {
    def_.constraints = constraints;
    Apply();
}
// Bullet accepts new damping on a live body, so no rebuild is needed. Only the value passed on is
// clamped; def_ keeps the one given.
void Rigidbody::SetDrag(float drag) {
    def_.drag = drag;
    if (entry_ != nullptr) {
        entry_->rigid->setDamping(mathf::Clamp01(drag), mathf::Clamp01(def_.angularDrag));
    }
}

Vector3 Rigidbody::Position() const {
    if (entry_ == nullptr) {
        return transform().Position();
    }
    return entry_->movePending ? entry_->moveTarget : FromBt(entry_->rigid->getWorldTransform().getOrigin());
}

namespace {
Quaternion EntryRotation(const BodyEntry& entry) {
    return entry.rotatePending ? entry.rotateTarget : FromBt(entry.rigid->getWorldTransform().getRotation());
}
}  // namespace

Quaternion Rigidbody::Rotation() const {
    return entry_ == nullptr ? transform().Rotation() : EntryRotation(*entry_);
}

void Rigidbody::SetPosition(Vector3 position) {
    transform().SetPosition(position);
    if (entry_ != nullptr) {
        // Step applies moves after teleports, so a move left pending would override this position.
        entry_->movePending = false;
    }
}

void Rigidbody::SetRotation(Quaternion rotation) {
    transform().SetRotation(rotation);
    if (entry_ != nullptr) {
        entry_->rotatePending = false;
    }
}

void Rigidbody::MovePosition(Vector3 position) {
    // Without an entry no step would carry out the move, so it happens at once.
    if (entry_ == nullptr) {
        transform().SetPosition(position);
        return;
    }
    entry_->movePending = true;
    entry_->moveTarget = position;
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    if (entry_ == nullptr) {
        transform().SetRotation(rotation);
        return;
    }
    entry_->rotatePending = true;
    entry_->rotateTarget = rotation.Normalized();
}

void Rigidbody::SetForward(Vector3 direction) {
    const Vector3 d = direction.Normalized();
    if (d == Vector3::Zero()) {
        return;
    }
    MoveRotation(Quaternion::LookRotation(d, Vector3::Up()));
}

Vector3 Rigidbody::Velocity() const {
    return entry_ == nullptr ? Vector3::Zero() : FromBt(entry_->rigid->getLinearVelocity());
}

void Rigidbody::SetVelocity(Vector3 velocity) {
    // A kinematic body's velocity comes from its moves, so setting it is ignored.
    if (entry_ != nullptr && entry_->dynamic) {
        entry_->rigid->setLinearVelocity(ToBt(velocity) * entry_->rigid->getLinearFactor());
        // A sleeping body is not integrated, so it would keep still despite its new velocity.
        entry_->rigid->activate();
    }
}

Vector3 Rigidbody::AngularVelocity() const {
    return entry_ == nullptr ? Vector3::Zero() : FromBt(entry_->rigid->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(Vector3 velocity) {
    if (entry_ != nullptr && entry_->dynamic) {
        entry_->rigid->setAngularVelocity(ToBt(velocity) * entry_->rigid->getAngularFactor());
        entry_->rigid->activate();
    }
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (entry_ == nullptr || !entry_->dynamic) {
        return;
    }
    btRigidBody& rigid = *entry_->rigid;
    // Taken from Bullet because very small masses are raised when the body is built, and scaling
    // by def_.mass would then miss the requested acceleration.
    const float mass = rigid.getMass();
    // Forces act over the next step, impulses at once. For a value of 10, mass 2 and a step of
    // 0.02, the speed gained is 0.1 with Force, 0.2 with Acceleration, 5 with Impulse and 10 with
    // VelocityChange.
    switch (mode) {
        case ForceMode::Force:
            rigid.applyCentralForce(ToBt(force));
            break;
        case ForceMode::Acceleration:
            rigid.applyCentralForce(ToBt(force * mass));
            break;
        case ForceMode::Impulse:
            rigid.applyCentralImpulse(ToBt(force));
            break;
        case ForceMode::VelocityChange:
            rigid.applyCentralImpulse(ToBt(force * mass));
            break;
    }
    rigid.activate();
}

// A body that is not simulated counts as awake.
bool Rigidbody::IsSleeping() const {
    return entry_ != nullptr && !entry_->rigid->isActive();
}

void Rigidbody::WakeUp() {
    if (entry_ != nullptr) {
        entry_->rigid->activate(true);
    }
}

}  // namespace engine::physics
