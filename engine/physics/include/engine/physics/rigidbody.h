#pragma once
// Rigidbody: makes its object a moving body of a physics world, with the shape of the collider on the
// same object (a body without one moves and falls but touches nothing).
//
// Moves: MovePosition and MoveRotation are physics moves, carried out by the next step. A dynamic body
// gets the velocity that reaches the target in that step, so walls and other bodies stop it; afterwards
// it keeps the velocity it had before the move (less what contacts took). A kinematic body is placed at
// the target and pushes dynamic bodies aside. Several moves before one step: the last one wins, and
// Position()/Rotation() report the pending target, so moves computed from them add up.
// SetPosition/SetRotation (and moving the Transform) are teleports.
//
// Ownership: the object owns the component; the world (which must outlive it) owns its simulation object.

#include <engine/core/component.h>
#include <engine/math.h>

#include <memory>

#include <cstdint>

namespace engine::physics {

class PhysicsWorld;
struct BodyEntry;

// Freezing flags, combinable.
enum RigidbodyConstraints : std::uint8_t {
    kConstraintsNone = 0,
    kFreezePositionX = 1,
    kFreezePositionY = 2,
    kFreezePositionZ = 4,
    kFreezeRotationX = 8,
    kFreezeRotationY = 16,
    kFreezeRotationZ = 32,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
};

enum class ForceMode : std::uint8_t { Force, Acceleration, Impulse, VelocityChange };

struct RigidbodyDef {
    float mass = 1.0f;
    float drag = 0.0f;  // linear damping, 0..1 per second
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    std::uint8_t constraints = kConstraintsNone;
};

class Rigidbody final : public Component {
  public:
    explicit Rigidbody(PhysicsWorld& world, RigidbodyDef def = {});
    ~Rigidbody() override;

    const RigidbodyDef& Def() const { return def_; }

    float Mass() const { return def_.mass; }
    void SetMass(float mass);
    bool IsKinematic() const { return def_.isKinematic; }
    void SetKinematic(bool kinematic);
    bool UseGravity() const { return def_.useGravity; }
    void SetUseGravity(bool useGravity);
    std::uint8_t Constraints() const { return def_.constraints; }
    void SetConstraints(std::uint8_t constraints);
    void SetDrag(float drag);

    // World pose of the body, the pending move target when there is one.
    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    // Teleports.
    void SetPosition(Vector3 position);
    void SetRotation(Quaternion rotation);
    // Physics moves (see above).
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
    // Turns the body to look along `direction` (world up kept); a zero direction changes nothing.
    void SetForward(Vector3 direction);

    Vector3 Velocity() const;
    void SetVelocity(Vector3 velocity);
    // Radians per second about each world axis.
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(Vector3 velocity);
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void WakeUp();

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    void Apply();

    PhysicsWorld* world_;
    RigidbodyDef def_;
    BodyEntry* entry_ = nullptr;  // set by the world while the body is simulated
    bool simulated_ = false;
    std::weak_ptr<const bool>
        worldAlive_;  // expired once the world is gone      // between OnEnable and OnDisable
};

}  // namespace engine::physics
