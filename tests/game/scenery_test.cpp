/*
 * Exercises the game's moving scenery in a headless world: shaft segments recycled ahead of the
 * rig, a scrolling earth texture, cars with their launcher, and a spline with its walkers. The
 * fixture loads an empty scene; a test then builds its own objects, configures them, steps frames
 * and compares positions, counters or events with numbers worked out by hand. Time is the world's
 * stepped time, so the results do not depend on how fast the machine runs. CustomSpineWalker's
 * pause flag is static and outlives a test, so the test that uses it has to clear it.
 */
#include <drill/scenery.h>

#include <engine/core/scene.h>
#include <engine/render/material.h>
#include <engine/render/renderer.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <cmath>

namespace drill {
namespace {

using engine::GameObject;
using engine::Vector3;

// GoogleTest builds a new fixture for each test, so objects left in the scene by one test do not
// reach the next. The registered scene builder is empty; tests add their objects through Make.
struct SceneryTest : ::testing::Test {
    SceneryTest() {
        world.RegisterScene("S", [](engine::Scene&) {});
        scene = world.LoadScene("S");
        world.Step(1);  // a frame ran, so the frame delta reads 1/60
    }
    GameObject& Make(const std::string& name, Vector3 position = {}) {
        GameObject& object = scene->CreateGameObject(name);
        object.transform().SetPosition(position);
        return object;
    }
    platform::headless::TestWorld world;
    engine::Scene* scene = nullptr;
};

// ---- segments -------------------------------------------------------------------------------------------

struct Shaft {
    // Plain pointers into the test's scene: a Shaft owns nothing and must not be used after the
    // fixture is gone.
    GameObject* rig;
    LevelHolder* holder;
    std::vector<LevelPart*> parts;
};

// Builds one segment per entry of zs, then hands the holder its parts and the rig before Init, so
// Init runs on a complete setup. Segments sit at x 3 and y 1 rather than 0, which lets a test
// notice if recycling overwrites those axes.
Shaft MakeShaft(SceneryTest& t, std::vector<float> zs, float offsetZ) {
    Shaft s;
    s.rig = &t.Make("Rig");
    GameObject& level = t.Make("Level");
    for (std::size_t i = 0; i < zs.size(); ++i) {
        s.parts.push_back(
            &t.Make("Segment" + std::to_string(i), {3.0f, 1.0f, zs[i]}).AddComponent<LevelPart>());
    }
    s.holder = &level.AddComponent<LevelHolder>();
    s.holder->SetLevelParts(s.parts);
    s.holder->SetDrill(&s.rig->transform());
    s.holder->Init(LevelHolderConfig{offsetZ});
    return s;
}

float Z(const LevelPart* part) {
    return part->transform().Position().z;
}

TEST_F(SceneryTest, SegmentsLeftBehindMoveAheadOneAtATime) {
    // OffsetZ is the spacing times the number of segments less one: two segments 10 apart give
    // -10. A moved segment then lands one spacing beyond the last one and leaves no gap.
    Shaft s = MakeShaft(*this, {0.0f, -10.0f}, -10.0f);
    struct Step {
        float rigZ;
        float z0, z1;
    };
    // Passing the next segment's Z moves the one behind by OffsetZ past it; touching it does not.
    const Step steps[] = {{-5.0f, 0, -10},    {-10.0f, 0, -10},   {-10.5f, -20, -10},
                          {-19.0f, -20, -10}, {-20.5f, -20, -30}, {-30.5f, -40, -30}};
    // The steps build on each other, so their order matters. At -10.5 the rig has passed segment 1
    // at -10, and segment 0 goes to -10 - 10 = -20. At -20.5 it has passed segment 0 there, and
    // segment 1 goes to -30.
    for (const Step& step : steps) {
        s.rig->transform().SetPosition({0, 0, step.rigZ});
        s.holder->SpawnNextLevelPart();
        EXPECT_FLOAT_EQ(Z(s.parts[0]), step.z0) << "rig at " << step.rigZ;
        EXPECT_FLOAT_EQ(Z(s.parts[1]), step.z1) << "rig at " << step.rigZ;
    }
    // X and Y stay.
    EXPECT_FLOAT_EQ(s.parts[0]->transform().Position().x, 3.0f);
    EXPECT_FLOAT_EQ(s.parts[0]->transform().Position().y, 1.0f);

    // A rig far ahead still moves only one segment per step.
    s.rig->transform().SetPosition({0, 0, -500.0f});
    // The counter is compared with its value just before the call, since the steps above have
    // already raised it.
    const std::int32_t before = s.holder->LevelPartCounter();
    s.holder->SpawnNextLevelPart();
    EXPECT_EQ(s.holder->LevelPartCounter(), before + 1);
}

TEST_F(SceneryTest, ResetPutsEverySegmentBackAndTheCounterToOne) {
    // Three segments 20 apart need an offset of -40. With the rig at -75 the moves are segment 0
    // to -60, segment 1 to -80 and segment 2 to -100; the next one in line, at -80, is not passed
    // yet. Five frames leave room for those three moves.
    Shaft s = MakeShaft(*this, {0.0f, -20.0f, -40.0f}, -40.0f);
    s.rig->transform().SetPosition({0, 0, -75.0f});
    world.Step(5);  // the holder recycles on its own every frame
    // Without this check the test could pass with a holder that never moved anything.
    ASSERT_NE(Z(s.parts[0]), 0.0f);
    // No frame may run between Reset and the checks: the rig is still at -75, so the holder would
    // start recycling again.
    s.holder->Reset();
    EXPECT_EQ(s.holder->LevelPartCounter(), 1);
    EXPECT_FLOAT_EQ(Z(s.parts[0]), 0.0f);
    EXPECT_FLOAT_EQ(Z(s.parts[1]), -20.0f);
    EXPECT_FLOAT_EQ(Z(s.parts[2]), -40.0f);
}

// ---- earth cylinder -------------------------------------------------------------------------------------

TEST_F(SceneryTest, EarthTextureScrollsTowardNegativeXOnlyWhileTheSpeedIsPositive) {
    GameObject& cylinder = Make("EarthCylinder");
    auto material = engine::Material::Create("Standard");
    material->SetMainTextureOffset({0.25f, 0.5f});
    cylinder.AddComponent<engine::MeshFilter>();
    auto& renderer = cylinder.AddComponent<engine::MeshRenderer>(material);
    auto& animation = cylinder.AddComponent<EarthCylinderAnimation>();
    // No speed has been set yet, so ten frames must leave the offset at the material's starting
    // value.
    world.Step(10);
    EXPECT_EQ(animation.Offset(), (engine::Vector2{0.25f, 0.5f}));

    animation.SetSpeed(2.0f);
    const double fixedBefore = world.Time().FixedTime();
    world.Step(30);
    // Scrolling follows fixed time, so the expected value uses the fixed time that really elapsed
    // instead of a frame count. Thirty frames are about half a second, which takes x from 0.25 to
    // about -0.75: the offset is not wrapped into 0 to 1.
    const float expected = 0.25f - 2.0f * static_cast<float>(world.Time().FixedTime() - fixedBefore);
    EXPECT_NEAR(animation.Offset().x, expected, 1e-4f);
    EXPECT_LT(animation.Offset().x, 0.25f);
    // The renderer's own material carries the offset; the shared asset is untouched.
    EXPECT_NEAR(renderer.GetMaterial()->MainTextureOffset().x, animation.Offset().x, 1e-6f);
    EXPECT_FLOAT_EQ(renderer.GetMaterial()->MainTextureOffset().y, 0.5f);
    // GetMaterial gives the renderer its own copy, so other users of the created material keep
    // their offset of 0.25.
    EXPECT_FLOAT_EQ(material->MainTextureOffset().x, 0.25f);
}

// ---- cars -----------------------------------------------------------------------------------------------

TEST_F(SceneryTest, CarsEndAtTheirFinishEvenWhenAFrameStepsOverIt) {
    struct Case {
        const char* name;
        float speed;
        int direction;
        float startZ, finishZ;
    };
    // 20 u/s at 60 fps steps 0.33 per frame: more than the 0.1 window, so it can only end by passing.
    const Case cases[] = {{"slow forward", 3.0f, 1, 0.0f, 1.0f},
                          {"fast forward", 20.0f, 1, 0.0f, 10.17f},
                          {"fast backward", 20.0f, -1, 10.17f, 0.0f}};
    // The fast distance is picked to miss the window on both sides: 10.17 / 0.333 is 30.5 frames,
    // so the car stands 0.17 short after 30 frames and 0.16 beyond after 31. The slow car moves
    // 0.05 per frame and cannot skip the window.
    for (const Case& c : cases) {
        GameObject& finish = Make("Finish", {5, 0, c.finishZ});
        GameObject& carObject = Make(c.name, {5, 0, c.startZ});
        auto& car = carObject.AddComponent<Car>();
        car.speed = c.speed;
        car.Init(finish.transform(), c.direction);
        // The direction doubles as the z scale, so a car driving backward is mirrored to face its
        // way.
        EXPECT_FLOAT_EQ(carObject.transform().LocalScale().z, static_cast<float>(c.direction)) << c.name;
        // The weak reference turns false once the car object is destroyed, which is how a car
        // without a launcher ends.
        engine::WeakRef<GameObject> ref(carObject);
        const float seconds = std::fabs(c.finishZ - c.startZ) / c.speed;
        // At 80% of the travel time the car must still exist, and at 120% it must be gone. For the
        // slow car that is 16 and then 24 frames, against 20 for the whole distance.
        world.StepSeconds(seconds * 0.8);
        ASSERT_TRUE(ref) << c.name << " ended before its finish";
        world.StepSeconds(seconds * 0.4);
        EXPECT_FALSE(ref) << c.name << " drove on past its finish";
    }
}

TEST_F(SceneryTest, LauncherSendsSeededCarsFromARandomEndToTheOther) {
    // Builds a complete launcher with its own road in the shared scene, so several seeds can be
    // compared in one test. The road runs from z -30 to 30.
    auto launches = [this](std::uint32_t seed) {
        GameObject& traffic = Make("Traffic" + std::to_string(seed));
        GameObject& left = Make("Left", {0, 0, -30});
        GameObject& right = Make("Right", {0, 0, 30});
        auto& launcher = traffic.AddComponent<CarLouncher>();
        launcher.SetRoad(&left.transform(), &right.transform());
        launcher.SetCreateTimes(1.0f, 2.0f);
        launcher.SetSeed(seed);
        std::vector<engine::Recipe> templates;
        for (const char* name : {"Truck", "Sedan"}) {
            // The name is captured by value because the loop variable is gone by the time the
            // launcher calls the recipe. The written return type is needed too: without it the
            // lambda would return the object by value.
            templates.push_back([name](engine::Scene& s, engine::Transform* parent) -> GameObject& {
                GameObject& o = s.CreateGameObject(name, parent);
                o.AddComponent<Car>();
                return o;
            });
        }
        launcher.SetCars(std::move(templates));
        return &launcher;
    };
    CarLouncher* a = launches(11);
    world.Step(1);
    const double now = world.Time().TimeSinceStart();
    // First launch on the first frame after start; the next one waits 1 to 2 seconds.
    EXPECT_EQ(a->Launched(), 1u);
    // After a launch LastCreation lies ahead of the clock by the drawn delay. The slack of 1e-3
    // covers the rounding of a float compared with a double.
    EXPECT_GE(a->LastCreation(), now + 1.0 - 1e-3);
    EXPECT_LE(a->LastCreation(), now + 2.0 + 1e-3);
    const float firstLaunchAt = a->LastCreation();

    for (Car* car : world.Scenes().FindObjectsOfType<Car>()) {
        const float z = car->transform().Position().z;
        // The exact comparison works because a car still stands on its starting end in the frame
        // that launched it. From -30 it has to head forward, from 30 backward.
        EXPECT_TRUE((z == -30.0f && car->Direction() == 1) || (z == 30.0f && car->Direction() == -1)) << z;
        EXPECT_TRUE(car->IsInited());
    }

    // Cars that reached their finish wait hidden and are launched again instead of new copies.
    world.StepSeconds(30.0);
    // Gaps of at most 2 seconds fit 15 times into 30 seconds, whatever the seed draws.
    EXPECT_GE(a->Launched(), 15u);
    EXPECT_LT(a->Built(), a->Launched());
    for (Car* car : world.Scenes().FindObjectsOfType<Car>(true)) {
        const float z = car->transform().Position().z;
        // The half unit beyond the road's end allows for a last step over the finish, 0.33 at 20
        // units per second.
        EXPECT_GE(z, -30.5f);
        EXPECT_LE(z, 30.5f);
        EXPECT_FLOAT_EQ(std::fabs(car->transform().LocalScale().z), 1.0f) << "mirroring does not pile up";
    }
    // Passing true also finds hidden cars. The total equals Built, so finished cars are kept and
    // not destroyed.
    EXPECT_EQ(world.Scenes().FindObjectsOfType<Car>(true).size(), a->Built());

    // The same seed replays the same launch times.
    CarLouncher* b = launches(11);
    CarLouncher* c = launches(12);
    world.Step(1);
    // The new launchers start about 31 seconds later than the first, so delays are compared and
    // not absolute times.
    const float firstDelay = firstLaunchAt - static_cast<float>(now);
    EXPECT_NEAR(b->LastCreation() - static_cast<float>(world.Time().TimeSinceStart()), firstDelay, 1e-4f);
    // Both launchers started in the same frame, so a different time can only come from the seed.
    EXPECT_NE(c->LastCreation(), b->LastCreation());
}

TEST_F(SceneryTest, AStockedGarageCoversEveryLaunchOfARun) {
    GameObject& traffic = Make("Traffic");
    GameObject& left = Make("Left", {0, 0, -30});
    GameObject& right = Make("Right", {0, 0, 30});
    auto& launcher = traffic.AddComponent<CarLouncher>();
    launcher.SetRoad(&left.transform(), &right.transform());
    launcher.SetCreateTimes(0.5f, 0.6f);
    launcher.SetSeed(3);
    std::vector<engine::Recipe> templates;
    for (const char* name : {"Truck", "Sedan"}) {
        templates.push_back([name](engine::Scene& s, engine::Transform* parent) -> GameObject& {
            GameObject& o = s.CreateGameObject(name, parent);
            o.AddComponent<Car>();
            return o;
        });
    }
    launcher.SetCars(std::move(templates));
    // Comes after the road, the times and the templates, as the stock is worked out from them: a
    // crossing takes 60 / 20 = 3 seconds, 3 / 0.5 gives six cars, one more makes seven, and two
    // templates make 14.
    launcher.StockGarage();
    // 60 units at 20 per second, a launch every half second at most: six on the road, plus one.
    EXPECT_EQ(launcher.Built(), 14u);
    EXPECT_TRUE(world.Scenes().FindObjectsOfType<Car>().empty()) << "stocked cars wait hidden";

    world.StepSeconds(60.0);
    // Even with the longest gap of 0.6 seconds, 60 seconds hold 100 launches. Built must still be
    // 14 afterwards, so the stock alone served them.
    EXPECT_GE(launcher.Launched(), 100u);
    EXPECT_EQ(launcher.Built(), 14u);
}

// ---- spline and walkers ---------------------------------------------------------------------------------

BezierSpline& TwoCurves(SceneryTest& t, Vector3 at) {
    // Seven points make two cubic curves that share the fourth point. The points are evenly spaced
    // on a line, so a position is simply x = 6 * t from the spline's origin, which keeps the
    // expected values easy to work out.
    auto& spline = t.Make("Spline", at).AddComponent<BezierSpline>();
    spline.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
    return spline;
}

TEST_F(SceneryTest, SplinePointsAreInWorldSpaceAndClampAtTheEnds) {
    BezierSpline& spline = TwoCurves(*this, {10, 0, 0});
    EXPECT_TRUE(Vector3::Near(spline.GetPoint(0.0f), {10, 0, 0}));
    EXPECT_TRUE(Vector3::Near(spline.GetPoint(0.5f), {13, 0, 0}));  // the joint of the two curves
    EXPECT_TRUE(Vector3::Near(spline.GetPoint(0.25f), {11.5f, 0, 0}));
    EXPECT_TRUE(Vector3::Near(spline.GetPoint(1.0f), {16, 0, 0}));
    EXPECT_TRUE(Vector3::Near(spline.GetPoint(7.0f), {16, 0, 0}));
    EXPECT_TRUE(Vector3::Near(spline.GetPoint(-1.0f), {10, 0, 0}));
    // A curved segment: the midpoint of (0,0)-(0,1)-(1,1)-(1,0) is (0.5, 0.75).
    spline.points = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    // At the middle the weights are 1/8, 3/8, 3/8 and 1/8, so y = 3/8 + 3/8 = 0.75 and x = 3/8 +
    // 1/8 = 0.5. Four points instead of seven also show that the curve count follows the current
    // points.
    EXPECT_TRUE(Vector3::Near(spline.GetPoint(0.5f), {10.5f, 0.75f, 0}));
}

TEST_F(SceneryTest, PingPongWalkerTurnsBackPastTheEnd) {
    BezierSpline& spline = TwoCurves(*this, {});
    auto& walker = Make("Walker").AddComponent<LightSpineWalker>();
    walker.spline = spline;
    walker.mode = SplineWalkerMode::PingPong;
    walker.duration = static_cast<float>(world.Backend().FrameDelta()) / 0.1f;  // a step of 0.1 per frame
    walker.progress = 0.95f;
    world.Step(1);
    // 0.95 + 0.1 = 1.05 passes the end by 0.05, and that excess is reflected: 2 - 1.05 = 0.95.
    // Progress looks unchanged, so the direction flag is what proves the turn.
    EXPECT_NEAR(walker.progress, 0.95f, 1e-4f);
    EXPECT_FALSE(walker.goingForward);
    world.Step(1);
    EXPECT_NEAR(walker.progress, 0.85f, 1e-4f);
}

TEST_F(SceneryTest, OnceWalkerFinishesOnceAndBackToStartReturnsHome) {
    BezierSpline& spline = TwoCurves(*this, {});
    auto& walker = Make("Walker", {2, 3, 4}).AddComponent<LightSpineWalker>();
    walker.spline = spline;
    walker.duration = 0.1f;
    int finished = 0;
    int backs = 0;
    // The connections are declared after the counters they capture, so they are dropped first and
    // no event can reach a counter that is gone.
    const engine::ScopedConnection onFinish = walker.OnFinish().Connect([&] { ++finished; });
    const engine::ScopedConnection onBackToStart = walker.OnBackToStart().Connect([&] { ++backs; });
    // A duration of 0.1 seconds takes about six frames. The rest of the twenty would expose a
    // finish event that repeats.
    world.Step(20);
    EXPECT_FLOAT_EQ(walker.progress, 1.0f);
    EXPECT_EQ(finished, 1);
    walker.BackToStart();
    EXPECT_EQ(backs, 1);
    EXPECT_FLOAT_EQ(walker.progress, 0.0f);
    // BackToStart keeps the walker's own x and y, and z goes from 4 to the spline's 0. It does not
    // jump to the spline's first point.
    EXPECT_TRUE(Vector3::Near(walker.transform().Position(), {2, 3, 0}));
    EXPECT_FALSE(walker.IsPause());
}

TEST_F(SceneryTest, PausedWalkerSlowsDownThenAnnouncesThePause) {
    BezierSpline& spline = TwoCurves(*this, {});
    auto& walker = Make("Walker").AddComponent<LightSpineWalker>();
    walker.spline = spline;
    walker.duration = 10.0f;
    walker.progress = 0.3f;
    int pauses = 0;
    int unpauses = 0;
    const engine::ScopedConnection onPause = walker.OnPause().Connect([&] { ++pauses; });
    const engine::ScopedConnection onUnPause = walker.OnUnPause().Connect([&] { ++unpauses; });
    walker.SetSlowDownDistance(0.05f);
    walker.PauseLight();
    world.Step(1);
    // The first slowed frame covers 1% of the slow-down distance, 0.0005, where normal walking
    // would add 1/600, about 0.0017.
    EXPECT_NEAR(walker.progress, 0.3f + 0.05f * 0.01f, 1e-6f);
    // The pause event comes when the slow-down has ended near 0.3 + 0.05 = 0.35, not when
    // PauseLight is called. 5000 frames is a limit against waiting forever.
    ASSERT_TRUE(world.StepUntil([&] { return pauses > 0; }, 5000));
    EXPECT_EQ(pauses, 1);
    EXPECT_TRUE(walker.IsPause());
    EXPECT_NEAR(walker.progress, 0.35f, 1e-4f);
    world.Step(10);
    EXPECT_NEAR(walker.progress, 0.35f, 1e-4f) << "paused walkers stay put";
    walker.UnpauseLight();
    EXPECT_EQ(unpauses, 1);
    world.Step(1);
    EXPECT_GT(walker.progress, 0.35f);
}

TEST_F(SceneryTest, CustomWalkerFollowsACloseLeaderAndStopsEveryoneAtAMarker) {
    // The pause flag is shared by all walkers of this type and is not reset by a new fixture, so
    // it is cleared here and again at the end.
    CustomSpineWalker::SetPause(false);
    BezierSpline& spline = TwoCurves(*this, {});
    GameObject& leader = Make("Leader", {50, 0, 0});
    GameObject& marker = Make("Marker", {2.0f, 0, 0});
    GameObject& walkerObject = Make("Walker");
    // The object stays inactive while its fields are filled in, so the walker is switched on with
    // its spline, leader and markers in place.
    walkerObject.SetActive(false);
    auto& walker = walkerObject.AddComponent<CustomSpineWalker>();
    walker.spline = spline;
    walker.walker = leader.transform();
    walker.DURATION = 1.0f;
    walker.pausePositions = {marker.transform()};
    walkerObject.SetActive(true);

    world.Step(10);
    EXPECT_FLOAT_EQ(walker.progress, 0.0f) << "the leader is more than 1.5 away";

    // Now 1.2 from the walker at 0, which is inside the 1.5 limit. The leader then stays put, and
    // the walker remains close enough to it up to the marker at 2.
    leader.transform().SetPosition({1.2f, 0, 0});
    world.Step(1);
    EXPECT_NEAR(walker.progress, 1.0f / 60.0f, 1e-5f);
    EXPECT_FALSE(CustomSpineWalker::Pause());
    ASSERT_TRUE(world.StepUntil([] { return CustomSpineWalker::Pause(); }, 60));
    EXPECT_EQ(walker.nextPause, 1);
    // The 0.11 on top of the 0.5 allows for one frame's travel: 6 units in 60 frames is 0.1, plus
    // rounding.
    EXPECT_LT(std::fabs(walker.transform().Position().x - 2.0f), 0.5f + 0.11f);
    world.Step(1);
    const float stopped = walker.progress;
    world.Step(10);
    EXPECT_FLOAT_EQ(walker.progress, stopped);
    CustomSpineWalker::SetPause(false);
}

}  // namespace
}  // namespace drill
