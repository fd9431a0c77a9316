/*
 * Checks the mover, the drill rig and the gameplay aggregate on real scene objects in a headless
 * world. The fixture loads an empty scene and steps it once, which fixes the frame delta that the
 * expected distances and angles are worked out from. MakeRig() then assembles a full rig in that
 * scene and hands back plain pointers to its parts, so a test can drive the rig through its public
 * calls and read the effect on each part. Some tests call Update() or Rotate() directly, which
 * counts as one frame per call, while others step the world and let the components update
 * themselves.
 */
#include <drill/drill_model.h>

#include <engine/core/scene.h>
#include <engine/render/animator.h>
#include <engine/render/particle_system.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <cmath>

namespace drill {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

// Has to equal the delta the world reports after a step, since the expected positions and angles
// are computed from it and not read back from the engine.
constexpr float kDt = 1.0f / 60.0f;

// A struct with public members, because MakeRig() is a free function and calls Make() from outside
// the class.
struct ModelTest : ::testing::Test {
    ModelTest() {
        world.RegisterScene("S", [](engine::Scene&) {});
        scene = world.LoadScene("S");
        world.Step(1);  // the frame delta now reads 1/60
    }
    // The scene owns the new object; the reference is for use while the scene is loaded. Without a
    // parent the object sits at the root.
    GameObject& Make(const std::string& name, engine::Transform* parent = nullptr) {
        return scene->CreateGameObject(name, parent);
    }
    platform::headless::TestWorld world;
    engine::Scene* scene = nullptr;
};

// ---- mover ----------------------------------------------------------------------------------------------

TEST_F(ModelTest, MoverEndsTheRunOnceInTheFirstFrameBeyondTheDistance) {
    GameObject& rig = Make("Rig");
    rig.transform().SetPosition({1, 2, 5});
    Mover mover;
    // Speed coefficient 10 and distance 100. At speed 1 each update moves 10 / 60, about 0.167
    // units, so the run takes about 600 updates.
    mover.Init(MoverConfig{10.0f, 100.0f}, rig.transform());
    int ends = 0;
    const engine::ScopedConnection endDistanceAction = mover.EndDistanceAction().Connect([&] { ++ends; });
    mover.SetSpeed(1.0f);

    int frames = 0;
    float accumulated = 0.0f;
    // The cap of 1000 frames keeps the loop finite if the end is never raised; the frame count
    // check below then fails.
    while (ends == 0 && frames < 1000) {
        mover.Update();
        // Summed frame by frame in float, like a step-by-step move, so that the expected position
        // gathers similar rounding. A single product of frames and step could drift away from it.
        accumulated += kDt * 1.0f * 10.0f;
        ++frames;
        if (ends == 0) {
            EXPECT_LE(mover.CurrentDistance(), 100.0f) << "frame " << frames;
        }
    }
    // Rounding in the sum decides whether step 600 lands just past 100 or just short of it, so one
    // frame either way is accepted.
    EXPECT_NEAR(frames, 600, 1);  // about ten seconds
    EXPECT_EQ(ends, 1);
    EXPECT_NEAR(rig.transform().Position().z, 5.0f - accumulated, 1e-3f);
    EXPECT_FLOAT_EQ(rig.transform().Position().x, 1.0f);
    EXPECT_FLOAT_EQ(rig.transform().Position().y, 2.0f);
    // The last step is not clamped to the distance, so the share ends slightly above 1. The
    // overshoot is at most one step, 0.167 of 100, or about 0.0017, well inside the 1.01 limit.
    EXPECT_GT(mover.GetDistanceValue(), 1.0f);
    EXPECT_LT(mover.GetDistanceValue(), 1.01f);

    // Stopped by itself: more updates neither move nor raise again, even though the distance is passed.
    const float z = rig.transform().Position().z;
    for (int i = 0; i < 10; ++i) {
        mover.Update();
    }
    EXPECT_EQ(ends, 1);
    EXPECT_FLOAT_EQ(rig.transform().Position().z, z);
}

TEST_F(ModelTest, MoverSpeedSignAndReset) {
    GameObject& rig = Make("Rig");
    Mover mover;
    // Coefficient 6 at speed 0.5 gives 3 units a second: 60 updates cover 3 units towards negative
    // z, and the 30 reversed updates below take back 1.5.
    mover.Init(MoverConfig{6.0f, 50.0f}, rig.transform());
    mover.SetSpeed(0.5f);
    for (int i = 0; i < 60; ++i) {
        mover.Update();
    }
    EXPECT_NEAR(mover.CurrentDistance(), 3.0f, 1e-4f);
    EXPECT_NEAR(rig.transform().Position().z, -3.0f, 1e-4f);

    // A negative speed goes back up and reduces the distance covered.
    mover.SetSpeed(-0.5f);
    for (int i = 0; i < 30; ++i) {
        mover.Update();
    }
    EXPECT_NEAR(mover.CurrentDistance(), 1.5f, 1e-4f);
    EXPECT_NEAR(rig.transform().Position().z, -1.5f, 1e-4f);

    // Reset zeroes speed and distance but leaves the object where it is (the rig behaviour moves it).
    mover.Reset();
    EXPECT_FLOAT_EQ(mover.GetDistanceValue(), 0.0f);
    // Shows that the speed was cleared as well: with the old -0.5 still set, this update would
    // move the rig by 0.05.
    mover.Update();
    EXPECT_NEAR(rig.transform().Position().z, -1.5f, 1e-4f);

    // A shorter run set later ends on the next step.
    mover.SetDistance(0.01f);
    int ends = 0;
    const engine::ScopedConnection endDistanceAction2 = mover.EndDistanceAction().Connect([&] { ++ends; });
    // One step is now 6 / 60 = 0.1, already past the new distance of 0.01, so a single update has
    // to raise the end. The covered distance starts from the zero left by Reset().
    mover.SetSpeed(1.0f);
    mover.Update();
    EXPECT_EQ(ends, 1);
}

// ---- rig ------------------------------------------------------------------------------------------------

// A rig as the scene builds it, with one head of each kind whose parts start turned, so that a rotation
// about a world axis would differ from one about the part's own axis.
struct Rig {
    // These pointers own nothing. The objects belong to the scene of the fixture, so a Rig must
    // not outlive it.
    DrillContainer* container;
    DrillRotator* rotator;
    engine::Transform* mover;
    StandartDrill* standart;
    MachineDrill* machine;
    CustomDrill* custom;
    engine::Animator* animators[3];  // Container, Cart, Arc
    engine::ParticleSystem* earth;
    EarthCylinderAnimation* cylinder;
};

// The parameter names have to match the ones the rig sets, including the spelling "IsRuning",
// which the tests read back. One state without transitions is enough, since only the parameter
// values are examined.
std::shared_ptr<engine::AnimatorController> Controller() {
    auto c = std::make_shared<engine::AnimatorController>("Rig");
    c->AddParameter("IsRuning", engine::AnimatorParameterType::Bool);
    c->AddParameter("Speed", engine::AnimatorParameterType::Float);
    c->AddState("Idle");
    return c;
}

// Builds the rig top down and initialises it before returning, so a caller gets it with the
// StandartDrill head current. Each call adds another rig to the same scene.
Rig MakeRig(ModelTest& t) {
    Rig r{};
    GameObject& root = t.Make("Rig");
    // The root stays inactive while parts are added and linked, and is switched on only after the
    // last reference is set. Init() follows the activation.
    root.SetActive(false);
    r.container = &root.AddComponent<DrillContainer>();
    GameObject& mover = t.Make("Mover", &root.transform());
    // This is the start position that a rig reset has to restore, so the reset tests compare
    // against the same numbers. It must be set before Init().
    mover.transform().SetPosition({0, 1, 4});
    r.mover = &mover.transform();
    r.container->SetMover(r.mover);
    const char* names[] = {"Container", "Cart", "Arc"};
    for (int i = 0; i < 3; ++i) {
        r.animators[i] = &t.Make(names[i], r.mover).AddComponent<engine::Animator>(Controller());
    }
    r.earth = &t.Make("Earth", r.mover).AddComponent<engine::ParticleSystem>();
    r.cylinder = &t.Make("Cylinder", r.mover).AddComponent<EarthCylinderAnimation>();
    auto& config = r.container->drillAnimatorControllerConfig;
    config.Container = r.animators[0];
    config.Cart = r.animators[1];
    config.Arc = r.animators[2];
    config.Earth = {r.earth};
    config.EarthCylinder = r.cylinder;

    GameObject& rotatorObject = t.Make("Rotator", r.mover);
    r.rotator = &rotatorObject.AddComponent<DrillRotator>();
    // With a quarter turn about y, a part's own forward axis no longer lies along the world's, so
    // turning about the wrong one gives a visibly different rotation.
    const Quaternion turned = Quaternion::Euler(0, 90, 0);
    auto part = [&](GameObject& head, const char* name) -> engine::Transform& {
        GameObject& p = t.Make(name, &head.transform());
        p.transform().SetLocalRotation(turned);
        return p.transform();
    };
    GameObject& h0 = t.Make("StandartDrill", &rotatorObject.transform());
    r.standart = &h0.AddComponent<StandartDrill>();
    r.standart->rotationPart = part(h0, "Bit");
    GameObject& h1 = t.Make("MachineDrill", &rotatorObject.transform());
    r.machine = &h1.AddComponent<MachineDrill>();
    r.machine->rotationPart = {part(h1, "Cutter0"), part(h1, "Cutter1")};
    GameObject& h2 = t.Make("CustomDrill", &rotatorObject.transform());
    r.custom = &h2.AddComponent<CustomDrill>();
    r.custom->rotationPart = part(h2, "Bit");
    r.custom->wheelsY = {part(h2, "WheelY")};
    r.custom->wheelX = part(h2, "WheelX");
    // The casts give the braced list one element type; three different pointer types would not
    // compile here.
    for (DrillType* head : {static_cast<DrillType*>(r.standart), static_cast<DrillType*>(r.machine),
                            static_cast<DrillType*>(r.custom)}) {
        // Degrees per second at speed 1, so one frame at full speed turns a part by 90 / 60 = 1.5
        // degrees.
        head->rotateCoeff = 90.0f;
    }
    h1.SetActive(false);
    h2.SetActive(false);
    // The order of this list is the order in which SwitchDrill() goes through the heads.
    r.rotator->SetDrillTypes({r.standart, r.machine, r.custom});
    r.container->SetDrillRotator(r.rotator);
    root.SetActive(true);
    r.container->Init();
    return r;
}

TEST_F(ModelTest, RotatorCyclesHeadsInOrderAndOnlyInitResetsTheCounter) {
    Rig rig = MakeRig(*this);
    EXPECT_EQ(world.Log().Count("Drill StandartDrill"), 1u);
    EXPECT_EQ(rig.rotator->CurrentDrill(), rig.standart);
    // Four switches over three heads check the wrap: the third returns to the first head and the
    // fourth starts over. The counter does not wrap with them and reaches 4.
    const DrillType* expected[] = {rig.machine, rig.custom, rig.standart, rig.machine};
    for (int i = 0; i < 4; ++i) {
        rig.rotator->SwitchDrill();
        EXPECT_EQ(rig.rotator->CurrentDrill(), expected[i]) << "switch " << i + 1;
        EXPECT_EQ(rig.rotator->Counter(), i + 1);
        for (const DrillType* head :
             {static_cast<DrillType*>(rig.standart), static_cast<DrillType*>(rig.machine),
              static_cast<DrillType*>(rig.custom)}) {
            EXPECT_EQ(head->gameObject().ActiveSelf(), head == expected[i]) << head->gameObject().Name();
        }
    }
    // The fourth switch left the machine head active. Init() makes the first head current and
    // active without switching that one off, so two heads are active afterwards.
    rig.rotator->Init();
    EXPECT_EQ(rig.rotator->Counter(), 0);
    EXPECT_EQ(rig.rotator->CurrentDrill(), rig.standart);
    EXPECT_TRUE(rig.standart->gameObject().ActiveSelf());
    EXPECT_TRUE(rig.machine->gameObject().ActiveSelf()) << "Init leaves the other heads as they are";
}

TEST_F(ModelTest, EachHeadKindTurnsItsPartsAboutTheirOwnAxes) {
    Rig rig = MakeRig(*this);
    const float speed = 0.5f;
    // 0.5 * 90 / 60 = 0.75 degrees for one call of Rotate().
    const float step = speed * 90.0f * kDt;
    // Multiplying on the right applies the turn in the part's own frame, after its starting
    // quarter turn. The 0.01 degree tolerance is far below the 0.75 degree step, so a part that
    // did not turn fails.
    auto turnedBy = [](const engine::Transform& part, Vector3 axis, float degrees) {
        const Quaternion expected = Quaternion::Euler(0, 90, 0) * Quaternion::AngleAxis(degrees, axis);
        return Quaternion::Angle(part.LocalRotation(), expected) < 0.01f;
    };
    rig.standart->Rotate(speed);
    EXPECT_TRUE(turnedBy(*rig.standart->rotationPart.Get(), Vector3::Forward(), step));

    rig.machine->Rotate(speed);
    for (auto& part : rig.machine->rotationPart) {
        EXPECT_TRUE(turnedBy(*part.Get(), Vector3::Right(), step));
    }

    // The wheel starts turned about y and spins about y, so its angle simply grows, from 90 to
    // 90.75 degrees, and can be compared as a number.
    const Vector3 wheelBefore = rig.custom->wheelsY[0]->LocalEulerAngles();
    rig.custom->Rotate(speed);
    EXPECT_TRUE(turnedBy(*rig.custom->rotationPart.Get(), Vector3::Forward(), step));
    EXPECT_TRUE(turnedBy(*rig.custom->wheelX.Get(), Vector3::Right(), step));
    EXPECT_NEAR(rig.custom->wheelsY[0]->LocalEulerAngles().y, wheelBefore.y + step, 1e-3f);

    // The rotator spins only the current head, and only at a positive speed.
    const Quaternion machineBefore = rig.machine->rotationPart[0]->LocalRotation();
    const Quaternion standartBefore = rig.standart->rotationPart->LocalRotation();
    rig.rotator->SetSpeed(0.0f);
    world.Step(5);
    EXPECT_EQ(rig.standart->rotationPart->LocalRotation(), standartBefore);
    rig.rotator->SetSpeed(1.0f);
    world.Step(5);
    // Five frames at 1.5 degrees make 7.5. The factor 0.9 asks for more than 6.75, which leaves
    // room for rounding in the angle.
    EXPECT_GT(Quaternion::Angle(rig.standart->rotationPart->LocalRotation(), standartBefore),
              5 * 90.0f * kDt * 0.9f);
    EXPECT_EQ(rig.machine->rotationPart[0]->LocalRotation(), machineBefore);
}

TEST_F(ModelTest, RigSpeedStartsAndStopsTheAnimationAndEarth) {
    Rig rig = MakeRig(*this);
    IDrillBehaviour& behaviour = *rig.container->DrillBehaviour();
    auto running = [&] {
        int n = 0;
        for (auto* a : rig.animators) {
            n += a->GetBool("IsRuning") ? 1 : 0;
        }
        return n;
    };

    behaviour.SetSpeed(0.75f);
    EXPECT_EQ(running(), 3);
    EXPECT_TRUE(rig.earth->IsPlaying());
    // The animator and the earth cylinder get twice the rig speed, 2 * 0.75 = 1.5, while the
    // rotator gets the speed unchanged.
    EXPECT_FLOAT_EQ(rig.animators[2]->GetFloat("Speed"), 1.5f);
    EXPECT_FLOAT_EQ(rig.cylinder->Speed(), 1.5f);
    EXPECT_FLOAT_EQ(rig.rotator->Speed(), 0.75f);

    // Zero on a stopped rig starts and stops at once: the end state is stopped with speed 0.
    behaviour.Stop();
    EXPECT_EQ(running(), 0);
    behaviour.SetSpeed(0.0f);
    EXPECT_EQ(running(), 0);
    EXPECT_FLOAT_EQ(rig.animators[2]->GetFloat("Speed"), 0.0f);
    EXPECT_FLOAT_EQ(rig.cylinder->Speed(), 0.0f);
    EXPECT_FALSE(rig.earth->IsEmitting());
    EXPECT_FALSE(static_cast<DrillBehaviour&>(behaviour).IsRuning());
}

TEST_F(ModelTest, RigResetReturnsToTheStartKeepingTheHead) {
    Rig rig = MakeRig(*this);
    // Moves away from the head that Init() would choose, so a reset that initialised the rotator
    // again would show up as the wrong head below.
    rig.rotator->SwitchDrill();
    rig.container->DrillBehaviour()->SetSpeed(1.0f);
    rig.mover->SetPosition({0, 1, -40});
    rig.container->DrillBehaviour()->Reset();
    EXPECT_TRUE(Vector3::Near(rig.mover->Position(), {0, 1, 4}));
    EXPECT_EQ(rig.rotator->CurrentDrill(), rig.machine);
    EXPECT_FALSE(rig.animators[0]->GetBool("IsRuning"));
    EXPECT_FLOAT_EQ(rig.rotator->Speed(), 1.0f) << "reset leaves the rotator's speed alone";
}

TEST_F(ModelTest, RotatorWithoutHeadsReportsInsteadOfCrashing) {
    auto& rotator = Make("Empty").AddComponent<DrillRotator>();
    rotator.Init();
    rotator.SwitchDrill();
    // The speed has to be positive: at zero the rotator spins nothing, and the steps below would
    // not reach the case of a missing current head.
    rotator.SetSpeed(1.0f);
    world.Step(2);
    EXPECT_EQ(rotator.CurrentDrill(), nullptr);
    EXPECT_TRUE(world.Log().Contains("DrillRotator 'Empty': no drill head mounted", engine::LogLevel::Error));
}

// ---- aggregate ------------------------------------------------------------------------------------------

TEST_F(ModelTest, CoreGameplayInitsOnceAndResetsEveryPart) {
    Rig rig = MakeRig(*this);
    GameObject& level = Make("Level");
    GameObject& segment = Make("Segment");
    segment.transform().SetPosition({0, 0, -20});
    auto& part = segment.AddComponent<LevelPart>();
    auto& holder = level.AddComponent<LevelHolder>();
    // The same segment fills both places, so resetting the list handles it twice and must still
    // leave it at its starting z of -20.
    holder.SetLevelParts({&part, &part});
    holder.SetDrill(rig.mover);
    CoreGameplayConfigs configs{MoverConfig{10.0f, 100.0f}, LevelHolderConfig{-20.0f}};
    CoreGameplay core(configs, &holder, rig.container);

    core.Update();  // before Init: nothing
    core.CreateInstances();
    core.Init();
    ASSERT_TRUE(core.IsInited());
    core.GetMover()->SetSpeed(1.0f);
    core.Update();
    const float covered = core.GetMover()->GetDistanceValue();
    EXPECT_GT(covered, 0.0f);
    core.Init();  // a second Init does nothing: the mover keeps its distance
    EXPECT_FLOAT_EQ(core.GetMover()->GetDistanceValue(), covered);

    // The segment and the rig are both pushed away from their start, so the checks after Reset()
    // can't pass on untouched positions.
    segment.transform().SetPosition({0, 0, -60});
    rig.mover->SetPosition({0, 0, -30});
    core.Reset();
    EXPECT_FLOAT_EQ(core.GetMover()->GetDistanceValue(), 0.0f);
    EXPECT_FLOAT_EQ(segment.transform().Position().z, -20.0f);
    EXPECT_TRUE(Vector3::Near(rig.mover->Position(), {0, 1, 4}));

    // Without a level holder Init() logs an error and leaves the core uninitialised. Reset() and
    // Update() are then called to show that they can run in that state.
    CoreGameplay missing(configs, nullptr, rig.container);
    missing.CreateInstances();
    missing.Init();
    EXPECT_FALSE(missing.IsInited());
    EXPECT_TRUE(world.Log().Contains("no LevelHolder in the scene", engine::LogLevel::Error));
    missing.Reset();
    missing.Update();
}

}  // namespace
}  // namespace drill
