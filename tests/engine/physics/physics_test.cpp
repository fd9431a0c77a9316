// Physics world on the headless player: bodies fall and rest on every collider kind, physics moves stop
// at walls, constraints hold, runs repeat exactly, and game code can teleport bodies.
#include <engine/physics/collider.h>
#include <engine/physics/physics_world.h>
#include <engine/physics/rigidbody.h>

#include <engine/core/transform.h>
#include <engine/render/mesh_primitives.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using engine::Vector3;
using namespace engine::physics;

// Members are destroyed in reverse order, so physics_ goes first, while the player it was attached
// to and the scene objects holding its colliders still exist. Moving physics_ above world_ would
// turn that round.
class PhysicsTest : public ::testing::Test {
  protected:
    // The scene must be registered before it can be loaded by name. Attaching to the player is
    // what makes physics_ step, so the tests only ever step world_.
    PhysicsTest() {
        world_.RegisterScene("Main", [](engine::Scene&) {});
        scene_ = world_.LoadScene("Main");
        physics_.AttachTo(world_.Player());
    }

    engine::GameObject& Object(const char* name, Vector3 position) {
        engine::GameObject& o = scene_->CreateGameObject(name);
        o.transform().SetPosition(position);
        return o;
    }
    // The box is 1 thick and centred at y = -0.5, so its top face lies at y = 0 and heights in the
    // tests count from there. It covers x and z from -20 to 20.
    engine::GameObject& Floor() {
        engine::GameObject& floor = Object("Floor", {0, -0.5f, 0});
        floor.AddComponent<BoxCollider>(physics_, Vector3{40, 1, 40});
        return floor;
    }

    platform::headless::TestWorld world_;
    engine::Scene* scene_ = nullptr;
    PhysicsWorld physics_;
};

TEST_F(PhysicsTest, StepsOncePerFixedStepOfThePlayer) {
    world_.Player().GetTime().SetFixedDeltaTime(0.02f);
    world_.StepSeconds(1.0);
    // 60 frames of 1/60 s hold 50 fixed steps of 0.02 s (give or take the accumulator's edge).
    EXPECT_NEAR(static_cast<double>(physics_.StepCount()), 50.0, 1.0);
    // Ten more frames span about 0.17 s, room for roughly eight fixed steps, so an unchanged count
    // shows that the detached world is no longer driven.
    physics_.Detach();
    const auto steps = physics_.StepCount();
    world_.Step(10);
    EXPECT_EQ(physics_.StepCount(), steps);
}

// restingY is the height of the shape's centre above a floor surface at y = 0, which is half the
// shape's height: 0.5 for the unit box, 1.0 for the capsule of height 2.
struct RestCase {
    const char* name;
    std::function<void(engine::GameObject&, PhysicsWorld&)> addShape;
    float restingY;
};

TEST_F(PhysicsTest, EveryShapeFallsAndRestsOnBoxAndMeshFloors) {
    const std::vector<RestCase> cases = {
        {"box",
         [](engine::GameObject& o, PhysicsWorld& w) {
             o.AddComponent<BoxCollider>(w, Vector3{1, 1, 1});
         },
         0.5f},
        {"sphere", [](engine::GameObject& o, PhysicsWorld& w) { o.AddComponent<SphereCollider>(w, 0.5f); },
         0.5f},
        {"capsule",
         [](engine::GameObject& o, PhysicsWorld& w) { o.AddComponent<CapsuleCollider>(w, 0.5f, 2.0f); },
         1.0f},
    };
    Floor();
    // At x = 100 the mesh floor is well clear of the box floor, which ends at x = 20, so a body
    // there can only be held up by the mesh.
    engine::GameObject& meshFloor = Object("MeshFloor", {100, 0, 0});
    meshFloor.AddComponent<MeshCollider>(physics_, engine::MeshPrimitives::Plane(20, 20, 4, 4));
    std::vector<engine::GameObject*> bodies;
    for (const RestCase& c : cases) {
        for (float x : {0.0f, 100.0f}) {
            // Adding the running count spreads the bodies out: the boxes start at x = 0 and 101,
            // the spheres at 2 and 103, the capsules at 4 and 105. None can land on another.
            engine::GameObject& o = Object(c.name, {x + static_cast<float>(bodies.size()), 3.0f, 0});
            c.addShape(o, physics_);
            // Without frozen rotation the capsule could tip over and come to rest at its radius,
            // 0.5, instead of 1.0.
            o.AddComponent<Rigidbody>(physics_, RigidbodyDef{.constraints = kFreezeRotation});
            bodies.push_back(&o);
        }
    }
    // The two floors have a collider but no Rigidbody and still count as one body each, which
    // gives 8 in all.
    EXPECT_EQ(physics_.BodyCount(), 2 + bodies.size());
    world_.StepSeconds(3.0);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // Each case pushed two bodies, box floor first, so i = 3 belongs to case 1, the sphere, on
        // the mesh.
        const RestCase& c = cases[i / 2];
        SCOPED_TRACE(std::string(c.name) + (i % 2 == 0 ? " on the box" : " on the mesh"));
        EXPECT_NEAR(bodies[i]->transform().Position().y, c.restingY, 0.05f);
        EXPECT_LT(bodies[i]->GetComponent<Rigidbody>()->Velocity().Magnitude(), 0.05f);
    }
}

TEST_F(PhysicsTest, PhysicsMovesStopAtAWallAndLeaveNoLastingVelocity) {
    Floor();
    engine::GameObject& wall = Object("Wall", {5, 1, 0});
    wall.AddComponent<BoxCollider>(physics_, Vector3{0.2f, 2, 10});
    engine::GameObject& mover = Object("Mover", {0, 0.5f, 0});
    mover.AddComponent<SphereCollider>(physics_, 0.5f);
    // The sphere's centre starts one radius above the floor. With gravity off and y frozen, only
    // the requested moves should change its position.
    auto& body = mover.AddComponent<Rigidbody>(
        physics_, RigidbodyDef{.useGravity = false, .constraints = kFreezeRotation | kFreezePositionY});

    // A free move arrives in one step, and the body does not drift on afterwards.
    body.MovePosition({1, 0.5f, 0});
    EXPECT_EQ(body.Position(), (Vector3{1, 0.5f, 0}));  // the pending target
    // Several frames are stepped because a single one need not contain a fixed step.
    world_.Step(3);
    EXPECT_NEAR(mover.transform().Position().x, 1.0f, 1e-3f);
    world_.Step(10);
    EXPECT_NEAR(mover.transform().Position().x, 1.0f, 1e-3f);

    // Fast moves (0.5 units per frame, then 3 per frame) never carry it through the wall.
    float maxX = 0.0f;
    // Both step lengths exceed the wall's 0.2 thickness, so testing only the end point of a move
    // could jump straight over it.
    for (int frame = 0; frame < 120; ++frame) {
        body.MovePosition(body.Position() + Vector3{frame < 60 ? 0.5f : 3.0f, 0, 0});
        world_.Step();
        // The maximum over all frames also catches a body that passes through for a moment and
        // comes back.
        maxX = std::max(maxX, mover.transform().Position().x);
    }
    // The wall's near face is at 4.9 and the sphere's radius is 0.5, so the centre may reach 4.4,
    // plus 0.05 of tolerance. The lower bound after it shows that the mover really got to the
    // wall.
    EXPECT_LT(maxX, 5.0f - 0.1f - 0.5f + 0.05f);
    EXPECT_GT(maxX, 4.2f);
    EXPECT_NEAR(mover.transform().Position().y, 0.5f, 1e-4f);
}

TEST_F(PhysicsTest, AKinematicBodyMovesToItsTargetsAndPushesDynamicBodiesAside) {
    Floor();
    engine::GameObject& pusher = Object("Pusher", {-3, 0.5f, 0});
    pusher.AddComponent<BoxCollider>(physics_, Vector3{1, 1, 1});
    auto& kinematic = pusher.AddComponent<Rigidbody>(physics_, RigidbodyDef{.isKinematic = true});
    engine::GameObject& crate = Object("Crate", {0, 0.5f, 0});
    crate.AddComponent<BoxCollider>(physics_, Vector3{1, 1, 1});
    crate.AddComponent<Rigidbody>(physics_, RigidbodyDef{.constraints = kFreezeRotation});
    // The facing sides start 2 units apart, so at 0.05 per frame the first 40 frames close the gap
    // and the other 50 push.
    for (int frame = 0; frame < 90; ++frame) {
        kinematic.MovePosition(kinematic.Position() + Vector3{0.05f, 0, 0});
        world_.Step();
    }
    EXPECT_NEAR(pusher.transform().Position().x, -3.0f + 90 * 0.05f, 1e-3f);
    // Two unit boxes side by side have centres 1.0 apart; 0.9 allows a little overlap at the
    // contact.
    EXPECT_GT(crate.transform().Position().x, pusher.transform().Position().x + 0.9f);
}

TEST_F(PhysicsTest, ConstraintsFreezeAxesAgainstPushes) {
    Floor();
    engine::GameObject& o = Object("Upright", {0, 0.5f, 0});
    o.AddComponent<BoxCollider>(physics_, Vector3{1, 1, 1});
    auto& body =
        o.AddComponent<Rigidbody>(physics_, RigidbodyDef{.constraints = kFreezeRotation | kFreezePositionZ});
    // The same speed is given along x and z, so the free axis shows that the push took effect
    // while the frozen one must stay at 0.
    body.AddForce({3, 0, 3}, ForceMode::VelocityChange);
    body.SetAngularVelocity({5, 5, 5});
    world_.StepSeconds(0.5);
    EXPECT_GT(o.transform().Position().x, 0.3f);
    EXPECT_NEAR(o.transform().Position().z, 0.0f, 1e-5f);
    const engine::Quaternion r = o.transform().Rotation();
    // w is the cosine of half the rotation angle, so a value of 1 means no turn about any axis.
    EXPECT_NEAR(r.w, 1.0f, 1e-5f);
}

TEST_F(PhysicsTest, GameCodeTeleportsABodyByMovingItsTransform) {
    engine::GameObject& o = Object("Body", {0, 10, 0});
    o.AddComponent<SphereCollider>(physics_, 0.5f);
    // With gravity off nothing else moves the body, so the final position can be compared exactly.
    auto& body = o.AddComponent<Rigidbody>(physics_, RigidbodyDef{.useGravity = false});
    world_.Step(2);
    o.transform().SetPosition({7, 3, -2});
    world_.Step(2);
    EXPECT_EQ(body.Position(), (Vector3{7, 3, -2}));
}

TEST_F(PhysicsTest, RaycastFindsTheNearestColliderAndDisabledOnesLeaveTheWorld) {
    engine::GameObject& near = Object("Near", {0, 0, 5});
    auto& nearCollider = near.AddComponent<BoxCollider>(physics_, Vector3{1, 1, 1});
    Object("Far", {0, 0, 9}).AddComponent<BoxCollider>(physics_, Vector3{1, 1, 1});
    RaycastHit hit;
    // The direction has length 2 on purpose: the distance must still come out in world units, 4.5
    // to the near box's front face at z = 5 - 0.5.
    ASSERT_TRUE(physics_.Raycast({0, 0, 0}, {0, 0, 2}, 100.0f, hit));
    EXPECT_EQ(hit.collider, &nearCollider);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    nearCollider.SetEnabled(false);
    EXPECT_EQ(physics_.BodyCount(), 1u);
    ASSERT_TRUE(physics_.Raycast({0, 0, 0}, {0, 0, 1}, 100.0f, hit));
    EXPECT_EQ(hit.gameObject->Name(), "Far");
    // The remaining box begins at z = 8.5, beyond the ray's reach of 5.
    EXPECT_FALSE(physics_.Raycast({0, 0, 0}, {0, 0, 1}, 5.0f, hit));
}

// Twenty boxes tumbling onto each other, pushed by the same scripted impulses: two worlds give the same
// poses bit for bit.
std::vector<Vector3> Pile(int seedOffset) {
    // Every call builds its own player and physics world, so no state carries over from one run to
    // the next.
    platform::headless::TestWorld world;
    world.RegisterScene("Main", [](engine::Scene&) {});
    engine::Scene* scene = world.LoadScene("Main");
    PhysicsWorld physics;
    physics.AttachTo(world.Player());
    scene->CreateGameObject("Floor").AddComponent<BoxCollider>(physics, Vector3{40, 1, 40});
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 20; ++i) {
        engine::GameObject& o = scene->CreateGameObject("Box");
        // The boxes fill four columns while each starts 0.7 higher than the last; box 5 starts at
        // (0.6, 5.5, 0.3).
        o.transform().SetPosition({static_cast<float>(i % 4) * 0.6f, 2.0f + static_cast<float>(i) * 0.7f,
                                   static_cast<float>(i / 4) * 0.3f});
        o.transform().SetEulerAngles({static_cast<float>(i * 17), static_cast<float>(i * 31), 0});
        o.AddComponent<BoxCollider>(physics, Vector3{0.5f, 0.5f, 0.5f});
        bodies.push_back(&o.AddComponent<Rigidbody>(physics));
    }
    std::vector<Vector3> trace;
    for (int frame = 0; frame < 240; ++frame) {
        if (frame % 30 == 0) {
            // One box is kicked every 30 frames, eight times in all. At frame 90 an offset of 0
            // picks box 3 and an offset of 1 picks box 4; the modulo keeps the index in range.
            bodies[static_cast<std::size_t>(frame / 30 + seedOffset) % bodies.size()]->AddForce(
                {1, 4, 0.5f}, ForceMode::Impulse);
        }
        world.Step();
        // Every frame is recorded, 240 x 20 positions, so runs that differ only briefly still
        // compare unequal.
        for (Rigidbody* b : bodies) {
            trace.push_back(b->Position());
        }
    }
    return trace;
}

TEST(PhysicsDeterminism, SameInputsGiveTheSamePosesBitForBit) {
    const std::vector<Vector3> a = Pile(0);
    EXPECT_EQ(a, Pile(0));
    // A different kick order must change the trace, otherwise the equality above would prove
    // little.
    EXPECT_NE(a, Pile(1));
}

}  // namespace

namespace {

TEST(PhysicsWorlds, TwoWorldsInOneProcessNeverSeeEachOthersBodies) {
    platform::headless::TestWorld world;
    world.RegisterScene("Main", [](engine::Scene&) {});
    engine::Scene* scene = world.LoadScene("Main");
    PhysicsWorld a;
    PhysicsWorld b;
    // Both worlds are driven by the same player and share one scene; only the PhysicsWorld passed
    // to each component decides where it belongs.
    a.AttachTo(world.Player());
    b.AttachTo(world.Player());
    engine::GameObject& floor = scene->CreateGameObject("FloorOfA");
    floor.AddComponent<BoxCollider>(a, Vector3{10, 1, 10});
    engine::GameObject& ball = scene->CreateGameObject("BallOfB");
    ball.transform().SetPosition({0, 2, 0});
    ball.AddComponent<SphereCollider>(b, 0.5f);
    ball.AddComponent<Rigidbody>(b);
    world.StepSeconds(1.0);
    // On a floor it could touch, whose top is at y = 0.5, the ball would rest at y = 1.
    EXPECT_LT(ball.transform().Position().y, -1.0f);  // fell through: the floor is in the other world
    RaycastHit hit;
    // This ray ends at y = 1, above the fallen ball, so only the other world's floor could
    // interfere, and it lies lower still.
    EXPECT_FALSE(b.Raycast({0, 5, 0}, {0, -1, 0}, 4.0f, hit));
    EXPECT_TRUE(a.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f, hit));
    EXPECT_EQ(a.BodyCount(), 1u);
    EXPECT_EQ(b.BodyCount(), 1u);
}

}  // namespace
