#pragma once
// Colliders: the shape an object has in its physics world. A collider on an object without a Rigidbody
// is static (walls, floors); with one it is the shape of that body. Shapes are centred on the object and
// scaled by its lossy scale when they enter the world.
//
// Ownership: the object owns the component; the world (which must outlive it) owns its simulation object
// while the collider is enabled on an active object.

#include <engine/core/component.h>
#include <engine/math.h>

#include <memory>

namespace engine {
class Mesh;
}

namespace engine::physics {

class PhysicsWorld;

enum class ColliderShape : std::uint8_t { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
  public:
    ~Collider() override;

    ColliderShape Shape() const { return shape_; }

    // Surface values (taken when the collider enters the world).
    float friction = 0.5f;
    float bounciness = 0.0f;

  protected:
    Collider(PhysicsWorld& world, ColliderShape shape);
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    PhysicsWorld* world_;
    ColliderShape shape_;
    bool simulated_ = false;
    std::weak_ptr<const bool>
        worldAlive_;  // expired once the world is gone  // between OnEnable and OnDisable
};

class BoxCollider final : public Collider {
  public:
    BoxCollider(PhysicsWorld& world, Vector3 size = Vector3::One())
        : Collider(world, ColliderShape::Box), size(size) {}
    Vector3 size;  // full edge lengths
};

class SphereCollider final : public Collider {
  public:
    SphereCollider(PhysicsWorld& world, float radius = 0.5f)
        : Collider(world, ColliderShape::Sphere), radius(radius) {}
    float radius;
};

// Upright (along the object's Y): `height` is the whole length, caps included.
class CapsuleCollider final : public Collider {
  public:
    CapsuleCollider(PhysicsWorld& world, float radius = 0.5f, float height = 2.0f)
        : Collider(world, ColliderShape::Capsule), radius(radius), height(height) {}
    float radius;
    float height;
};

// A triangle mesh, static only: a Rigidbody on the same object is made kinematic (with an error logged),
// since a concave shape cannot be simulated as a moving body.
class MeshCollider final : public Collider {
  public:
    MeshCollider(PhysicsWorld& world, std::shared_ptr<const Mesh> mesh)
        : Collider(world, ColliderShape::Mesh), mesh(std::move(mesh)) {}
    std::shared_ptr<const Mesh> mesh;
};

}  // namespace engine::physics
