/*
 * Keeps the world in step with a collider's enabled state: both callbacks set simulated_ before
 * calling Refresh, which reads it to rebuild or remove the object's entry.
 */
#include <engine/physics/collider.h>
#include <engine/physics/physics_world.h>

namespace engine::physics {

Collider::Collider(PhysicsWorld& world, ColliderShape shape) : world_(&world), shape_(shape) {
    SetReceivesFrameCalls(false);
    worldAlive_ = world.alive_;
}

Collider::~Collider() = default;

void Collider::OnEnable() {
    simulated_ = true;
    if (!worldAlive_.expired()) {
        world_->Refresh(gameObject());
    }
}

void Collider::OnDisable() {
    simulated_ = false;
    if (!worldAlive_.expired()) {
        world_->Refresh(gameObject());
    }
}

}  // namespace engine::physics
