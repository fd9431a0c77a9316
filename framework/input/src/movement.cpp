/*
 * Moves a physics body from drag gestures and binds the pieces in the container. Input events only
 * store a vector; Update turns it into a heading and a speed and moves the body. A model needs
 * Inject and Init first, then Start to hear the input and Stop to leave it, and
 * PlayerMovementExample ties those calls to its component callbacks.
 */
#include <fw/input/movement.h>

#include <engine/core/transform.h>

#include <cmath>

namespace fw::input {

using engine::Vector3;

// Members initialise in declaration order, so speedDamping_ copies the curve before
// speedDampingCurve_ moves from it. Keep that order in the header.
MovementSettings::MovementSettings(Vector3 constantForce, float inputSensitivity, float maxSpeed, float drag,
                                   engine::AnimationCurve speedDamping, float rotationSpeed)
    : constantForce_(constantForce),
      inputSensitivity_(inputSensitivity),
      maxSpeed_(maxSpeed),
      drag_(drag),
      speedDamping_(speedDamping),
      speedDampingCurve_(std::move(speedDamping)),
      rotationSpeed_(rotationSpeed) {}

void MovementSettings::Validate(engine::json::AssetIssues& issues) const {
    const Vector3 force = constantForce_;
    if (!std::isfinite(force.x) || !std::isfinite(force.y) || !std::isfinite(force.z)) {
        issues.Add("constantForce", "must be finite");
    }
    // The finite test is needed beside the range test because NaN compares false with everything
    // and would pass as in range.
    if (!std::isfinite(inputSensitivity_) || inputSensitivity_ < 0.0f) {
        issues.Add("inputSensitivity", "must be a number of at least 0");
    }
    if (!std::isfinite(maxSpeed_) || maxSpeed_ <= 0.0f) {
        issues.Add("maxSpeed", "must be above 0 (the damping curve is read at speed / maxSpeed)");
    }
    if (!std::isfinite(drag_) || drag_ < 0.0f || drag_ > 1.0f) {
        issues.Add("drag", "must be a factor from 0 to 1");
    }
    if (!std::isfinite(rotationSpeed_) || rotationSpeed_ < 0.0f) {
        issues.Add("rotationSpeed", "must be a number of at least 0");
    }
    if (speedDamping_.keys.empty()) {
        issues.Add("speedDamping", "needs at least one key");
    }
}

// Unsubscribes so the input keeps no reference to a dead listener; the input must therefore still
// be alive here.
BaseMovementModel::~BaseMovementModel() {
    Stop();
}

void BaseMovementModel::Start() {
    if (!subscribed_ && input_ != nullptr) {
        input_->Subscribe(static_cast<IInputListener&>(*this));
        subscribed_ = true;
    }
}

void BaseMovementModel::Stop() {
    if (subscribed_ && input_ != nullptr) {
        input_->Unsubscribe(static_cast<IInputListener&>(*this));
    }
    subscribed_ = false;
}

void EightMovementModel::OnInputDrag(engine::Vector2, engine::Vector2 offset) {
    // Screen y becomes world z. At the default sensitivity of 40, an offset of (0.1, 0) gives (4,
    // 0, 0). Each drag replaces the last value, which then holds until the next drag or the
    // finish.
    inputValue_ = Vector3{offset.x, 0.0f, offset.y} * settings_->InputSensitivity();
}

void EightMovementModel::OnInputFinished() {
    inputValue_ = settings_->ConstantForce();
}

void EightMovementModel::Update(float deltaTime) {
    // Written as a negated comparison so that a NaN frame time is turned away too.
    if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime) || settings_ == nullptr) {
        return;
    }
    const MovementSettings& s = *settings_;
    // Without input (a zero constant force) the heading stays; a turn that would cancel it out entirely
    // (input straight behind, blended half-way) takes the input's heading instead of none.
    const Vector3 target = inputValue_.Normalized();
    if (!(target == Vector3::Zero())) {
        // At the default rotation speed of 8 and 1/60 s, the blend goes about 13% of the way to
        // the target.
        const Vector3 blended = Vector3::Lerp(dir_, target, s.RotationSpeed() * deltaTime).Normalized();
        dir_ = blended == Vector3::Zero() ? target : blended;
    }

    // Per reference update the speed grows by |input| and is then multiplied by drag: a linear map,
    // compounded here exactly over this update's share of reference updates.
    const float updates = deltaTime / kReferenceStep;
    const float drag = engine::mathf::Clamp01(s.Drag());
    const float grow = inputValue_.Magnitude();
    const float dragOver = std::pow(drag, updates);
    // With drag 0.9, input 4 and speed 0, two single updates give 3.6, then (3.6 + 4) * 0.9 =
    // 6.84; the formula gives 4 * 0.9 * 0.19 / 0.1 = 6.84 at once. A drag of 1 would divide by
    // zero, so it uses the plain sum.
    speed_ = drag < 1.0f ? speed_ * dragOver + grow * drag * (1.0f - dragOver) / (1.0f - drag)
                         : speed_ + grow * updates;
    // Then the pull towards the maximum: lerp(maxSpeed, speed, damping(speed / maxSpeed)) per reference
    // update. A zero maximum reads the curve at its end rather than dividing by zero.
    const float maxSpeed = s.MaxSpeed();
    const float ratio = maxSpeed > 0.0f ? speed_ / maxSpeed : 1.0f;
    const float keep = engine::mathf::Clamp01(s.SpeedDamping().Evaluate(ratio));
    // Only the excess over the maximum shrinks: speed 8, maximum 6 and keep 0.5 give 7 after one
    // reference update and 6.5 after two.
    speed_ = maxSpeed + (speed_ - maxSpeed) * std::pow(keep, updates);
    // Resets an overflowed or NaN speed before it can reach the body's position.
    if (!std::isfinite(speed_)) {
        speed_ = 0.0f;
    }

    if (rigidbody_ != nullptr) {
        rigidbody_->MovePosition(rigidbody_->Position() + dir_ * speed_ * deltaTime);
        rigidbody_->SetForward(dir_);
    }
}

void PlayerInputInstaller::InstallBindings(engine::di::Container& c) {
    c.Bind<PlayerInputSettings>().FromInstance(settings_);
    // One shared instance serves every role, so the input being ticked is the same one the models
    // subscribe to.
    c.Bind<IPlayerInput, engine::di::ITickable>().To<TouchPushPlayerInput>().AndSelf().AsSingle();
}

void PlayerMovementInstaller::InstallBindings(engine::di::Container& c) {
    c.Bind<MovementSettings>().FromInstance(settings_);
    c.Bind<MovementModelsFactory>().AsSingle();
}

void PlayerMovementExample::Construct(MovementModelsFactory& factory, const engine::Time& time) {
    time_ = &time;
    // A body passed to the constructor wins over one on the same object. With neither, no model is
    // built and the other callbacks do nothing.
    if (playerRigidbody_ == nullptr) {
        playerRigidbody_ = GetComponent<engine::physics::Rigidbody>();
    }
    if (playerRigidbody_ != nullptr) {
        model_ = factory.Build<EightMovementModel>(*playerRigidbody_);
    }
}

void PlayerMovementExample::Start() {
    if (model_) {
        model_->Start();
    }
}

void PlayerMovementExample::Update() {
    if (model_ && time_ != nullptr) {
        model_->Update(time_->DeltaTime());
    }
}

void PlayerMovementExample::OnDisable() {
    if (model_) {
        model_->Stop();
    }
}

}  // namespace fw::input
