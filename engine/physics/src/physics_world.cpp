/*
 * Runs a Bullet world in which each simulated object has one BodyEntry. Refresh discards an
 * object's entry and builds a new one from the first simulated collider and rigidbody it finds
 * there. Step copies transform changes and pending moves into Bullet, advances it once, then
 * writes the poses of kinematic and awake dynamic bodies back to their transforms. The synced pose
 * kept in each entry links the two halves: it tells a pose written by Step from one set by game
 * code.
 */
#include <engine/physics/collider.h>
#include <engine/physics/physics_world.h>
#include <engine/physics/rigidbody.h>

#include "body_entry.h"

#include <engine/core/game_object.h>
#include <engine/core/player.h>
#include <engine/core/transform.h>
#include <engine/log.h>
#include <engine/render/mesh.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::physics {

// The Bullet world is built from the four parts above it, so it must stay declared after them. The
// entries are destroyed before the world, which is why ~PhysicsWorld takes the bodies out first.
struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    // In the order objects entered; the order Bullet sees them in, so runs repeat exactly.
    std::vector<std::unique_ptr<BodyEntry>> entries;
    // Counts only steps that ran; a rejected dt leaves it alone.
    std::uint64_t steps = 0;
    Player* player = nullptr;
    ScopedConnection hook;  // harmless if the player goes first

    // Bullet holds a raw pointer to the body, so it leaves the world before the erase frees it.
    // Clearing entry_ makes the rigidbody's accessors fall back to the transform. The remaining
    // entries keep their order.
    void Remove(std::size_t index) {
        BodyEntry& entry = *entries[index];
        world.removeRigidBody(entry.rigid.get());
        if (entry.body != nullptr) {
            entry.body->entry_ = nullptr;
        }
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    }
};

namespace {

// Lets negative sizes and mirrored scales still give positive extents.
Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// The shape of a collider, unscaled; for a mesh, `triangles` receives the triangle store it reads.
std::unique_ptr<btCollisionShape> MakeShape(const Collider& collider,
                                            std::unique_ptr<btTriangleMesh>& triangles,
                                            float& smallestHalfExtent) {
    // The casts below rely on the tag that each final collider class passes to the Collider
    // constructor.
    switch (collider.Shape()) {
        case ColliderShape::Box: {
            // Bullet takes half extents: a size of (2, 1, 0.2) becomes (1, 0.5, 0.1), with 0.1 as
            // the smallest.
            const Vector3 half = Abs(static_cast<const BoxCollider&>(collider).size) * 0.5f;
            smallestHalfExtent = std::min({half.x, half.y, half.z});
            return std::make_unique<btBoxShape>(ToBt(half));
        }
        case ColliderShape::Sphere: {
            const float r = std::fabs(static_cast<const SphereCollider&>(collider).radius);
            smallestHalfExtent = r;
            return std::make_unique<btSphereShape>(r);
        }
        case ColliderShape::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(collider);
            const float r = std::fabs(capsule.radius);
            smallestHalfExtent = r;
            // Bullet's capsule height is the distance between the cap centres. Radius 0.5 and
            // height 2 give 1; a height below twice the radius is held at 0, which leaves a
            // sphere.
            return std::make_unique<btCapsuleShape>(r, std::max(0.0f, std::fabs(capsule.height) - 2.0f * r));
        }
        case ColliderShape::Mesh: {
            const auto& meshCollider = static_cast<const MeshCollider&>(collider);
            triangles = std::make_unique<btTriangleMesh>();
            if (meshCollider.mesh) {
                const auto& v = meshCollider.mesh->Vertices();
                const std::vector<int> tris = meshCollider.mesh->Triangles();
                // An incomplete last triple is dropped: seven indices give two triangles.
                for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
                    const auto a = static_cast<std::size_t>(tris[i]);
                    const auto b = static_cast<std::size_t>(tris[i + 1]);
                    const auto c = static_cast<std::size_t>(tris[i + 2]);
                    // A negative index turns into a huge size_t in the cast, so this one check
                    // rejects it along with indices past the end.
                    if (a < v.size() && b < v.size() && c < v.size()) {
                        triangles->addTriangle(ToBt(v[a]), ToBt(v[b]), ToBt(v[c]));
                    }
                }
            }
            smallestHalfExtent = 0.0f;
            if (triangles->getNumTriangles() == 0) {
                log::Error("MeshCollider on \"" + collider.gameObject().Name() +
                           "\" has no triangles: it collides with nothing");
                // The empty shape does not point into the store, so the store can go.
                triangles.reset();
                return std::make_unique<btEmptyShape>();
            }
            // The shape keeps reading the triangle store, so the caller has to hold both and free
            // the shape first.
            return std::make_unique<btBvhTriangleMeshShape>(triangles.get(), true);
        }
    }
    return std::make_unique<btEmptyShape>();
}

// Bullet multiplies motion by these factors, so 0 freezes an axis. With X and Z position frozen,
// constraints is 1 | 4 = 5 and the result is (0, 1, 0).
btVector3 Factors(std::uint8_t constraints, std::uint8_t x, std::uint8_t y, std::uint8_t z) {
    return {(constraints & x) ? 0.0f : 1.0f, (constraints & y) ? 0.0f : 1.0f,
            (constraints & z) ? 0.0f : 1.0f};
}

}  // namespace

PhysicsWorld::PhysicsWorld(PhysicsWorldSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->world.setGravity(ToBt(settings.gravity));
    // A setting of zero or less still gets one solver iteration.
    impl_->world.getSolverInfo().m_numIterations = std::max(1, settings.solverIterations);
}

// Detaching first stops the player from stepping a world that is being emptied. Remove clears
// entry_ in rigidbodies that live on, and alive_ expires after this body, so their later OnDisable
// calls skip Refresh.
PhysicsWorld::~PhysicsWorld() {
    Detach();
    while (!impl_->entries.empty()) {
        impl_->Remove(impl_->entries.size() - 1);
    }
}

// Detach comes first so that one player at most drives the world. The step length is read at each
// call, so a changed FixedDeltaTime takes effect at the next fixed step.
void PhysicsWorld::AttachTo(Player& player) {
    Detach();
    impl_->player = &player;
    impl_->hook = player.AddFrameHook(FramePhase::FixedUpdate,
                                      [this, &player] { Step(player.GetTime().FixedDeltaTime()); });
}

void PhysicsWorld::Detach() {
    impl_->hook.Disconnect();
    impl_->player = nullptr;
}

Vector3 PhysicsWorld::Gravity() const {
    return FromBt(impl_->world.getGravity());
}

void PhysicsWorld::SetGravity(Vector3 gravity) {
    impl_->world.setGravity(ToBt(gravity));
    // Dynamic bodies carry BT_DISABLE_WORLD_GRAVITY, so the world's own setting does not reach
    // them and each one is updated here. Those with gravity switched off are passed over, and
    // sleeping ones are woken so that they respond.
    for (auto& entry : impl_->entries) {
        if (entry->dynamic && entry->body != nullptr && entry->body->UseGravity()) {
            entry->rigid->setGravity(ToBt(gravity));
            entry->rigid->activate();
        }
    }
}

std::uint64_t PhysicsWorld::StepCount() const {
    return impl_->steps;
}

std::size_t PhysicsWorld::BodyCount() const {
    return impl_->entries.size();
}

// The old entry is removed even when a new one follows, so a rebuilt body starts at the
// transform's pose with no velocity and moves to the end of the list. Rigidbody::Apply restores
// velocities itself. The cost is a linear search over the entries.
void PhysicsWorld::Refresh(GameObject& object) {
    auto& entries = impl_->entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->object == &object) {
            impl_->Remove(i);
            break;
        }
    }
    Collider* collider = nullptr;
    Rigidbody* body = nullptr;
    for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
        Component& c = object.ComponentAt(i);
        // The first match of each kind wins and further ones are ignored. Testing simulated_ is
        // what makes a component in its OnDisable drop out while it is still attached to the
        // object.
        if (auto* col = dynamic_cast<Collider*>(&c);
            col != nullptr && collider == nullptr && col->simulated_ && col->world_ == this) {
            collider = col;
        } else if (auto* rb = dynamic_cast<Rigidbody*>(&c);
                   rb != nullptr && body == nullptr && rb->simulated_ && rb->world_ == this) {
            body = rb;
        }
    }
    if (collider == nullptr && body == nullptr) {
        return;
    }

    auto entry = std::make_unique<BodyEntry>();
    entry->object = &object;
    entry->collider = collider;
    entry->body = body;
    float smallestHalfExtent = 0.0f;
    entry->shape = collider != nullptr ? MakeShape(*collider, entry->triangles, smallestHalfExtent)
                                       : std::make_unique<btEmptyShape>();
    Transform& t = object.transform();
    entry->syncedPosition = t.Position();
    entry->syncedRotation = t.Rotation();
    entry->syncedScale = t.LossyScale();
    // Scaling has to come before calculateLocalInertia, which works from the scaled shape.
    entry->shape->setLocalScaling(ToBt(Abs(entry->syncedScale)));
    const Vector3 absScale = Abs(entry->syncedScale);
    // Pairs the smallest extent with the smallest axis scale, which never overestimates: 0.5 under
    // a scale of (1, 2, 0.1) gives 0.05.
    smallestHalfExtent *= std::min({absScale.x, absScale.y, absScale.z});

    bool kinematic = body != nullptr && body->def_.isKinematic;
    if (body != nullptr && collider != nullptr && collider->Shape() == ColliderShape::Mesh && !kinematic) {
        log::Error("MeshCollider on \"" + object.Name() +
                   "\" cannot move as a dynamic body: its Rigidbody is simulated as kinematic");
        // Only the entry becomes kinematic. def_ keeps the caller's choice, so IsKinematic() still
        // returns false, and a rebuild without the mesh collider makes the body dynamic again.
        kinematic = true;
    }
    entry->kinematic = kinematic;
    entry->dynamic = body != nullptr && !kinematic;
    // Bullet treats mass 0 as immovable, so a dynamic body gets at least 0.0001, while static and
    // kinematic ones get exactly 0.
    const float mass = entry->dynamic ? std::max(body->def_.mass, 1e-4f) : 0.0f;
    btVector3 inertia(0, 0, 0);
    // Without a collider the shape is a btEmptyShape, which cannot compute an inertia. The zero
    // left in place means that torque does not turn the body.
    if (mass > 0.0f && collider != nullptr) {
        entry->shape->calculateLocalInertia(mass, inertia);
    }
    // No motion state is given, so Step has to carry poses between body and transform itself.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, entry->shape.get(), inertia);
    info.m_startWorldTransform = btTransform(ToBt(entry->syncedRotation), ToBt(entry->syncedPosition));
    if (collider != nullptr) {
        info.m_friction = collider->friction;
        info.m_restitution = collider->bounciness;
    }
    entry->rigid = std::make_unique<btRigidBody>(info);
    btRigidBody& rigid = *entry->rigid;
    // Lets Raycast get from a Bullet object back to its entry. The entry lives on the heap, so the
    // pointer stays valid when the vector grows.
    rigid.setUserPointer(entry.get());
    if (collider == nullptr) {
        rigid.setCollisionFlags(rigid.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    // Set before addRigidBody, which picks the collision group from these flags. Deactivation is
    // off so that the body keeps following its moves.
    if (kinematic) {
        rigid.setCollisionFlags(rigid.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rigid.setActivationState(DISABLE_DEACTIVATION);
    }
    if (entry->dynamic) {
        // Also needed before addRigidBody, which would otherwise give the body the world's gravity
        // even when useGravity is false.
        rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rigid.setDamping(mathf::Clamp01(body->def_.drag), mathf::Clamp01(body->def_.angularDrag));
        if (smallestHalfExtent > 0.0f) {
            // Moving bodies sweep a sphere between steps: a thin wall cannot be stepped over, and a body
            // driven into a wall stops at its face instead of sinking in by a step's motion.
            rigid.setCcdMotionThreshold(smallestHalfExtent * 0.05f);
            // With a smallest half extent of 0.5, sweeping begins at 0.025 units of motion per
            // step and uses a sphere of radius 0.45, just inside the shape.
            rigid.setCcdSweptSphereRadius(smallestHalfExtent * 0.9f);
        }
    }
    impl_->world.addRigidBody(&rigid);
    if (entry->dynamic) {
        rigid.setGravity(body->def_.useGravity ? impl_->world.getGravity() : btVector3(0, 0, 0));
        const std::uint8_t c = body->def_.constraints;
        rigid.setLinearFactor(Factors(c, kFreezePositionX, kFreezePositionY, kFreezePositionZ));
        rigid.setAngularFactor(Factors(c, kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ));
    }
    if (body != nullptr) {
        body->entry_ = entry.get();
    }
    // Moving the unique_ptr does not move the entry, so entry_ and the user pointer set above stay
    // valid.
    entries.push_back(std::move(entry));
}

void PhysicsWorld::Step(float dt) {
    // NaN fails the first comparison, so it is turned away along with zero and negative steps.
    if (!(dt > 0.0f) || !std::isfinite(dt)) {
        return;
    }
    auto& world = impl_->world;
    for (auto& entryPtr : impl_->entries) {
        BodyEntry& e = *entryPtr;
        btRigidBody& rigid = *e.rigid;
        Transform& t = e.object->transform();
        const Vector3 position = t.Position();
        const Quaternion rotation = t.Rotation();
        // The comparison is exact, so any change to the pose since the last sync counts. It runs
        // before the pending moves, so a move requested as well starts from the teleported pose.
        if (!(position == e.syncedPosition) || !(rotation == e.syncedRotation)) {
            // Game code moved the object: the body follows (a teleport).
            btTransform pose(ToBt(rotation), ToBt(position));
            rigid.setWorldTransform(pose);
            // Bullet takes a kinematic body's velocity from the gap between these two poses.
            // Setting both keeps a teleport from counting as fast motion that would fling bodies
            // it touches.
            rigid.setInterpolationWorldTransform(pose);
            rigid.activate();
            e.syncedPosition = position;
            e.syncedRotation = rotation;
            if (!e.dynamic && !e.kinematic) {
                world.updateSingleAabb(&rigid);
            }
        }
        const Vector3 scale = t.LossyScale();
        if (!(scale == e.syncedScale)) {
            e.shape->setLocalScaling(ToBt(Abs(scale)));
            e.syncedScale = scale;
            // The broadphase box was computed for the old size.
            world.updateSingleAabb(&rigid);
            rigid.activate();
        }
        if (e.kinematic) {
            if (e.movePending || e.rotatePending) {
                // Starting from the current pose lets a position move keep the rotation, and a
                // rotation move keep the position.
                btTransform pose = rigid.getWorldTransform();
                if (e.movePending) {
                    pose.setOrigin(ToBt(e.moveTarget));
                }
                if (e.rotatePending) {
                    pose.setRotation(ToBt(e.rotateTarget));
                }
                // Bullet derives the kinematic velocity from the interpolation pose it keeps.
                rigid.setWorldTransform(pose);
            }
        } else if (e.dynamic) {
            // A rotation is set outright before the step, unlike a position move, which goes
            // through the velocity.
            if (e.rotatePending) {
                btTransform pose = rigid.getWorldTransform();
                pose.setRotation(ToBt(e.rotateTarget));
                rigid.setWorldTransform(pose);
                rigid.activate();
            }
            if (e.movePending) {
                // Saved before it is overwritten, for the restore after the step.
                e.velocityBeforeMove = FromBt(rigid.getLinearVelocity());
                // A target 0.1 units away with dt 0.02 gives 5 units per second.
                e.moveVelocity = FromBt((ToBt(e.moveTarget) - rigid.getWorldTransform().getOrigin()) / dt);
                rigid.setLinearVelocity(ToBt(e.moveVelocity));
                rigid.activate();
            }
        }
    }

    // A sub-step limit of 0 makes Bullet take a single step of length dt instead of saving up time
    // for fixed steps.
    world.stepSimulation(dt, 0, dt);
    ++impl_->steps;

    for (auto& entryPtr : impl_->entries) {
        BodyEntry& e = *entryPtr;
        if (!e.dynamic && !e.kinematic) {
            continue;
        }
        btRigidBody& rigid = *e.rigid;
        if (e.dynamic && e.movePending) {
            // A move is a displacement, not a lasting push: the body gets back the velocity it had, plus
            // what gravity and the ground did along the vertical during the step.
            const Vector3 down = FromBt(world.getGravity()).Normalized();
            // Take a velocity of (0, -1, 0) before the move, a move velocity of (5, 0, 0) and (3,
            // -0.2, 0) after the step. The change is (-2, -0.2, 0), of which 0.2 lies along down,
            // so the body continues at (0, -1.2, 0). The sideways loss belongs to the move and is
            // not carried over.
            const Vector3 change = FromBt(rigid.getLinearVelocity()) - e.moveVelocity;
            rigid.setLinearVelocity(ToBt(e.velocityBeforeMove + down * Vector3::Dot(change, down)) *
                                    rigid.getLinearFactor());
        }
        // Cleared ahead of the sleep check, so a request lasts for one step even if the body is
        // asleep afterwards.
        e.movePending = false;
        e.rotatePending = false;
        // Bullet does not integrate a sleeping body, so its transform needs no write.
        if (e.dynamic && !rigid.isActive()) {
            continue;
        }
        const btTransform& pose = rigid.getWorldTransform();
        Transform& t = e.object->transform();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()).Normalized());
        // Read back from the transform instead of copied from Bullet. The next step compares
        // exactly, and any rounding in the transform would otherwise pass for a move by game code.
        e.syncedPosition = t.Position();
        e.syncedRotation = t.Rotation();
    }
}

// Sees poses as Bullet holds them, so a transform moved since the last step is still hit at its
// old place. When it returns false, hit is left unchanged.
bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit) const {
    const Vector3 dir = direction.Normalized();
    if (dir == Vector3::Zero() || !(maxDistance > 0.0f)) {
        return false;
    }
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * maxDistance);
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    impl_->world.rayTest(from, to, result);
    if (!result.hasHit() || result.m_collisionObject == nullptr) {
        return false;
    }
    // Bodies enter this world only through Refresh, which sets the user pointer.
    const auto* entry = static_cast<const BodyEntry*>(result.m_collisionObject->getUserPointer());
    hit.collider = entry->collider;
    hit.gameObject = entry->object;
    hit.point = FromBt(result.m_hitPointWorld);
    hit.normal = FromBt(result.m_hitNormalWorld);
    // The fraction runs along the whole ray: 0.25 of a maxDistance of 20 is 5.
    hit.distance = result.m_closestHitFraction * maxDistance;
    return true;
}

}  // namespace engine::physics
