// Eyes: focus points and spread, the cone clamp (also for targets behind the head), the blend weight,
// fades that never jump, the straight glide, and the random gaze's glance and idle rhythm.
#include <fw/techart/eyes.h>
#include <fw/techart/techart_module.h>

#include <engine/core/transform.h>
#include <engine/json/config_assets.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using engine::Quaternion;
using engine::Vector3;
using namespace fw::techart;

// Follows a gaze from its target to the eye transforms in a headless scene. The handler turns a
// focus point into eye directions, the post-processor limits them to a cone around the head, and
// the weight blends the result with the animated pose. Movement components drive focus and weight
// from frame to frame, so the tests step the world between checks. Directions are compared as
// angles in degrees, with the dot product clamped because rounding past 1 would make acos return
// NaN. The last two tests cover the settings asset and its binding.
float AngleBetween(Vector3 a, Vector3 b) {
    return std::acos(std::clamp(Vector3::Dot(a.Normalized(), b.Normalized()), -1.0f, 1.0f)) *
           engine::mathf::kRad2Deg;
}

// A head at the origin looking along +Z (turned a little, so head space is not world space), two eyes
// 0.4 apart in front of it, a 20° post-processor.
class EyesTest : public ::testing::Test {
  protected:
    EyesTest() {
        world_.RegisterScene("Main", [](engine::Scene&) {});
        engine::Scene* scene = world_.LoadScene("Main");
        engine::GameObject& head = scene->CreateGameObject("Head");
        head.transform().SetRotation(Quaternion::AngleAxis(30.0f, Vector3::Up()));
        head_ = &head.transform();
        left_ = &scene->CreateGameObject("Left", head_).transform();
        left_->SetLocalPosition({-0.2f, 0, 0.5f});
        right_ = &scene->CreateGameObject("Right", head_).transform();
        right_->SetLocalPosition({0.2f, 0, 0.5f});
        handler_ = &head.AddComponent<EyesHandler>(head_, left_, right_);
        post_ = &head.AddComponent<BaseEyePostProcessor>(20.0f);
        // The handler and the post-processor refer to each other, so both exist before they are
        // linked, and the handler is initialised last, when the link is complete.
        post_->Init(*handler_);
        handler_->SetPostProcessor(post_);
        handler_->Init(*head_);
    }
    // A world direction at `degrees` off the head's forward, towards its right.
    Vector3 Off(float degrees) const {
        return head_->TransformDirection(Quaternion::AngleAxis(degrees, Vector3::Up()) * Vector3::Forward());
    }
    // This angle has no sign: 20 degrees to the left and to the right read the same, so tests that
    // care about the side need a check of their own.
    float OffForward(Vector3 dir) const { return AngleBetween(dir, head_->Forward()); }

    platform::headless::TestWorld world_;
    engine::Transform* head_ = nullptr;
    engine::Transform* left_ = nullptr;
    engine::Transform* right_ = nullptr;
    EyesHandler* handler_ = nullptr;
    BaseEyePostProcessor* post_ = nullptr;
    EyesMovementSettings settings_;
};

TEST_F(EyesTest, FocusScaleSpreadsTheEyesOwnFocusPoints) {
    const Vector3 target = handler_->EyesPos() + head_->Forward() * 3.0f;
    handler_->SetFocusTarget(target);
    // The eyes sit 0.4 apart and their focus points 0.2 apart before the scale is touched. A scale
    // of 0 merges both points without changing the focus distance.
    EXPECT_NEAR((handler_->LeftFocus() - handler_->RightFocus()).Magnitude(), 0.2f, 1e-5f);
    handler_->SetFocusScale(0.0f);
    EXPECT_TRUE(Vector3::Near(handler_->LeftFocus(), handler_->RightFocus()));
    EXPECT_NEAR(handler_->FocusDistance(), 3.0f, 1e-4f);
}

TEST_F(EyesTest, TheConeKeepsTheGazeWithinItsAngleFromEveryDirection) {
    struct Case {
        float offDegrees;
        float expected;
    };
    // At 10 degrees the direction lies inside the cone and stays, while 45 to 150 degrees end on
    // the 20 degree limit. Straight behind there is no side to lean to, and the gaze is expected
    // to return to forward.
    for (const Case c :
         {Case{10, 10}, Case{45, 20}, Case{-45, 20}, Case{90, 20}, Case{150, 20}, Case{180, 0}}) {
        SCOPED_TRACE(c.offDegrees);
        const Vector3 clamped = post_->ClampDirection(Off(c.offDegrees));
        EXPECT_NEAR(clamped.Magnitude(), 1.0f, 1e-4f);
        EXPECT_NEAR(OffForward(clamped), c.expected, 0.05f);
        if (c.offDegrees != 180.0f && c.offDegrees != 10.0f) {
            // On the same side as the target, never flipped to the other.
            const float side = Vector3::Dot(clamped, head_->Right());
            // The signs must agree: for -45 the clamped direction leans left, its dot product with
            // right is negative, and the product of the two is positive.
            EXPECT_GT(side * c.offDegrees, 0.0f);
        }
    }
    // Inside the cone nothing changes at all.
    EXPECT_EQ(post_->ClampDirection(Off(10)), Off(10));
}

TEST_F(EyesTest, WeightBlendsBetweenTheAnimatedPoseAndTheClampedGaze) {
    const Quaternion pose = Quaternion::AngleAxis(5.0f, Vector3::Right()) * head_->Rotation();
    left_->SetRotation(pose);
    right_->SetRotation(pose);
    // The pose is read back from the eye because setting a world rotation on a child can round it,
    // and the check at weight 0 compares exactly.
    const Quaternion animated = left_->Rotation();
    // The target is 45 degrees off, outside the cone, so full weight must turn the eyes to 20
    // degrees and not to the target.
    handler_->SetFocusTarget(handler_->EyesPos() + Off(45) * 4.0f);
    handler_->SetWeight(0.0f);
    world_.Step();
    EXPECT_EQ(left_->Rotation(), animated);
    handler_->SetWeight(1.0f);
    world_.Step();
    EXPECT_NEAR(OffForward(left_->Forward()), 20.0f, 0.1f);
    EXPECT_NEAR(OffForward(handler_->LeftDir()), 20.0f, 0.1f);
}

class EyesMovementTest : public EyesTest {
  protected:
    // Adds a movement to the head and hands it the shared handler, settings and clock. A test that
    // wants other settings assigns settings_ before calling this.
    template <class M, class... Args>
    M& Movement(Args&&... args) {
        auto& m = head_->gameObject().AddComponent<M>(std::forward<Args>(args)...);
        m.Init(*handler_, settings_, world_.Time());
        return m;
    }
};

TEST_F(EyesMovementTest, FadesRiseFromTheBlendAsItIsAndTheGlideReachesItsTarget) {
    auto& glide = Movement<EyesStraightMovement>();
    world_.Step();
    handler_->SetWeight(0.0f);
    // At 15 degrees the target stays inside the 20 degree cone.
    const Vector3 target = handler_->EyesPos() + Off(15) * 2.0f;
    glide.SetTarget(target);
    glide.StartMovement();
    EXPECT_GT(handler_->Weight(), 0.0f);  // the first step runs in the frame it starts
    EXPECT_LT(handler_->Weight(), 0.1f);
    float last = handler_->Weight();
    for (int i = 0; i < 40; ++i) {
        world_.Step();
        // Equal values are allowed because the weight stays at 1 once the fade is over.
        EXPECT_GE(handler_->Weight(), last);
        last = handler_->Weight();
    }
    EXPECT_FLOAT_EQ(handler_->Weight(), 1.0f);
    EXPECT_TRUE(Vector3::Near(handler_->FocusPos(), target, 1e-4f));

    glide.StopMovement();
    world_.StepSeconds(0.6);
    EXPECT_FLOAT_EQ(handler_->Weight(), 0.0f);
    EXPECT_FALSE(glide.Moving());
    // Again after the fade-out: from 0 up, not a jump to full.
    glide.StartMovement();
    EXPECT_LT(handler_->Weight(), 0.1f);
}

TEST_F(EyesMovementTest, RandomGazeGlancesOnceWithoutChanceAndBeforeEveryIdleWithCertainty) {
    // Short durations with linear curves leave most of the run to the idle periods that the test
    // counts.
    settings_ = EyesMovementSettings(0.1f, engine::AnimationCurve::Linear(0, 0, 1, 1), 0.1f,
                                     engine::AnimationCurve::Linear(0, 0, 1, 1));
    auto& never = Movement<EyesRandomMovement>(7u);
    never.chanceForChange = 0.0f;
    never.idleDuration = 0.25f;
    never.StartMovement();
    std::vector<float> offAngles;
    for (int i = 0; i < 120; ++i) {
        world_.Step();
        offAngles.push_back(OffForward(handler_->FocusPos() - handler_->EyesPos()));
    }
    // With a chance of 0 only the opening glance happens, while the idle periods keep coming.
    EXPECT_EQ(never.Glances(), 1);
    EXPECT_GE(never.Idles(), 6);
    for (float a : offAngles) {
        // The bound comes to 28.3 + 14.1 + 0.5, about 42.9 degrees. It applies to the focus point,
        // not to the eyes, so it may exceed the cone.
        EXPECT_LE(a, 20.0f * std::sqrt(2.0f) + 10.0f * std::sqrt(2.0f) + 0.5f);
    }
    never.StopMovement();
    // Both movements drive the same handler, so the 0.1 second fade-out gets time to finish before
    // the second one starts.
    world_.StepSeconds(0.2);

    auto& always = Movement<EyesRandomMovement>(7u);
    always.chanceForChange = 1.0f;
    always.idleDuration = 0.25f;
    always.StartMovement();
    for (int i = 0; i < 120; ++i) {
        world_.Step();
        if (always.Idles() > 0) {
            // The opening glance, then one glance before each idle period.
            EXPECT_GE(always.Glances(), always.Idles() + 1);
            // One extra glance is allowed because the next may already have begun: with 3 idle
            // periods, 4 or 5 glances are valid.
            EXPECT_LE(always.Glances(), always.Idles() + 2);
        }
    }
    EXPECT_GE(always.Idles(), 3);
}

TEST(EyesMovementSettingsAsset, ReadsTheShippedFileAndRefusesNegativeDurations) {
    engine::json::ConfigAssets assets(DRILL_ASSETS_DIR);
    const auto& shipped = assets.Get<EyesMovementSettings>(EyesMovementSettings::kAssetName);
    EXPECT_FLOAT_EQ(shipped.StartDuration(), 0.5f);
    EXPECT_FLOAT_EQ(shipped.MovementDuration(), 0.3f);
    // The curve has to end at 1, or a glide would stop short of its target.
    EXPECT_FLOAT_EQ(shipped.EvaluateMovement(1.0f), 1.0f);
    EXPECT_THROW(engine::json::ReadAsset<EyesMovementSettings>(R"({"startDuration": -1})",
                                                               "EyesMovementSettings.json"),
                 engine::json::AssetError);
}

}  // namespace

namespace {

TEST(TechartModule, BindsTheShippedEyesSettingsForInjection) {
    const engine::di::Module module = fw::techart::MakeModule();
    EXPECT_EQ(module.name, "techart");
    engine::json::ConfigAssets assets(DRILL_ASSETS_DIR);
    engine::di::Container container;
    container.BindInstance(assets);
    module.installProject(container);
    container.Build();
    // Comparing addresses shows that the container hands out the instance held by the assets, not
    // a second copy with equal values.
    EXPECT_EQ(&container.Resolve<EyesMovementSettings>(),
              &assets.Get<EyesMovementSettings>(EyesMovementSettings::kAssetName));
}

}  // namespace
