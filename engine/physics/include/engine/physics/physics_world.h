#pragma once
// PhysicsWorld: the rigid-body simulation of one game world. Colliders and rigidbodies are components
// that name the world they belong to when they are added, so two worlds in one process never meet.
//
// Stepping: Step(dt) advances the simulation by exactly dt (no sub-stepping, no interpolation). AttachTo
// joins a Player's fixed-update phase, so the world steps once per fixed step at Time::FixedDeltaTime,
// after the components' FixedUpdate calls of that step; headless and windowed runs step the same way.
// Before each step, a transform moved by game code is taken over by its body (a teleport); after it,
// every moving body writes its pose back to its transform.
//
// Determinism: for the same bodies, added in the same order, and the same calls between steps, the
// poses after each step are the same on one machine.
//
// Ownership: the world owns the simulation objects of every enabled collider and rigidbody; the
// components own their settings. Components that outlive their world simply stop simulating. The Player
// it is attached to must outlive the attachment (Detach, or destroy the world before the Player).

#include <engine/math.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine {
class GameObject;
class Player;
}  // namespace engine

namespace engine::physics {

class Collider;
class Rigidbody;

struct PhysicsWorldSettings {
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    int solverIterations = 10;
};

struct RaycastHit {
    Collider* collider = nullptr;  // null when the hit object has only a rigidbody
    GameObject* gameObject = nullptr;
    Vector3 point{};
    Vector3 normal{};
    float distance = 0.0f;
};

class PhysicsWorld {
  public:
    explicit PhysicsWorld(PhysicsWorldSettings settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Advances the simulation by `dt` seconds. Non-positive or non-finite steps do nothing.
    void Step(float dt);
    // Steps once per fixed step of the player, until Detach or destruction. Attaching again moves it.
    void AttachTo(Player& player);
    void Detach();

    Vector3 Gravity() const;
    void SetGravity(Vector3 gravity);

    // The first collider the ray meets within maxDistance (direction need not be unit length).
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit) const;

    std::uint64_t StepCount() const;
    // Objects in the simulation (static and moving).
    std::size_t BodyCount() const;

  private:
    friend class Collider;
    friend class Rigidbody;
    struct Impl;
    // Builds (or rebuilds) the simulation object of `object` from its enabled collider and rigidbody, or
    // removes it when it has neither.
    void Refresh(GameObject& object);
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace engine::physics
