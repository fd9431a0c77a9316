// One physics step with 100 bodies tumbling onto a floor, through our world (transform sync, physics
// moves) beside the same bodies in a bare Bullet world stepped directly (the peer); the ratio is printed
// after the table. Also: 100 bodies each given a physics move every step, and the allocations per step.
#include <engine/physics/collider.h>
#include <engine/physics/physics_world.h>
#include <engine/physics/rigidbody.h>

#include <engine/core/player.h>
#include <engine/core/transform.h>
#include <engine/log.h>
#include <platform/headless/headless_backend.h>

#include <bench_support/ratios.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <test_support/alloc_counter.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using engine::Vector3;
using namespace engine::physics;

constexpr int kBodies = 100;
constexpr float kStep = 1.0f / 60.0f;

Vector3 Start(int i) {
    return {static_cast<float>(i % 10) * 1.1f - 5.0f, 1.0f + static_cast<float>(i / 10) * 1.2f,
            static_cast<float>((i * 7) % 10) * 0.3f};
}

// The backend is declared before the player, which is constructed from it. The scene callback uses
// world and bodies, so the load waits for the constructor body, when every member exists. The
// benchmarks index bodies right after construction and rely on it holding kBodies entries.
struct OurScene {
    platform::headless::HeadlessBackend backend{1.0 / 60.0};
    engine::Player player{backend};
    PhysicsWorld world;
    std::vector<Rigidbody*> bodies;

    OurScene() {
        player.Scenes().RegisterScene("Bench", [this](engine::Scene& scene) {
            engine::GameObject& floor = scene.CreateGameObject("Floor");
            // A box one unit thick centred at -0.5 puts the floor's top face at y = 0.
            floor.transform().SetPosition({0, -0.5f, 0});
            floor.AddComponent<BoxCollider>(world, Vector3{40, 1, 40});
            for (int i = 0; i < kBodies; ++i) {
                engine::GameObject& o = scene.CreateGameObject("Box");
                o.transform().SetPosition(Start(i));
                o.AddComponent<BoxCollider>(world, Vector3{0.8f, 0.8f, 0.8f});
                bodies.push_back(&o.AddComponent<Rigidbody>(world));
            }
        });
        player.Scenes().LoadScene("Bench");
    }
};

void BM_OurStep100Bodies(benchmark::State& state) {
    OurScene scene;
    // Half a simulated second of warm-up keeps the first steps out of both the timing and the
    // allocation count.
    for (int i = 0; i < 30; ++i) {
        scene.world.Step(kStep);
    }
    const std::uint64_t before = test_support::AllocationCount();
    std::uint64_t steps = 0;
    for (auto _ : state) {
        scene.world.Step(kStep);
        ++steps;
        // 240 steps are four simulated seconds. The velocity is cleared as well, or the boxes
        // would restart with the speed they had before the teleport.
        if (steps % 240 == 0) {
            // Keep the pile moving: restart it from the top, as a teleport.
            state.PauseTiming();
            for (int i = 0; i < kBodies; ++i) {
                scene.bodies[static_cast<std::size_t>(i)]->SetPosition(Start(i));
                scene.bodies[static_cast<std::size_t>(i)]->SetVelocity({});
            }
            state.ResumeTiming();
        }
    }
    // Pausing the timer does not pause the allocation counter, so the restarts count here too. The
    // fallback to 1 avoids dividing by zero when no step ran.
    state.counters["allocs/step"] = static_cast<double>(test_support::AllocationCount() - before) /
                                    static_cast<double>(steps ? steps : 1);
}
BENCHMARK(BM_OurStep100Bodies);

void BM_BulletStep100Bodies(benchmark::State& state) {
    // The world keeps pointers to these four objects, so they are declared first and destroyed
    // after it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity({0, -9.81f, 0});
    // Bullet takes half extents: 20, 0.5, 20 is the same 40 by 1 by 40 floor as in OurScene, and
    // 0.4 below matches its 0.8 boxes.
    btBoxShape floorShape({20, 0.5f, 20});
    // Zero mass makes a Bullet body static. With no motion state, its transform is set directly,
    // before it joins the world.
    btRigidBody floor(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &floorShape));
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), {0, -0.5f, 0}));
    world.addRigidBody(&floor);
    btBoxShape boxShape({0.4f, 0.4f, 0.4f});
    btVector3 inertia;
    boxShape.calculateLocalInertia(1.0f, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < kBodies; ++i) {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
        const Vector3 p = Start(i);
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), {p.x, p.y, p.z});
        info.m_friction = 0.5f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        const float half = 0.4f;
        // Continuous collision applies once a body moves more than 0.4 * 0.05 = 0.02 in a step,
        // about 1.2 units per second at 60 steps, and sweeps a sphere of radius 0.36.
        bodies.back()->setCcdMotionThreshold(half * 0.05f);
        bodies.back()->setCcdSweptSphereRadius(half * 0.9f);
        world.addRigidBody(bodies.back().get());
    }
    for (int i = 0; i < 30; ++i) {
        // Zero substeps makes Bullet advance by exactly the time given, one step per call, without
        // its accumulator or interpolation.
        world.stepSimulation(kStep, 0, kStep);
    }
    std::uint64_t steps = 0;
    for (auto _ : state) {
        world.stepSimulation(kStep, 0, kStep);
        ++steps;
        if (steps % 240 == 0) {
            state.PauseTiming();
            for (int i = 0; i < kBodies; ++i) {
                const Vector3 p = Start(i);
                bodies[static_cast<std::size_t>(i)]->setWorldTransform(
                    btTransform(btQuaternion::getIdentity(), {p.x, p.y, p.z}));
                bodies[static_cast<std::size_t>(i)]->setLinearVelocity({0, 0, 0});
                bodies[static_cast<std::size_t>(i)]->setAngularVelocity({0, 0, 0});
                // Bullet puts resting bodies to sleep, and setting a transform does not wake them;
                // without this a settled box could hang at its start position.
                bodies[static_cast<std::size_t>(i)]->activate();
            }
            state.ResumeTiming();
        }
    }
    // The world does not own its bodies, and they are declared after it, so they are destroyed
    // first. Removing them here keeps its destructor from touching dead objects.
    for (auto& b : bodies) {
        world.removeRigidBody(b.get());
    }
    world.removeRigidBody(&floor);
}
BENCHMARK(BM_BulletStep100Bodies);

// Movers on the floor plane, each pushed by a physics move every step (what a movement model does).
void BM_OurStep100MovedBodies(benchmark::State& state) {
    OurScene scene;
    for (Rigidbody* b : scene.bodies) {
        // Without gravity, and with height and rotation frozen, the moves below are what drives
        // the bodies.
        b->SetUseGravity(false);
        b->SetConstraints(kFreezeRotation | kFreezePositionY);
    }
    float phase = 0.0f;
    for (auto _ : state) {
        phase += 0.05f;
        for (Rigidbody* b : scene.bodies) {
            // The direction has length 1, so each move is 0.05 units. It turns 0.05 radians a
            // step, so an unobstructed body circles with a radius of about 1 unit in some 126
            // steps instead of drifting away.
            b->MovePosition(b->Position() + Vector3{std::sin(phase), 0.0f, std::cos(phase)} * 0.05f);
        }
        scene.world.Step(kStep);
    }
}
BENCHMARK(BM_OurStep100MovedBodies);

}  // namespace

int main(int argc, char** argv) {
    engine::log::SetLevel(engine::LogLevel::Error);
    // Both names must match the registered benchmarks exactly for the ratio to find its two rows.
    return bench_support::RunWithRatios(argc, argv, {{"BM_OurStep100Bodies", "BM_BulletStep100Bodies", 1.2}});
}
