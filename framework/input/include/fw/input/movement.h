#pragma once
// Movement models: steer a physics body from the touch gestures. EightMovementModel drives the body
// across the ground plane (X, Z) in the direction of the last drag, with a speed that builds up and is
// damped towards a maximum.
//
// Rates: the speed build-up, the drag factor and the pull towards the maximum are designer values tuned
// per update at 60 updates per second (kReferenceStep); they are compounded over each update's length,
// so a 30 fps device moves like a 60 fps one. The damping curve is the share of the speed kept against
// the pull towards maxSpeed, read at speed / maxSpeed: 1 below the maximum lets drag alone act.
//
// Ownership: a model borrows the input, the settings and the body (all must outlive it, or Stop it
// first: Stop unsubscribes from the input).

#include <fw/input/player_input.h>

#include <engine/di/container.h>
#include <engine/di/installer.h>
#include <engine/di/module.h>
#include <engine/di/scene_context.h>
#include <engine/json/asset_reader.h>
#include <engine/math.h>
#include <engine/physics/rigidbody.h>
#include <engine/services/asset_values.h>
#include <engine/services/curves.h>

#include <memory>
#include <string_view>

namespace fw::input {

class MovementSettings {
  public:
    static constexpr std::string_view kTypeName = "Input.MovementSettings";
    static constexpr std::string_view kResourceName = "MovementSettings";
    static constexpr std::string_view kAssetName = "framework/MovementSettings";

    engine::Vector3 ConstantForce() const { return constantForce_; }
    float InputSensitivity() const { return inputSensitivity_; }
    float MaxSpeed() const { return maxSpeed_; }
    float Drag() const { return drag_; }
    const engine::AnimationCurve& SpeedDamping() const { return speedDampingCurve_; }
    float RotationSpeed() const { return rotationSpeed_; }

    MovementSettings() = default;
    MovementSettings(engine::Vector3 constantForce, float inputSensitivity, float maxSpeed, float drag,
                     engine::AnimationCurve speedDamping, float rotationSpeed);

    template <class V>
    void Fields(V& v) {
        v("constantForce", constantForce_);
        v("inputSensitivity", inputSensitivity_);
        v("maxSpeed", maxSpeed_);
        v("drag", drag_);
        v("speedDamping", speedDamping_);
        v("rotationSpeed", rotationSpeed_);
        // Reading an asset visits the members: the curve evaluated per update follows what was read.
        speedDampingCurve_ = speedDamping_.ToCurve();
    }
    // maxSpeed above 0, drag in [0, 1], rotationSpeed and inputSensitivity finite and not negative.
    void Validate(engine::json::AssetIssues& issues) const;

  private:
    engine::Vector3Value constantForce_{};
    float inputSensitivity_ = 40.0f;
    float maxSpeed_ = 6.0f;
    float drag_ = 0.9f;
    engine::CurveValue speedDamping_ = engine::AnimationCurve{{0.0f, 1.0f}, {1.0f, 1.0f}, {1.5f, 0.0f}};
    engine::AnimationCurve speedDampingCurve_{{0.0f, 1.0f}, {1.0f, 1.0f}, {1.5f, 0.0f}};
    float rotationSpeed_ = 8.0f;
};

class IMovementModel {
  public:
    virtual ~IMovementModel() = default;
    virtual void Init(engine::physics::Rigidbody& rigidbody) = 0;
    virtual void Start() = 0;
    virtual void Update(float deltaTime) = 0;
    virtual void Stop() = 0;
};

class BaseMovementModel : public IMovementModel, public IInputListener {
  public:
    ~BaseMovementModel() override;

    void Inject(IPlayerInput& input, const MovementSettings& settings) {
        input_ = &input;
        settings_ = &settings;
    }
    using InjectMethods = engine::di::Methods<&BaseMovementModel::Inject>;

    void Init(engine::physics::Rigidbody& rigidbody) override { rigidbody_ = &rigidbody; }
    // Subscribes to the input as a full listener (once, however often it is called).
    void Start() override;
    void Stop() override;

    void OnInputHold(engine::Vector2) override {}
    void OnInputDrag(engine::Vector2, engine::Vector2) override {}
    void OnInputFinished() override {}

  protected:
    IPlayerInput* input_ = nullptr;
    engine::physics::Rigidbody* rigidbody_ = nullptr;
    const MovementSettings* settings_ = nullptr;

  private:
    bool subscribed_ = false;
};

class EightMovementModel final : public BaseMovementModel {
  public:
    // Updates per second the per-update designer values were tuned at.
    static constexpr float kReferenceStep = 1.0f / 60.0f;

    void Update(float deltaTime) override;
    void OnInputDrag(engine::Vector2 inputPos, engine::Vector2 offset) override;
    void OnInputFinished() override;

    float Speed() const { return speed_; }
    engine::Vector3 Direction() const { return dir_; }
    engine::Vector3 InputValue() const { return inputValue_; }

  private:
    float speed_ = 0.0f;
    engine::Vector3 dir_{};
    engine::Vector3 inputValue_{0.0f, 0.0f, 1.0f};
};

// Makes models through the container, so their Inject runs, then gives them their body.
class MovementModelsFactory {
  public:
    using Inject = engine::di::Ctor<engine::di::Container&>;
    explicit MovementModelsFactory(engine::di::Container& container) : container_(&container) {}

    template <class T>
    std::unique_ptr<T> Build(engine::physics::Rigidbody& rigidbody) {
        auto model = std::make_unique<T>();
        container_->Inject(*model);
        model->Init(rigidbody);
        return model;
    }

  private:
    engine::di::Container* container_;
};

// Binds the touch input (settings as given, TouchPushPlayerInput under IPlayerInput, the tick role and
// itself).
class PlayerInputInstaller final : public engine::di::Installer {
  public:
    explicit PlayerInputInstaller(std::shared_ptr<PlayerInputSettings> settings)
        : settings_(std::move(settings)) {}
    void InstallBindings(engine::di::Container& container) override;

  private:
    std::shared_ptr<PlayerInputSettings> settings_;
};

// Binds MovementSettings (as given) and MovementModelsFactory, both single.
class PlayerMovementInstaller final : public engine::di::Installer {
  public:
    explicit PlayerMovementInstaller(std::shared_ptr<MovementSettings> settings)
        : settings_(std::move(settings)) {}
    void InstallBindings(engine::di::Container& container) override;

  private:
    std::shared_ptr<MovementSettings> settings_;
};

// A scene component that moves its body with an EightMovementModel: built when injected, started with
// the scene, updated every frame with the frame time, stopped when disabled.
class PlayerMovementExample final : public engine::Component,
                                    public engine::di::Injectable<PlayerMovementExample> {
  public:
    explicit PlayerMovementExample(engine::physics::Rigidbody* playerRigidbody = nullptr)
        : playerRigidbody_(playerRigidbody) {}

    void Construct(MovementModelsFactory& factory, const engine::Time& time);
    using InjectMethods = engine::di::Methods<&PlayerMovementExample::Construct>;

    EightMovementModel* Model() const { return model_.get(); }

  protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;

  private:
    engine::physics::Rigidbody* playerRigidbody_;
    const engine::Time* time_ = nullptr;
    std::unique_ptr<EightMovementModel> model_;
};

// The "input" module: both settings assets, the touch input and the movement factory in the project
// container.
engine::di::Module MakeModule();

}  // namespace fw::input
