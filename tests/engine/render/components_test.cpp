/*
 * Runs the render components on a headless player and checks their state, with no image drawn or
 * compared. The tests add components to objects in the fixture's scene, step the world in 0.1 s
 * frames and read the results back, so expected times and particle counts follow from the number
 * of frames. Renderers, cameras and lights are also looked up through engine::RenderWorld::Of,
 * whose lists must follow objects as they are switched on and off. The fixture is itself called
 * RenderWorld, so the engine's class is written with its namespace throughout.
 */
#include <engine/render/animator.h>
#include <engine/render/camera.h>
#include <engine/render/mesh_primitives.h>
#include <engine/render/particle_system.h>
#include <engine/render/render_world.h>
#include <engine/render/renderer.h>
#include <engine/render/texture.h>
#include <platform/headless/test_world.h>

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

namespace {

using engine::Vector2;
using engine::Vector3;
using platform::headless::TestWorld;

// A world with one empty scene loaded, stepping 0.1 s frames.
class RenderWorld : public ::testing::Test {
  protected:
    RenderWorld() : world_(Options()) {
        world_.RegisterScene("Main", [](engine::Scene&) {});
        scene_ = world_.LoadScene("Main");
    }
    // Static because the constructor calls it to build world_, before the fixture's own members
    // exist. The camera test relies on the 2:1 screen.
    static platform::headless::TestWorldOptions Options() {
        platform::headless::TestWorldOptions o;
        o.frameDelta = 0.1;
        o.screen.width = 800;
        o.screen.height = 400;
        return o;
    }
    engine::GameObject& Make(const char* name) { return scene_->CreateGameObject(name); }

    TestWorld world_;
    engine::Scene* scene_ = nullptr;
};

// Idle and Run swap on a bool, Show is entered by a trigger, and Shown follows with no condition
// once Show has played to its full length. Parameter names must match exactly, so "IsRuning" has
// to be spelt this way wherever it is used.
std::shared_ptr<engine::AnimatorController> CartController() {
    auto c = std::make_shared<engine::AnimatorController>("Cart");
    auto idle = std::make_shared<engine::AnimationClip>(engine::AnimationClip{"idle", 1.0f, true});
    auto run = std::make_shared<engine::AnimationClip>(engine::AnimationClip{"run", 0.5f, true});
    auto show = std::make_shared<engine::AnimationClip>(engine::AnimationClip{"show", 0.4f, false});
    c->AddParameter("IsRuning", engine::AnimatorParameterType::Bool)
        .AddParameter("Speed", engine::AnimatorParameterType::Float, 1.0f)
        .AddParameter("Lap", engine::AnimatorParameterType::Int)
        .AddParameter("show", engine::AnimatorParameterType::Trigger)
        .AddState("Idle", idle)
        .AddState("Run", run)
        .AddState("Show", show)
        .AddState("Shown")
        .AddTransition({"Idle", "Run", {{engine::AnimatorConditionMode::If, "IsRuning", 0}}})
        .AddTransition({"Run", "Idle", {{engine::AnimatorConditionMode::IfNot, "IsRuning", 0}}})
        .AddTransition({"", "Show", {{engine::AnimatorConditionMode::If, "show", 0}}})
        .AddTransition({"Show", "Shown", {}, true, 1.0f});
    return c;
}

TEST_F(RenderWorld, AnimatorParametersDriveTransitions) {
    auto& go = Make("Cart");
    auto& animator = go.AddComponent<engine::Animator>(CartController());
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    EXPECT_EQ(animator.GetFloat("Speed"), 1.0f);  // declared default

    animator.SetFloat("Speed", 2.5f);
    animator.SetInteger("Lap", 3);
    animator.SetFloat("Lap", 4.9f);  // truncated on an int parameter
    EXPECT_EQ(animator.GetFloat("Speed"), 2.5f);
    EXPECT_EQ(animator.GetInteger("Lap"), 4);

    animator.SetBool("IsRuning", true);
    world_.Step();
    EXPECT_TRUE(animator.IsInState("Run"));
    animator.SetBool("IsRuning", false);
    world_.Step();
    EXPECT_TRUE(animator.IsInState("Idle"));

    // A trigger fires once and is consumed; the clip's end then moves on by exit time.
    animator.SetTrigger("show");
    world_.Step();
    EXPECT_TRUE(animator.IsInState("Show"));
    EXPECT_FALSE(animator.IsTriggerSet("show"));
    world_.Step(3);
    EXPECT_TRUE(animator.IsInState("Show"));  // 0.3 s of a 0.4 s clip
    // Two frames bring the total to 0.5 s, clearly past the clip's 0.4 s, so the check does not
    // hang on a rounded sum landing exactly on the end.
    world_.Step(2);
    EXPECT_TRUE(animator.IsInState("Shown"));

    // The reset comes before any step, so no transition gets to see the trigger.
    animator.SetTrigger("show");
    animator.ResetTrigger("show");
    world_.Step();
    EXPECT_TRUE(animator.IsInState("Shown"));
}

TEST_F(RenderWorld, AnimatorPlaySpeedAndClipsAndErrors) {
    auto& go = Make("Arc");
    auto& animator = go.AddComponent<engine::Animator>(CartController());
    animator.SetBool("IsRuning", true);  // keeps Run from going back to Idle
    animator.Play("Run");
    animator.speed = 2.0f;
    // Advance moves the animator by hand without a world step; at speed 2, 0.125 s counts as 0.25
    // s.
    animator.Advance(0.125f);
    EXPECT_FLOAT_EQ(animator.NormalizedTime(), 0.5f);  // 0.25 s of a 0.5 s clip
    // The second argument is a start point as a fraction of the clip, and playing the current
    // state again jumps there.
    animator.Play("Run", 0.25f);
    EXPECT_FLOAT_EQ(animator.NormalizedTime(), 0.25f);

    animator.SetEnabled(false);  // a disabled animator does not advance
    world_.Step(3);
    EXPECT_FLOAT_EQ(animator.NormalizedTime(), 0.25f);

    auto clips = animator.Controller()->AnimationClips();
    // Four states yield three clips, since Shown has none.
    ASSERT_EQ(clips.size(), 3u);
    auto show = std::find_if(clips.begin(), clips.end(), [](const auto& c) { return c->name == "show"; });
    ASSERT_NE(show, clips.end());
    EXPECT_FLOAT_EQ((*show)->length, 0.4f);

    // Clearing the log first ensures that the messages found below come from the two bad calls.
    world_.Log().Clear();
    animator.SetBool("IsRunning", true);  // misspelt against the controller
    animator.Play("Fly");
    EXPECT_TRUE(world_.Log().Contains("'Arc'", engine::LogLevel::Error));
    EXPECT_TRUE(world_.Log().Contains("parameter 'IsRunning'", engine::LogLevel::Error));
    EXPECT_TRUE(world_.Log().Contains("state 'Fly'", engine::LogLevel::Error));
    // An unknown state leaves the current one playing, and setting an unknown parameter does not
    // create it.
    EXPECT_TRUE(animator.IsInState("Run"));
    EXPECT_FALSE(animator.HasParameter("IsRunning"));

    // Without a controller a set is logged and dropped, and reads give false or an empty name
    // instead of failing.
    auto& bare = Make("Bare").AddComponent<engine::Animator>();
    bare.SetBool("IsRuning", true);
    EXPECT_FALSE(bare.GetBool("IsRuning"));
    EXPECT_TRUE(world_.Log().Contains("no controller", engine::LogLevel::Error));
    EXPECT_EQ(bare.CurrentStateName(), "");
}

TEST_F(RenderWorld, ParticleSystemPlaybackStates) {
    auto& root = Make("Earth");
    auto& child = scene_->CreateGameObject("Dust", &root.transform());
    auto& ps = root.AddComponent<engine::ParticleSystem>();
    auto& dust = child.AddComponent<engine::ParticleSystem>();
    ps.emissionRate = 10.0f;
    ps.startLifetime = 0.5f;
    EXPECT_TRUE(ps.IsStopped());

    ps.Play();
    EXPECT_TRUE(ps.IsPlaying());
    EXPECT_TRUE(dust.IsPlaying());  // children follow by default
    world_.Step(3);                 // 0.3 s at 10 per second
    EXPECT_EQ(ps.ParticleCount(), 3);
    // The steady count is rate times lifetime, 10 x 0.5 = 5; the tolerance of 1 covers births and
    // deaths that fall on a frame edge.
    world_.Step(10);  // steady state: lifetime 0.5 s holds about 5
    EXPECT_NEAR(ps.ParticleCount(), 5, 1);

    // Passing false leaves the children alone, so the child must still be emitting below.
    ps.Stop(false);
    EXPECT_FALSE(ps.IsEmitting());
    EXPECT_TRUE(ps.IsPlaying());  // live particles play out
    EXPECT_TRUE(dust.IsEmitting());
    // 0.6 s outlasts the 0.5 s lifetime, so even the youngest particle is gone and the system
    // changes from playing to stopped.
    world_.Step(6);
    EXPECT_EQ(ps.ParticleCount(), 0);
    EXPECT_TRUE(ps.IsStopped());

    ps.Play();
    world_.Step(2);
    // Clearing removes live particles at once, so the system counts as stopped without another
    // step.
    ps.Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps.ParticleCount(), 0);
    EXPECT_TRUE(ps.IsStopped());
    EXPECT_TRUE(dust.IsStopped());

    ps.Pause();
    ps.Emit(4);
    ps.Pause();
    // Ten frames are 1 s, twice the lifetime, so any ageing while paused would have removed the
    // particles.
    world_.Step(10);
    EXPECT_EQ(ps.ParticleCount(), 4);  // paused: nobody ages
    ps.Clear();
    EXPECT_EQ(ps.ParticleCount(), 0);
}

TEST_F(RenderWorld, ParticleSystemLimitsAndOneShots) {
    auto& go = Make("Burst");
    auto& ps = go.AddComponent<engine::ParticleSystem>();
    // One frame at 1000 per second asks for 100 particles and the cap allows 7. The 10 s lifetime
    // rules out expiry as the reason for a low count.
    ps.SetMaxParticles(7);
    ps.emissionRate = 1000.0f;
    ps.startLifetime = 10.0f;
    ps.Play();
    world_.Step();
    EXPECT_EQ(ps.ParticleCount(), 7);

    auto& once = Make("Once").AddComponent<engine::ParticleSystem>();
    once.loop = false;
    once.duration = 0.25f;
    once.emissionRate = 20.0f;
    once.startLifetime = 0.2f;
    once.startSpeed = 1.0f;
    // With no cone spread every particle leaves along forward, so at speed 1 its z equals its age.
    once.coneAngle = 0.0f;
    once.Play(false);
    world_.Step(3);
    EXPECT_FALSE(once.IsEmitting());  // the 0.25 s cycle is over
    for (const auto& p : once.Particles()) {
        EXPECT_NEAR(p.position.z, p.age, 1e-4f);  // straight along forward at speed 1
    }
    // Emission ends at 0.25 s and particles live 0.2 s, so by 0.6 s none are left and the system
    // stops by itself.
    world_.Step(3);
    EXPECT_TRUE(once.IsStopped());

    auto& autoPlay = Make("Auto");
    auto& later = autoPlay.AddComponent<engine::ParticleSystem>();
    EXPECT_FALSE(later.IsPlaying());  // playOnAwake is off unless asked for
}

// Rates too large to count down one particle at a time (or infinite) fill the free slots and return.
TEST_F(RenderWorld, ParticleSystemHugeEmissionRatesFillTheBufferAndReturn) {
    // Even 1e12 per second means 1e11 particles in a single frame, far too many for a loop that
    // runs once per particle.
    for (float rate : {1e12f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(rate);
        auto& ps = Make("Flood").AddComponent<engine::ParticleSystem>();
        ps.SetMaxParticles(50);
        ps.emissionRate = rate;
        ps.startLifetime = 10.0f;
        ps.Play();
        world_.Step();
        EXPECT_EQ(ps.ParticleCount(), 50);
        world_.Step();  // still full, still returns
        EXPECT_EQ(ps.ParticleCount(), 50);
    }
}

TEST_F(RenderWorld, RenderersShareAssetsUntilTheyAskForTheirOwn) {
    auto mesh = engine::MeshPrimitives::Cube(1.0f);
    auto material = engine::Material::Create("Drill/Lit", "rock");
    material->SetFloat("_GrayscaleAmount", 0.0f);

    auto& a = Make("A");
    auto& b = Make("B");
    auto& filterA = a.AddComponent<engine::MeshFilter>(mesh);
    b.AddComponent<engine::MeshFilter>(mesh);
    auto& ra = a.AddComponent<engine::MeshRenderer>(material);
    auto& rb = b.AddComponent<engine::MeshRenderer>(material);

    // GetMaterial gives this renderer a private copy on the first call, so changes made through it
    // do not reach the shared material or the other renderer.
    auto own = ra.GetMaterial();
    own->SetFloat("_GrayscaleAmount", 1.0f);
    EXPECT_NE(own, material);
    EXPECT_EQ(ra.GetMaterial(), own);  // asked again: the same copy
    EXPECT_EQ(material->GetFloat("_GrayscaleAmount"), 0.0f);
    EXPECT_EQ(rb.SharedMaterial(), material);

    auto ownMesh = filterA.InstanceMesh();
    // Emptying the copy must leave the shared cube with its 24 vertices, four for each of six
    // faces. The renderer on the same object then draws the filter's copy.
    ownMesh->SetVertices({});
    EXPECT_EQ(mesh->VertexCount(), 24);
    EXPECT_EQ(ra.DrawnMesh(), ownMesh);

    // Held by reference, so the later search sees the list as it is after SetActive without
    // fetching it again.
    const auto& all = engine::RenderWorld::Of(world_.Scenes()).Renderers();
    EXPECT_NE(std::find(all.begin(), all.end(), &ra), all.end());
    b.SetActive(false);
    EXPECT_EQ(std::find(all.begin(), all.end(), &rb), all.end());

    b.SetActive(true);
    b.transform().SetPosition({10, 0, 0});
    // The cube has edge 1, so the size of its world bounds equals the scale.
    b.transform().SetLocalScale({2, 4, 2});
    engine::Bounds bounds = rb.WorldBounds();
    EXPECT_TRUE(Vector3::Near(bounds.center, {10, 0, 0}));
    EXPECT_TRUE(Vector3::Near(bounds.Size(), {2, 4, 2}));
}

TEST_F(RenderWorld, CameraProjectsBetweenWorldAndScreen) {
    auto& go = Make("Main Camera");
    go.SetTag("MainCamera");
    auto& cam = go.AddComponent<engine::Camera>();
    go.transform().SetPosition({0, 2, -10});
    // The main camera is found by its tag; the last check in this test shows that a camera sorted
    // ahead of it does not take its place.
    EXPECT_EQ(engine::RenderWorld::Of(world_.Scenes()).MainCamera(), &cam);
    EXPECT_FLOAT_EQ(cam.Aspect(), 2.0f);  // 800 x 400 screen

    // The point lies straight ahead of the camera, so it lands mid-screen, and z holds its
    // distance along the view, from -10 to 0.
    Vector3 centre = cam.WorldToScreenPoint({0, 2, 0});
    EXPECT_NEAR(centre.x, 400.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 200.0f, 1e-3f);
    EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
    // Up and right in the world are up and right on screen.
    EXPECT_GT(cam.WorldToScreenPoint({0, 3, 0}).y, 200.0f);
    EXPECT_GT(cam.WorldToScreenPoint({1, 2, 0}).x, 400.0f);
    // The top edge of the view is fieldOfView / 2 above the axis.
    float top = 10.0f * std::tan(30.0f * engine::mathf::kDeg2Rad);
    // At distance 10 a half angle of 30 degrees reaches about 5.77 up, so y = 7.77 is the upper
    // edge, 1 in viewport units.
    EXPECT_NEAR(cam.WorldToViewportPoint({0, 2 + top, 0}).y, 1.0f, 1e-4f);

    engine::Ray ray = cam.ScreenPointToRay({400, 200});
    EXPECT_TRUE(Vector3::Near(ray.direction, {0, 0, 1}));

    // The round trip is run for both projections with the camera turned on two axes, so a mistake
    // in one axis cannot hide behind an aligned view.
    for (bool ortho : {false, true}) {
        cam.orthographic = ortho;
        go.transform().SetEulerAngles({20, 35, 0});
        for (Vector3 p : {Vector3{1, 1, 1}, Vector3{-3, 0.5f, 4}}) {
            Vector3 screen = cam.WorldToScreenPoint(p);
            // The way back needs the z from WorldToScreenPoint, as x and y alone only fix a line.
            EXPECT_TRUE(Vector3::Near(cam.ScreenToWorldPoint(screen), p, 1e-3f)) << ortho;
            engine::Ray r = cam.ScreenPointToRay({screen.x, screen.y});
            // This is the point of the ray closest to p, found by projecting p onto its direction;
            // it equals p only if the ray goes through it.
            Vector3 along = r.GetPoint(Vector3::Dot(p - r.origin, r.direction));
            EXPECT_TRUE(Vector3::Near(along, p, 1e-3f)) << ortho;  // the ray passes through p
        }
    }

    auto& second = Make("Overlay").AddComponent<engine::Camera>();
    second.depth = -1.0f;
    second.targetTexture = engine::RenderTexture::Create(100, 50);
    EXPECT_FLOAT_EQ(second.Aspect(), 2.0f);
    EXPECT_EQ(engine::RenderWorld::Of(world_.Scenes()).Cameras().front(), &second);  // lower depth first
    EXPECT_EQ(engine::RenderWorld::Of(world_.Scenes()).MainCamera(), &cam);
}

TEST_F(RenderWorld, LightsShineAlongForward) {
    auto& go = Make("Sun");
    auto& light = go.AddComponent<engine::Light>();
    // A pitch of 90 degrees turns forward from +z to straight down.
    go.transform().SetEulerAngles({90, 0, 0});
    EXPECT_TRUE(Vector3::Near(light.Direction(), {0, -1, 0}));
    const auto& all = engine::RenderWorld::Of(world_.Scenes()).Lights();
    EXPECT_NE(std::find(all.begin(), all.end(), &light), all.end());
    // Disabling just the component, with its object still active, is enough to take the light off
    // the list.
    light.SetEnabled(false);
    EXPECT_EQ(std::find(all.begin(), all.end(), &light), all.end());
}

}  // namespace
