/*
 * Animates a gaze point and turns it into rotations for two eye transforms. In Update a movement
 * steps its weight fade, then its own routine, and passes the resulting point to the handler,
 * which recomputes one direction per eye. The handler's LateUpdate runs those directions through
 * the optional post-processor and blends them over each eye's current forward by the weight. A
 * movement does nothing until Init gives it a handler, and a straight glide needs its target set
 * before it starts.
 */
#include <fw/techart/eyes.h>

#include <engine/core/transform.h>
#include <engine/services/noise.h>

#include <algorithm>
#include <cmath>

namespace fw::techart {

using engine::Vector2;
using engine::Vector3;

// ---- settings -------------------------------------------------------------------------------------

EyesMovementSettings::EyesMovementSettings(float startDuration, engine::AnimationCurve startCurve,
                                           float movementDuration, engine::AnimationCurve movementCurve)
    : startDuration_(startDuration),
      startCurve_(startCurve),
      movementDuration_(movementDuration),
      movementCurve_(movementCurve),
      start_(std::move(startCurve)),
      movement_(std::move(movementCurve)) {}

// The checks are independent, so one call can report several problems. A duration of 0 passes,
// because ProgressRoutine then finishes on its first step; isfinite is needed since NaN would slip
// past the comparison.
void EyesMovementSettings::Validate(engine::json::AssetIssues& issues) const {
    if (!std::isfinite(startDuration_) || startDuration_ < 0.0f) {
        issues.Add("startDuration", "must be a number of seconds of at least 0");
    }
    if (!std::isfinite(movementDuration_) || movementDuration_ < 0.0f) {
        issues.Add("movementDuration", "must be a number of seconds of at least 0");
    }
    if (startCurve_.keys.empty()) {
        issues.Add("startCurve", "needs at least one key");
    }
    if (movementCurve_.keys.empty()) {
        issues.Add("movementCurve", "needs at least one key");
    }
}

// ---- handler --------------------------------------------------------------------------------------

float EyesHandler::Constraint() const {
    return eyePostProcessor_ != nullptr ? eyePostProcessor_->Constraint() : 20.0f;
}

void EyesHandler::Init(engine::Transform& root) {
    headRoot_ = &root;
    ResetTarget();
}

Vector3 EyesHandler::GetEyesPos() const {
    return Ready() ? (left_->Position() + right_->Position()) * 0.5f : Vector3{};
}

void EyesHandler::ResetTarget() {
    if (!Ready()) {
        return;
    }
    // Uses the focusDistance_ left by the last UpdateTargets, so the gaze returns to straight
    // ahead at the depth it had.
    focusPos_ = GetEyesPos() + headRoot_->Forward() * focusDistance_;
    focusScale_ = 1.0f;
    UpdateTargets();
}

void EyesHandler::SetFocusTarget(Vector3 target) {
    focusPos_ = target;
    UpdateTargets();
}

void EyesHandler::SetFocusScale(float scale) {
    focusScale_ = scale;
    UpdateTargets();
}

void EyesHandler::UpdateTargets() {
    if (!Ready()) {
        return;
    }
    const Vector3 leftPos = left_->Position();
    const Vector3 rightPos = right_->Position();
    // Each eye aims at its own point, a quarter of the eye spacing away from the focus at scale 1.
    // With eyes 0.06 apart that is 0.015 each way; scale 0 makes both eyes meet on the focus, and
    // scale 2 offsets by the full half spacing.
    const Vector3 offset =
        headRoot_->Right() * ((leftPos - rightPos).Magnitude() * 0.5f * 0.5f * focusScale_);
    leftFocus_ = focusPos_ - offset;
    rightFocus_ = focusPos_ + offset;
    // A focus point inside an eye has no direction: the eye keeps the one it had.
    const Vector3 l = (leftFocus_ - leftPos).Normalized();
    const Vector3 r = (rightFocus_ - rightPos).Normalized();
    leftDir_ = l == Vector3::Zero() ? leftDir_ : l;
    rightDir_ = r == Vector3::Zero() ? rightDir_ : r;
    eyesPos_ = (leftPos + rightPos) * 0.5f;
    focusDistance_ = (focusPos_ - eyesPos_).Magnitude();
}

void EyesHandler::Awake() {
    UpdateTargets();
}

void EyesHandler::LateUpdate() {
    if (!Ready()) {
        return;
    }
    if (eyePostProcessor_ != nullptr) {
        leftDir_ = eyePostProcessor_->PostProcess(leftDir_);
        rightDir_ = eyePostProcessor_->PostProcess(rightDir_);
    }
    // At weight 0 the animated pose stays exactly as it is (a look rotation would also level its roll).
    if (!(weight_ > 0.0f)) {
        return;
    }
    const Vector3 up = headRoot_->Up();
    for (auto [eye, dir] : {std::pair{left_, leftDir_}, std::pair{right_, rightDir_}}) {
        const Vector3 look = Vector3::Lerp(eye->Forward(), dir, weight_);
        // Opposite directions can cancel to a zero vector partway through the blend; that eye then
        // keeps its rotation for the frame.
        if (!(look.Normalized() == Vector3::Zero())) {
            eye->SetRotation(engine::Quaternion::LookRotation(look, up));
        }
    }
}

// ---- post-processor -------------------------------------------------------------------------------

Vector3 BaseEyePostProcessor::ClampDirection(Vector3 dir) const {
    const EyesHandler* handler = handler_;
    const engine::Transform* head = handler != nullptr ? handler->GetTransform() : nullptr;
    if (head == nullptr) {
        return dir;
    }
    // The cap of 89 keeps the tangent finite and positive. With a constraint of 20 the limit is
    // about 0.364, so a local direction (0.6, 0, 0.8) lies outside the cone, as 0.6 exceeds 0.8 *
    // 0.364 = 0.291, and becomes (0.364, 0, 1) normalised, 20 degrees to the same side.
    const float degrees = std::clamp(handler->Constraint(), 0.0f, 89.0f);
    const float limit = std::tan(degrees * engine::mathf::kDeg2Rad);
    const Vector3 d = head->InverseTransformDirection(dir);
    const Vector2 side{d.x, d.y};
    const float sideLength = side.Magnitude();
    if (d.z > 0.0f && sideLength < d.z * limit) {
        return dir;
    }
    if (sideLength <= engine::mathf::kEpsilon) {
        // Straight back (or no direction at all): straight ahead is the nearest gaze the cone allows.
        return head->Forward();
    }
    // On the cone's surface on the same side: (n tan c, 1) normalised, which for a forward direction is
    // the surface point at the same forward component.
    const Vector2 n = side / sideLength;
    return head->TransformDirection(Vector3{n.x * limit, n.y * limit, 1.0f}.Normalized()).Normalized();
}

// ---- routines -------------------------------------------------------------------------------------

float ProgressRoutine::Step(float dt) {
    if (!running_) {
        return 1.0f;
    }
    if (!(duration_ > 0.0f)) {
        running_ = false;
        return 1.0f;
    }
    timer_ += std::isfinite(dt) && dt > 0.0f ? dt : 0.0f;
    // With a duration of 0.5 and steps of 0.2 from a zero timer this yields 0.4, 0.8 and then 1,
    // since 0.6 / 0.5 is capped. That last step also clears running_, which is how callers notice
    // the end.
    const float progress = std::min(1.0f, timer_ / duration_);
    if (timer_ >= duration_) {
        running_ = false;
    }
    return progress;
}

// ---- base movement --------------------------------------------------------------------------------

void BaseEyesMovement::Init(EyesHandler& handler) {
    handler_ = &handler;
    moving_ = false;
    weight_ = 0.0f;
}

void BaseEyesMovement::SetTarget(Vector3 target) {
    targetFocusPos_ = target;
    if (handler_ != nullptr) {
        currFocusPos_ = handler_->FocusPos();
    }
}

// Fades start from the handler's blend weight as it is, so a fade-in after a fade-out rises from 0
// instead of jumping to full.
void BaseEyesMovement::StartMovement() {
    if (handler_ == nullptr) {
        return;
    }
    moving_ = true;
    LerpWeight(handler_->Weight(), 1.0f, false);
    OnStart();
}

// moving_ stays true until the fade-out completes, so the gaze keeps being updated while its
// weight falls; with a zero duration that happens within this call.
void BaseEyesMovement::StopMovement() {
    if (handler_ == nullptr) {
        return;
    }
    OnStop();
    LerpWeight(handler_->Weight(), 0.0f, true);
}

// A new fade replaces a running one together with its fadeStopsMoving_ flag, so starting again
// during a fade-out cancels the pending stop. The first step is taken here, and the recorded frame
// keeps Update from stepping the fade twice in that frame.
void BaseEyesMovement::LerpWeight(float from, float to, bool stopsMoving) {
    fadeFrom_ = from;
    fadeTo_ = to;
    fadeStopsMoving_ = stopsMoving;
    lerpingWeight_.Start(settings_ != nullptr ? settings_->StartDuration() : 0.0f);
    fadeStartFrame_ = time_ != nullptr ? time_->FrameCount() : 0;
    StepFade(DeltaTime());
}

void BaseEyesMovement::StepFade(float dt) {
    if (!lerpingWeight_.Running()) {
        return;
    }
    const float t = lerpingWeight_.Step(dt);
    // weight_ holds the eased progress, not the blend weight itself: fading from 0.4 to 1 with an
    // eased value of 0.5 gives the handler 0.7.
    weight_ = settings_ != nullptr ? settings_->EvaluateStart(t) : t;
    handler_->SetWeight(engine::mathf::Lerp(fadeFrom_, fadeTo_, weight_));
    if (!lerpingWeight_.Running() && fadeStopsMoving_) {
        moving_ = false;
    }
}

void BaseEyesMovement::UpdateHandler() {
    handler_->SetFocusTarget(currFocusPos_);
}

void BaseEyesMovement::Update() {
    if (handler_ == nullptr) {
        return;
    }
    const float dt = DeltaTime();
    const std::uint64_t frame = time_ != nullptr ? time_->FrameCount() : 0;
    if (frame != fadeStartFrame_) {
        StepFade(dt);
    }
    // Tested after the fade step, so in the frame that ends a fade-out moving_ is already false
    // and the focus is left alone.
    if (moving_) {
        StepRoutines(dt);
        UpdateHandler();
    }
}

// ---- straight glide -------------------------------------------------------------------------------

void EyesStraightMovement::GlideTo(Vector3 target) {
    SetTarget(target);
    // When already moving at a settled weight, only the glide restarts; otherwise StartMovement
    // also fades the weight in from its present value.
    if (Moving() && !Fading()) {
        OnStart();
    } else if (!Moving() || Fading()) {
        StartMovement();
    }
}

void EyesStraightMovement::OnStart() {
    movement_.Stop();
    // The start is captured anew for each glide because StepGlide interpolates from it: a new
    // target with an old start would make the focus jump.
    from_ = handler_->FocusPos();
    movement_.Start(settings_ != nullptr ? settings_->MovementDuration() : 0.0f);
    glideStartFrame_ = time_ != nullptr ? time_->FrameCount() : 0;
    StepGlide(DeltaTime());
}

void EyesStraightMovement::StepGlide(float dt) {
    if (!movement_.Running()) {
        return;
    }
    const float t = movement_.Step(dt);
    const float eased = settings_ != nullptr ? settings_->EvaluateMovement(t) : t;
    currFocusPos_ = Vector3::Lerp(from_, targetFocusPos_, eased);
}

void EyesStraightMovement::StepRoutines(float dt) {
    if ((time_ != nullptr ? time_->FrameCount() : 0) != glideStartFrame_) {
        StepGlide(dt);
    }
}

// ---- random gaze ----------------------------------------------------------------------------------

Vector3 EyesRandomMovement::TargetAt(Vector2 angles) const {
    const engine::Transform* head = handler_->GetTransform();
    // Each angle becomes an offset on a plane one unit ahead, so (20, 0) gives (0.364, 0, 1)
    // normalised, 20 degrees sideways.
    const Vector3 local = Vector3{std::tan(angles.x * engine::mathf::kDeg2Rad),
                                  std::tan(angles.y * engine::mathf::kDeg2Rad), 1.0f}
                              .Normalized();
    const Vector3 world = head != nullptr ? head->TransformVector(local) : local;
    return handler_->EyesPos() + world * originalDistance_;
}

Vector3 EyesRandomMovement::GetNewTarget(Vector2& angles) {
    const float c = handler_->Constraint();
    // The axes are drawn independently, so targets fill a square rather than a cone: with c = 20
    // the corner (20, 20) lies about 27 degrees off the forward axis.
    angles = Vector2{random_.Range(-c, c), random_.Range(-c, c)};
    return TargetAt(angles);
}

Vector3 EyesRandomMovement::GetIdleTarget(Vector2 angles, float rx, float ry) const {
    return TargetAt(
        {angles.x + (2.0f * rx - 1.0f) * innerConeAngle, angles.y + (2.0f * ry - 1.0f) * innerConeAngle});
}

void EyesRandomMovement::OnStart() {
    angles_ = Vector2{};
    currFocusPos_ = handler_->FocusPos();
    // GetNewTarget places its point at this distance and BeginGlance starts from currFocusPos_, so
    // both are read first.
    originalDistance_ = handler_->FocusDistance();
    firstGlance_ = true;
    BeginGlance(GetNewTarget(angles_));
    routineStartFrame_ = time_ != nullptr ? time_->FrameCount() : 0;
}

void EyesRandomMovement::BeginGlance(Vector3 to) {
    phase_ = Phase::Glance;
    currMovementSpeed_ = kGlanceSpeed;
    glanceFrom_ = currFocusPos_;
    glanceTo_ = to;
    ++glances_;
    routine_.Start(settings_ != nullptr ? settings_->MovementDuration() : 0.0f);
    StepRoutinesNow();
}

void EyesRandomMovement::BeginIdle() {
    phase_ = Phase::Idle;
    currMovementSpeed_ = idleMovementSpeed;
    ++idles_;
    routine_.Start(idleDuration);
    StepRoutinesNow();
}

// The first step of a phase runs when it begins, as the loop of a routine continues in the same frame.
void EyesRandomMovement::StepRoutinesNow() {
    const float dt = DeltaTime();
    const float p = routine_.Step(dt);
    if (phase_ == Phase::Glance) {
        const float eased = settings_ != nullptr ? settings_->EvaluateMovement(p) : p;
        targetFocusPos_ = Vector3::Lerp(glanceFrom_, glanceTo_, eased);
    } else if (phase_ == Phase::Idle) {
        const float r = time_ != nullptr ? static_cast<float>(time_->RealtimeSinceStartup()) : 0.0f;
        const float n = engine::PerlinNoise((p + r) * idleMovementSpeed, (r - p) * idleMovementSpeed);
        // The idle point is rebuilt from angles on each step, so it follows the head, whereas
        // glanceTo_ stays fixed in world space during a glance.
        targetFocusPos_ = GetIdleTarget(angles_, n, n);
    }
}

void EyesRandomMovement::StepRoutines(float) {
    if (phase_ == Phase::None) {
        return;
    }
    const std::uint64_t frame = time_ != nullptr ? time_->FrameCount() : 0;
    if (frame == routineStartFrame_) {
        return;  // the phase already took this frame's step when it began
    }
    routineStartFrame_ = frame;
    if (routine_.Running()) {
        StepRoutinesNow();
        return;
    }
    // The phase ended last frame. Each turn of the loop may glance to a new target first, then idles; the
    // opening glance comes before the loop, so it is followed by the loop's own chance of a glance.
    const bool loopTurn = phase_ == Phase::Idle || firstGlance_;
    firstGlance_ = false;
    // A random value is drawn only on a loop turn. With chanceForChange at 0.3 a draw of 0.2
    // glances and 0.6 idles; after any later glance the eyes go straight to idling.
    if (loopTurn && random_.Value() < chanceForChange) {
        BeginGlance(GetNewTarget(angles_));
    } else {
        BeginIdle();
    }
}

void EyesRandomMovement::UpdateHandler() {
    if (phase_ == Phase::None) {
        return;
    }
    // This smooths a second time on top of the eased target: the focus closes part of the
    // remaining gap each frame, so a speed of 10 and a frame of 0.02 s cover 20 percent of it.
    currFocusPos_ = Vector3::Lerp(currFocusPos_, targetFocusPos_, currMovementSpeed_ * DeltaTime());
    handler_->SetFocusTarget(currFocusPos_);
}

// ---- test helper ----------------------------------------------------------------------------------

void EyesMovementTest::StartMovement() {
    // The target goes first, since StartMovement can already take the first step towards it. Both
    // pointers must be set.
    movement_->SetTarget(target_->Position());
    movement_->StartMovement();
}

}  // namespace fw::techart
