// The eight-direction model: heading and speed from the gestures, rates that do not depend on the frame
// rate, defined results for zero input and a zero maximum, the installers, and a body on real physics
// that walls stop.
#include <fw/input/movement.h>

#include <engine/core/transform.h>
#include <engine/json/config_assets.h>
#include <engine/physics/collider.h>
#include <engine/physics/physics_world.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::Vector2;
using engine::Vector3;
using fw::input::EightMovementModel;
using fw::input::MovementSettings;

// An input nobody touches, so the model's handlers are called by hand.
struct QuietInput final : fw::input::IPlayerInput {
    void Subscribe(fw::input::IInputListener&) override { ++subscribed; }
    void Subscribe(fw::input::IHoldListener&) override {}
    void Subscribe(fw::input::IDragListener&) override {}
    void Subscribe(fw::input::IInputFinishedListener&) override {}
    void Unsubscribe(fw::input::IInputListener&) override { --subscribed; }
    void Unsubscribe(fw::input::IHoldListener&) override {}
    void Unsubscribe(fw::input::IDragListener&) override {}
    void Unsubscribe(fw::input::IInputFinishedListener&) override {}
    int subscribed = 0;
};

MovementSettings Settings(float maxSpeed = 6.0f, Vector3 constantForce = {}) {
    return MovementSettings(constantForce, 40.0f, maxSpeed, 0.9f,
                            engine::AnimationCurve{{0.0f, 1.0f}, {1.0f, 1.0f}, {1.5f, 0.0f}}, 8.0f);
}

float HeadingDegrees(Vector3 dir) {  // from +Z towards +X
    return std::atan2(dir.x, dir.z) * engine::mathf::kRad2Deg;
}

TEST(EightMovementModel, WithoutInputHeadsForwardAndAccelerates) {
    QuietInput input;
    const MovementSettings settings = Settings();
    EightMovementModel model;
    model.Inject(input, settings);
    float last = 0.0f;
    for (int i = 0; i < 10; ++i) {
        model.Update(1.0f / 60.0f);
        EXPECT_GT(model.Speed(), last);
        last = model.Speed();
    }
    EXPECT_EQ(model.Direction(), (Vector3{0, 0, 1}));
}

TEST(EightMovementModel, AfterLiftAZeroForceKeepsTheHeadingWhileDragDecaysTheSpeed) {
    QuietInput input;
    const MovementSettings settings = Settings();
    EightMovementModel model;
    model.Inject(input, settings);
    model.OnInputDrag({}, {0.05f, 0.0f});  // to the right
    for (int i = 0; i < 60; ++i) {
        model.Update(1.0f / 60.0f);
    }
    const Vector3 heading = model.Direction();
    EXPECT_NEAR(HeadingDegrees(heading), 90.0f, 1.0f);
    model.OnInputFinished();
    const float before = model.Speed();
    model.Update(1.0f / 60.0f);
    EXPECT_EQ(model.Direction(), heading);
    EXPECT_NEAR(model.Speed(), before * 0.9f, 1e-4f);  // below the maximum only drag acts
    for (int i = 0; i < 120; ++i) {
        model.Update(1.0f / 60.0f);
    }
    EXPECT_LT(model.Speed(), 1e-3f);
    EXPECT_EQ(model.Direction(), heading);
}

TEST(EightMovementModel, ADragUpTheScreenTurnsTheHeadingTowardsForwardAtTheRotationSpeed) {
    QuietInput input;
    const MovementSettings settings = Settings();
    EightMovementModel model;
    model.Inject(input, settings);
    model.OnInputDrag({}, {0.05f, 0.0f});
    for (int i = 0; i < 60; ++i) {
        model.Update(1.0f / 60.0f);
    }
    model.OnInputDrag({}, {0.0f, 0.05f});
    float previous = HeadingDegrees(model.Direction());
    for (int i = 0; i < 30; ++i) {
        model.Update(1.0f / 60.0f);
        const float now = HeadingDegrees(model.Direction());
        EXPECT_LT(now, previous);
        previous = now;
    }
    EXPECT_LT(previous, 5.0f);
    // A slower rotation speed is still turning after the same time.
    MovementSettings slow(Vector3{}, 40.0f, 6.0f, 0.9f, engine::AnimationCurve{{0.0f, 1.0f}}, 1.0f);
    EightMovementModel lazy;
    lazy.Inject(input, slow);
    lazy.OnInputDrag({}, {0.05f, 0.0f});
    for (int i = 0; i < 600; ++i) {
        lazy.Update(1.0f / 60.0f);
    }
    lazy.OnInputDrag({}, {0.0f, 0.05f});
    for (int i = 0; i < 30; ++i) {
        lazy.Update(1.0f / 60.0f);
    }
    EXPECT_GT(HeadingDegrees(lazy.Direction()), 30.0f);
}

TEST(EightMovementModel, SpeedAfterASecondIsTheSameAtThirtyAndSixtyUpdatesPerSecond) {
    QuietInput input;
    const MovementSettings settings = Settings(6.0f);
    auto run = [&](int rate) {
        EightMovementModel model;
        model.Inject(input, settings);
        model.OnInputDrag({}, {0.0f, 0.004f});
        for (int i = 0; i < rate; ++i) {
            model.Update(1.0f / static_cast<float>(rate));
        }
        return model.Speed();
    };
    const float at60 = run(60);
    const float at30 = run(30);
    EXPECT_GT(at60, 1.0f);
    EXPECT_NEAR(at30 / at60, 1.0f, 0.05f);
    // At the reference rate one update below the maximum is the designer's rule exactly: (speed +
    // |input|) times drag.
    EightMovementModel one;
    one.Inject(input, settings);
    one.Update(1.0f / 60.0f);
    EXPECT_NEAR(one.Speed(), 1.0f * 0.9f, 1e-5f);
    // Far above the maximum the curve's end (0) pulls it to the maximum.
    for (int i = 0; i < 600; ++i) {
        one.OnInputDrag({}, {0.0f, 0.5f});
        one.Update(1.0f / 60.0f);
        EXPECT_LE(one.Speed(), 6.0f * 1.5f);
    }
}

TEST(EightMovementModel, ZeroInputAndAZeroMaximumGiveNumbersNotNaN) {
    QuietInput input;
    const MovementSettings zeroMax = Settings(0.0f);
    EightMovementModel model;
    model.Inject(input, zeroMax);
    model.OnInputFinished();  // a zero constant force before any update: no heading at all yet
    for (int i = 0; i < 10; ++i) {
        model.Update(1.0f / 60.0f);
    }
    EXPECT_EQ(model.Direction(), Vector3::Zero());
    EXPECT_TRUE(std::isfinite(model.Speed()));
    // Input straight behind the heading, blended half-way, keeps a heading.
    const MovementSettings fast(Vector3{}, 40.0f, 6.0f, 0.9f, engine::AnimationCurve{{0.0f, 1.0f}}, 30.0f);
    EightMovementModel turn;
    turn.Inject(input, fast);
    turn.Update(1.0f / 60.0f);
    turn.OnInputDrag({}, {0.0f, -0.05f});
    turn.Update(1.0f / 60.0f);
    EXPECT_NEAR(turn.Direction().Magnitude(), 1.0f, 1e-4f);
    EXPECT_TRUE(std::isfinite(turn.Speed()));
    turn.Update(std::nanf(""));
    EXPECT_TRUE(std::isfinite(turn.Speed()));
}

TEST(MovementSettingsAsset, ReadsTheShippedFileAndRefusesAZeroMaximumAndAnOutOfRangeDrag) {
    engine::json::ConfigAssets assets(DRILL_ASSETS_DIR);
    const auto& shipped = assets.Get<MovementSettings>(MovementSettings::kAssetName);
    EXPECT_GT(shipped.MaxSpeed(), 0.0f);
    EXPECT_FLOAT_EQ(shipped.SpeedDamping().Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(shipped.SpeedDamping().Evaluate(2.0f), 0.0f);
    try {
        engine::json::ReadAsset<MovementSettings>(R"({"maxSpeed": 0, "drag": 2})", "MovementSettings.json");
        ADD_FAILURE() << "accepted";
    } catch (const engine::json::AssetError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("MovementSettings.json: member \"maxSpeed\""), std::string::npos) << what;
        EXPECT_NE(what.find("member \"drag\""), std::string::npos) << what;
    }
}

// The whole chain: installers, the factory, the example component in a scene, touches from the
// backend's queue, the body on the physics world, and a wall across its way.
TEST(PlayerMovementExample, ScriptedDragsSteerTheBodyThroughTheInstallersAndAWallStopsIt) {
    platform::headless::TestWorldOptions options;
    options.screen = {1000, 1000, 160.0f, {0, 0, 1000, 1000}};
    // The project container outlives the scene (and the player), as in the application.
    engine::di::Container container;
    platform::headless::TestWorld world(options);
    engine::physics::PhysicsWorld physics;
    physics.AttachTo(world.Player());

    container.BindInstance(world.Player());
    container.BindInstance(world.Player().GetTime());
    fw::input::PlayerInputInstaller inputInstaller(std::make_shared<fw::input::PlayerInputSettings>());
    fw::input::PlayerMovementInstaller movementInstaller(std::make_shared<MovementSettings>(Settings()));
    container.Install(inputInstaller);
    container.Install(movementInstaller);
    container.Build();
    auto& input = container.Resolve<fw::input::TouchPushPlayerInput>();
    EXPECT_EQ(&container.Resolve<fw::input::IPlayerInput>(), &input);

    world.RegisterScene("Arena", [&physics](engine::Scene& scene) {
        engine::GameObject& wall = scene.CreateGameObject("Wall");
        wall.transform().SetPosition({0, 0.5f, 4});
        wall.AddComponent<engine::physics::BoxCollider>(physics, Vector3{60, 1, 0.5f});
        engine::GameObject& hero = scene.CreateGameObject("Hero");
        hero.transform().SetPosition({0, 0.5f, 0});
        hero.AddComponent<engine::physics::CapsuleCollider>(physics, 0.4f, 1.0f);
        hero.AddComponent<engine::physics::Rigidbody>(
            physics, engine::physics::RigidbodyDef{.useGravity = false,
                                                   .constraints = engine::physics::kFreezeRotation |
                                                                  engine::physics::kFreezePositionY});
        hero.AddComponent<fw::input::PlayerMovementExample>();
    });
    engine::Scene* scene = world.LoadScene("Arena");
    auto* example = scene->FindFirstObjectOfType<fw::input::PlayerMovementExample>();
    ASSERT_NE(example, nullptr);
    container.Inject(*example);
    ASSERT_NE(example->Model(), nullptr);
    engine::Transform& hero = example->transform();

    auto frame = [&] {
        world.Step();
        input.Tick();
    };
    // A drag to the right: the hero turns right and moves along +X.
    world.Touch(0, {500, 500}, engine::TouchPhase::Began);
    frame();
    for (int i = 1; i <= 20; ++i) {
        world.Touch(0, {500.0f + 20.0f * static_cast<float>(i), 500}, engine::TouchPhase::Moved);
        frame();
    }
    for (int i = 0; i < 40; ++i) {
        frame();  // the finger rests: the last drag keeps acting
    }
    EXPECT_GT(hero.Position().x, 1.0f);
    EXPECT_GT(hero.Forward().x, 0.9f);
    // Then up the screen for two seconds: towards the wall at z = 4, which it never passes.
    float maxZ = hero.Position().z;
    for (int i = 1; i <= 120; ++i) {
        world.Touch(0, {900, 500.0f + 20.0f * static_cast<float>(i)}, engine::TouchPhase::Moved);
        frame();
        maxZ = std::max(maxZ, hero.Position().z);
    }
    EXPECT_LT(maxZ, 4.0f - 0.25f - 0.4f + 0.05f);
    EXPECT_GT(maxZ, 3.0f);
    EXPECT_NEAR(hero.Position().y, 0.5f, 1e-4f);
    world.Touch(0, {900, 2900}, engine::TouchPhase::Ended);
    frame();
    EXPECT_EQ(example->Model()->InputValue(), Vector3::Zero());
}

}  // namespace

namespace {

TEST(InputModule, InstallsTheInputAndTheFactoryFromTheShippedAssets) {
    const engine::di::Module module = fw::input::MakeModule();
    EXPECT_EQ(module.name, "input");
    ASSERT_EQ(module.assets.size(), 2u);
    engine::json::ConfigAssets assets(DRILL_ASSETS_DIR);
    platform::headless::TestWorld world;
    engine::di::Container container;
    container.BindInstance(assets);
    container.BindInstance(world.Player());
    module.installProject(container);
    container.Build();
    EXPECT_NE(dynamic_cast<fw::input::TouchPushPlayerInput*>(&container.Resolve<fw::input::IPlayerInput>()),
              nullptr);
    EXPECT_EQ(&container.Resolve<MovementSettings>(),
              &assets.Get<MovementSettings>(MovementSettings::kAssetName));
    container.Resolve<fw::input::MovementModelsFactory>();
}

}  // namespace
