#pragma once
// Private: the world's record of one simulated object and the Bullet objects behind it.

#include <engine/math.h>
#include <engine/physics/physics_world.h>

#include <btBulletDynamicsCommon.h>

#include <memory>

namespace engine::physics {

inline btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

struct BodyEntry {
    GameObject* object = nullptr;
    Collider* collider = nullptr;
    Rigidbody* body = nullptr;
    std::unique_ptr<btTriangleMesh> triangles;  // a mesh collider's triangles (the shape points into them)
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> rigid;
    bool dynamic = false;
    bool kinematic = false;
    // The transform's pose as last written or taken over, to notice game code moving it.
    Vector3 syncedPosition{};
    Quaternion syncedRotation{};
    Vector3 syncedScale{1, 1, 1};
    // Pending physics moves.
    bool movePending = false;
    Vector3 moveTarget{};
    Vector3 velocityBeforeMove{};
    Vector3 moveVelocity{};
    bool rotatePending = false;
    Quaternion rotateTarget{};
};

}  // namespace engine::physics
