#pragma once
// Eye movement: EyesHandler turns a focus point into a gaze for each eye, kept inside a cone around the
// head's forward (BaseEyePostProcessor) and blended with the animated pose by a weight. Two behaviours
// drive the focus point, both fading the effect in and out (BaseEyesMovement): a straight glide to a
// target (EyesStraightMovement) and a restless random gaze of quick glances and slow idle drift
// (EyesRandomMovement).
//
// Timed sequences are per-frame routines advanced in Update with the frame's delta time: the first step
// of a routine runs in the frame it starts, as a coroutine resumed each frame would.
//
// Ownership: components borrow the transforms, the handler, the settings and the Time they are given
// (all must outlive them; the Time is the Player's). Main thread only; a steady frame never allocates.

#include <engine/core/component.h>
#include <engine/core/time.h>
#include <engine/di/container.h>
#include <engine/di/scene_context.h>
#include <engine/json/asset_reader.h>
#include <engine/math.h>
#include <engine/services/asset_values.h>
#include <engine/services/curves.h>
#include <engine/services/random.h>

#include <cmath>
#include <cstdint>
#include <string_view>

namespace engine {
class Transform;
}

namespace fw::techart {

class EyesMovementSettings {
  public:
    static constexpr std::string_view kTypeName = "TechArt.EyesMovementSettings";
    static constexpr std::string_view kAssetName = "framework/EyesMovementSettings";

    EyesMovementSettings() = default;
    EyesMovementSettings(float startDuration, engine::AnimationCurve startCurve, float movementDuration,
                         engine::AnimationCurve movementCurve);

    float StartDuration() const { return startDuration_; }
    float MovementDuration() const { return movementDuration_; }
    float EvaluateStart(float t) const { return start_.Evaluate(t); }
    float EvaluateMovement(float t) const { return movement_.Evaluate(t); }

    template <class V>
    void Fields(V& v) {
        v("startDuration", startDuration_);
        v("startCurve", startCurve_);
        v("movementDuration", movementDuration_);
        v("movementCurve", movementCurve_);
        // Reading an asset visits the members: the curves evaluated per frame follow what was read.
        start_ = startCurve_.ToCurve();
        movement_ = movementCurve_.ToCurve();
    }
    void Validate(engine::json::AssetIssues& issues) const;

  private:
    float startDuration_ = 0.5f;
    engine::CurveValue startCurve_ = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    float movementDuration_ = 0.3f;
    engine::CurveValue movementCurve_ = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    engine::AnimationCurve start_ = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    engine::AnimationCurve movement_ = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
};

class BaseEyePostProcessor;

class EyesHandler final : public engine::Component {
  public:
    EyesHandler() = default;
    EyesHandler(engine::Transform* headRoot, engine::Transform* left, engine::Transform* right)
        : headRoot_(headRoot), left_(left), right_(right) {}

    engine::Transform* GetTransform() const { return headRoot_; }
    float FocusDistance() const { return focusDistance_; }
    float FocusScale() const { return focusScale_; }
    // The post-processor's cone half-angle in degrees (the default 20 without one).
    float Constraint() const;
    engine::Vector3 EyesPos() const { return eyesPos_; }
    engine::Vector3 FocusPos() const { return focusPos_; }
    engine::Vector3 LeftFocus() const { return leftFocus_; }
    engine::Vector3 RightFocus() const { return rightFocus_; }
    engine::Vector3 LeftDir() const { return leftDir_; }
    engine::Vector3 RightDir() const { return rightDir_; }
    float Weight() const { return weight_; }

    void SetEyes(engine::Transform* left, engine::Transform* right) {
        left_ = left;
        right_ = right;
    }
    void SetPostProcessor(BaseEyePostProcessor* postProcessor) { eyePostProcessor_ = postProcessor; }

    void Init(engine::Transform& root);
    // Focus straight ahead at the focus distance, scale 1.
    void ResetTarget();
    void SetFocusTarget(engine::Vector3 target);
    void SetFocusScale(float scale);
    void SetWeight(float weight) { weight_ = weight; }
    void UpdateTargets();
    engine::Vector3 GetEyesPos() const;

  protected:
    void Awake() override;
    // After the frame's animation: clamp the gaze and turn the eyes.
    void LateUpdate() override;

  private:
    bool Ready() const { return headRoot_ != nullptr && left_ != nullptr && right_ != nullptr; }

    engine::Transform* headRoot_ = nullptr;
    engine::Transform* left_ = nullptr;
    engine::Transform* right_ = nullptr;
    float focusDistance_ = 1.0f;
    float focusScale_ = 1.0f;
    BaseEyePostProcessor* eyePostProcessor_ = nullptr;
    engine::Vector3 eyesPos_{};
    engine::Vector3 focusPos_{};
    engine::Vector3 leftFocus_{};
    engine::Vector3 rightFocus_{};
    float weight_ = 1.0f;
    engine::Vector3 leftDir_{0, 0, 1};
    engine::Vector3 rightDir_{0, 0, 1};
};

class BaseEyePostProcessor : public engine::Component {
  public:
    explicit BaseEyePostProcessor(float constraint = 20.0f) : constraint_(constraint) {
        SetReceivesFrameCalls(false);
    }

    float Constraint() const { return constraint_; }
    void SetConstraint(float degrees) { constraint_ = degrees; }
    void Init(EyesHandler& handler) { handler_ = &handler; }
    engine::Vector3 PostProcess(engine::Vector3 eyeDir) const {
        return ClampDirection(OnPostProcess(eyeDir));
    }
    // Keeps a direction within the cone around the head's forward: inside it unchanged, outside moved onto
    // the cone's surface towards the same side. A direction at or behind the head's side (no forward
    // component) goes to the cone's edge on its side, or straight ahead when it points straight back, so
    // the gaze never flips or vanishes.
    engine::Vector3 ClampDirection(engine::Vector3 dir) const;

  protected:
    // Subclasses filter the direction before the clamp.
    virtual engine::Vector3 OnPostProcess(engine::Vector3 eyeDir) const { return eyeDir; }

  private:
    EyesHandler* handler_ = nullptr;
    float constraint_;
};

// The frame-stepped progress of DoProgress: timer from 0 to duration, one step per frame.
class ProgressRoutine {
  public:
    void Start(float duration) {
        duration_ = duration;
        timer_ = 0.0f;
        running_ = true;
    }
    void Stop() { running_ = false; }
    bool Running() const { return running_; }
    // One frame: the progress to report (min(1, timer / duration)); the routine ends once it reaches the
    // duration. A zero or negative duration reports 1 once.
    float Step(float dt);

  private:
    float duration_ = 0.0f;
    float timer_ = 0.0f;
    bool running_ = false;
};

class BaseEyesMovement : public engine::Component {
  public:
    // The components' collaborators, as the container gives them (or by hand with Init).
    void Construct(const EyesMovementSettings& settings, const engine::Time& time) {
        settings_ = &settings;
        time_ = &time;
    }
    void Init(EyesHandler& handler);
    void Init(EyesHandler& handler, const EyesMovementSettings& settings, const engine::Time& time) {
        Construct(settings, time);
        Init(handler);
    }

    void SetTarget(engine::Vector3 target);
    void StartMovement();
    void StopMovement();
    void KillLerping() { lerpingWeight_.Stop(); }

    bool Moving() const { return moving_; }
    bool Fading() const { return lerpingWeight_.Running(); }
    float FadeWeight() const { return weight_; }
    engine::Vector3 CurrFocusPos() const { return currFocusPos_; }
    engine::Vector3 TargetFocusPos() const { return targetFocusPos_; }

  protected:
    BaseEyesMovement() = default;
    virtual void UpdateHandler();
    virtual void OnStart() {}
    virtual void OnStop() {}
    // Steps the behaviour's own routines; called every frame before UpdateHandler.
    virtual void StepRoutines(float) {}
    float DeltaTime() const { return time_ != nullptr ? time_->DeltaTime() : 0.0f; }

    void Update() override;

    const EyesMovementSettings* settings_ = nullptr;
    const engine::Time* time_ = nullptr;
    EyesHandler* handler_ = nullptr;
    engine::Vector3 currFocusPos_{};
    engine::Vector3 targetFocusPos_{};

  private:
    // Fades the handler's blend weight from `from` to `to` over the start duration along the start curve.
    void LerpWeight(float from, float to, bool stopsMoving);
    void StepFade(float dt);

    ProgressRoutine lerpingWeight_;
    float fadeFrom_ = 0.0f;
    float fadeTo_ = 0.0f;
    bool fadeStopsMoving_ = false;
    std::uint64_t fadeStartFrame_ = 0;
    float weight_ = 0.0f;
    bool moving_ = false;
};

class EyesStraightMovement final : public BaseEyesMovement,
                                   public engine::di::Injectable<EyesStraightMovement> {
  public:
    using InjectMethods = engine::di::Methods<&BaseEyesMovement::Construct>;
    // SetTarget, then a new glide (started with its fade when not moving yet).
    void GlideTo(engine::Vector3 target);
    bool Gliding() const { return movement_.Running(); }

  protected:
    void OnStart() override;
    void OnStop() override { movement_.Stop(); }
    void StepRoutines(float dt) override;

  private:
    void StepGlide(float dt);
    ProgressRoutine movement_;
    engine::Vector3 from_{};
    std::uint64_t glideStartFrame_ = 0;
};

class EyesRandomMovement final : public BaseEyesMovement, public engine::di::Injectable<EyesRandomMovement> {
  public:
    using InjectMethods = engine::di::Methods<&BaseEyesMovement::Construct>;
    explicit EyesRandomMovement(std::uint32_t seed = 0) : random_(seed) {}

    float innerConeAngle = 10.0f;
    float idleDuration = 2.0f;
    float chanceForChange = 0.5f;
    float idleMovementSpeed = 0.5f;
    static constexpr float kGlanceSpeed = 10.0f;

    // Glances made so far (the first included) and idle periods begun.
    int Glances() const { return glances_; }
    int Idles() const { return idles_; }
    engine::Vector2 Angles() const { return angles_; }

    // A target inside the handler's cone, and the angles chosen for it.
    engine::Vector3 GetNewTarget(engine::Vector2& angles);
    engine::Vector3 GetIdleTarget(engine::Vector2 angles, float rx, float ry) const;

  protected:
    void OnStart() override;
    void OnStop() override { phase_ = Phase::None; }
    void StepRoutines(float dt) override;
    void UpdateHandler() override;

  private:
    enum class Phase : std::uint8_t { None, Glance, Idle };
    void BeginGlance(engine::Vector3 to);
    void BeginIdle();
    void StepRoutinesNow();
    engine::Vector3 TargetAt(engine::Vector2 angles) const;

    engine::Random random_;
    Phase phase_ = Phase::None;
    ProgressRoutine routine_;
    std::uint64_t routineStartFrame_ = 0;
    engine::Vector3 glanceFrom_{};
    engine::Vector3 glanceTo_{};
    engine::Vector2 angles_{};
    float originalDistance_ = 1.0f;
    float currMovementSpeed_ = 0.0f;
    int glances_ = 0;
    int idles_ = 0;
    bool firstGlance_ = false;  // the glance that opens the behaviour, before its loop
};

}  // namespace fw::techart

namespace fw::techart {

// A scene helper that points a movement at a target object: binds the movement to the handler when it
// wakes; StartMovement sets the target's position and starts the movement.
class EyesMovementTest final : public engine::Component {
  public:
    EyesMovementTest(BaseEyesMovement& movement, EyesHandler& handler, engine::Transform& target)
        : movement_(&movement), handler_(&handler), target_(&target) {
        SetReceivesFrameCalls(false);
    }
    void StartMovement();
    void StopMovement() { movement_->StopMovement(); }

  protected:
    void Awake() override { movement_->Init(*handler_); }

  private:
    BaseEyesMovement* movement_;
    EyesHandler* handler_;
    engine::Transform* target_;
};

}  // namespace fw::techart
