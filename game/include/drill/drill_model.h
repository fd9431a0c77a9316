#pragma once
// The drill-run model: the mover that lowers the rig and counts the distance, the rig with its
// behaviour, animation controller and drill heads, and the aggregate that ties them to the level holder.
//
// Ownership: CoreGameplay is owned by the game scene's container and owns its Mover. The rig
// (DrillContainer) is a scene component; it owns its DrillBehaviour and DrillAnimatorController, which
// borrow the rig's editor references (animators, particle systems, earth cylinder, rotator) as WeakRefs.
// Drill heads are components on their own objects.

#include <drill/scenery.h>

#include <fw/app/core_manager.h>
#include <fw/states/core_manager.h>

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/core/time.h>
#include <engine/di/container.h>
#include <engine/math.h>
#include <engine/signal.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class Animator;
class ParticleSystem;
}  // namespace engine

namespace drill {

class DrillContainer;

struct MoverConfig {
    // Distance units per second at speed value 1.
    float SpeedCoeff = 10.0f;
    // Distance of a run in world units; must be positive.
    float Distance = 300.0f;
};

// The gameplay configuration asset.
struct CoreGameplayConfigs {
    drill::MoverConfig MoverConfig;
    drill::LevelHolderConfig LevelHolderConfig;
};

// ---- mover --------------------------------------------------------------------------------------------

class IMover {
  public:
    virtual ~IMover() = default;
    // Part of the role; nothing sets it, so it reads false.
    bool IsMoving = false;
    virtual engine::Sink<> EndDistanceAction() = 0;
    virtual void Init(const MoverConfig& config, engine::Transform& drillTransform) = 0;
    virtual void SetSpeed(float speed) = 0;
    virtual void Stop() = 0;
    virtual void SetDistance(float distance) = 0;
    // Covered over run distance, unclamped.
    virtual float GetDistanceValue() const = 0;
    // The run's distance in world units.
    virtual float GetMaxDistance() const = 0;
    virtual void Reset() = 0;
    virtual void Update() = 0;
};

class Mover final : public IMover {
  public:
    engine::Sink<> EndDistanceAction() override { return endDistanceAction_; }
    void Init(const MoverConfig& config, engine::Transform& drillTransform) override;
    void SetSpeed(float speed) override { speed_ = speed; }
    void Stop() override { speed_ = 0.0f; }
    void SetDistance(float distance) override { maxDistance_ = distance; }
    float GetDistanceValue() const override { return currDistance_ / maxDistance_; }
    float GetMaxDistance() const override { return maxDistance_; }
    void Reset() override;
    void Update() override;

    float Speed() const { return speed_; }
    float CurrentDistance() const { return currDistance_; }
    float MaxDistance() const { return maxDistance_; }

  private:
    engine::Signal<> endDistanceAction_;
    engine::WeakRef<engine::Transform> drillTransform_;
    const engine::Time* time_ = nullptr;  // the drill's world's, from Init
    float speed_ = 0.0f;
    float currDistance_ = 0.0f;
    float maxDistance_ = 0.0f;
    MoverConfig config_;
};

// ---- drill heads --------------------------------------------------------------------------------------

// A drill head mounted on the rig. Rotation steps are speed x rotateCoeff x frame delta (degrees).
class DrillType : public engine::Component {
  public:
    float rotateCoeff = 360.0f;  // degrees per second at speed value 1

    virtual void Rotate(float speed) = 0;
    void SetActiveDrill(bool active) { gameObject().SetActive(active); }

  protected:
    DrillType() { SetReceivesFrameCalls(false); }
    float Step(float speed) const;
};

// Spins one part about its own forward axis.
class StandartDrill final : public DrillType {
  public:
    engine::WeakRef<engine::Transform> rotationPart;
    void Rotate(float speed) override;
};

// Spins each of its parts, in order, about their own right axis.
class MachineDrill final : public DrillType {
  public:
    std::vector<engine::WeakRef<engine::Transform>> rotationPart;
    void Rotate(float speed) override;
};

// A spinning bit with wheels: the bit about its forward axis, wheelsY by their Y angle, wheelX about
// its right axis.
class CustomDrill final : public DrillType {
  public:
    engine::WeakRef<engine::Transform> rotationPart;
    std::vector<engine::WeakRef<engine::Transform>> wheelsY;
    engine::WeakRef<engine::Transform> wheelX;
    void Rotate(float speed) override;
};

// Cycles through the heads and spins the current one while the speed is positive.
class DrillRotator : public engine::Component {
  public:
    void SetDrillTypes(std::vector<DrillType*> heads);
    std::size_t DrillCount() const { return drillTypes_.size(); }

    // Counter to 0, first head current and shown, "Drill <name>" logged.
    void Init();
    void SwitchDrill();
    // Makes the head of that object name the current one; false (nothing changed) when none has it.
    bool ShowDrill(std::string_view name);
    void SetSpeed(float speed) { speed_ = speed; }
    void Stop() { speed_ = 0.0f; }
    void RotateCurrentDrill();
    void SetActive(bool active) { gameObject().SetActive(active); }

    DrillType* CurrentDrill() const { return currentDrill_.Get(); }
    std::int32_t Counter() const { return counter_; }
    float Speed() const { return speed_; }
    // Raised by SwitchDrill (the player's switch), not by ShowDrill (a look put on by code).
    engine::Sink<> Switched() { return switched_; }

  protected:
    void Update() override;

  private:
    std::vector<engine::WeakRef<DrillType>> drillTypes_;
    engine::WeakRef<DrillType> currentDrill_;
    std::int32_t counter_ = 0;
    float speed_ = 0.0f;
    engine::Signal<> switched_;
};

// ---- rig animation and behaviour ----------------------------------------------------------------------

struct DrillAnimatorControllerConfig {
    std::vector<engine::WeakRef<engine::ParticleSystem>> Earth;
    engine::WeakRef<engine::Animator> Container;
    engine::WeakRef<engine::Animator> Cart;
    engine::WeakRef<engine::Animator> Arc;
    engine::WeakRef<EarthCylinderAnimation> EarthCylinder;
    float ArcSpeedMultiplyer = 2.0f;
    float EarthSpeedMultiplyer = 2.0f;
};

class IDrillAnimatorController {
  public:
    virtual ~IDrillAnimatorController() = default;
    virtual void Init(const DrillAnimatorControllerConfig& config) = 0;
    virtual void Run() = 0;
    virtual void Stop() = 0;
    virtual void Reset() = 0;
    virtual void SetSpeed(float speed) = 0;
};

class DrillAnimatorController final : public IDrillAnimatorController {
  public:
    static constexpr std::string_view Animation_Run = "IsRuning";
    static constexpr std::string_view Animation_Speed = "Speed";

    // Keeps a pointer to the config, which the rig owns and outlives this controller.
    void Init(const DrillAnimatorControllerConfig& config) override { config_ = &config; }
    void Run() override;
    void Stop() override;
    void Reset() override { Stop(); }
    void SetSpeed(float speed) override;

  private:
    void SetRunning(bool running);
    const DrillAnimatorControllerConfig* config_ = nullptr;
};

class IDrillBehaviour {
  public:
    virtual ~IDrillBehaviour() = default;
    virtual void Init(DrillContainer& container) = 0;
    virtual void SetSpeed(float speed) = 0;
    virtual void Stop() = 0;
    virtual void Reset() = 0;
    virtual void Update() = 0;
};

class DrillBehaviour final : public IDrillBehaviour {
  public:
    void Init(DrillContainer& container) override;
    void SetSpeed(float speed) override;
    void Stop() override;
    void Reset() override;
    void Update() override {}

    bool IsRuning() const { return isRuning_; }
    float Speed() const { return speed_; }
    engine::Vector3 StartPosition() const { return startPosition_; }

  private:
    DrillContainer* container_ = nullptr;
    float speed_ = 0.0f;
    engine::Vector3 startPosition_{};
    bool isRuning_ = false;
};

// The rig component.
class DrillContainer : public engine::Component {
  public:
    DrillAnimatorControllerConfig drillAnimatorControllerConfig;

    void SetDrillRotator(DrillRotator* rotator) { drillRotator_ = rotator; }
    void SetMover(engine::Transform* mover) { mover_ = mover; }
    DrillRotator* Rotator() const { return drillRotator_.Get(); }
    // The object that moves (null once destroyed).
    engine::Transform* MoverTransform() const { return mover_.Get(); }

    // Creates the animation controller and the behaviour, then initializes behaviour, rotator and
    // animation controller, in that order.
    void Init();

    IDrillBehaviour* DrillBehaviour() const { return drillBehaviour_.get(); }
    IDrillAnimatorController* DrillAnimatorController() const { return drillAnimatorController_.get(); }

  protected:
    void Update() override;

  private:
    engine::WeakRef<DrillRotator> drillRotator_;
    engine::WeakRef<engine::Transform> mover_;
    std::unique_ptr<IDrillBehaviour> drillBehaviour_;
    std::unique_ptr<IDrillAnimatorController> drillAnimatorController_;
};

// ---- aggregate ----------------------------------------------------------------------------------------

class ICoreGameplay : public fw::app::ICoreGameplay {
  public:
    virtual void Reset() = 0;
    virtual bool IsInited() const = 0;
    virtual LevelHolder* GetLevelHolder() const = 0;
    virtual DrillContainer* GetDrillContainer() const = 0;
    virtual IMover* GetMover() const = 0;
    virtual const CoreGameplayConfigs& Configs() const = 0;
};

class CoreGameplay final : public ICoreGameplay {
  public:
    using Inject = engine::di::Ctor<const CoreGameplayConfigs&, LevelHolder*, DrillContainer*>;
    CoreGameplay(const CoreGameplayConfigs& configs, LevelHolder* levelHolder,
                 DrillContainer* drillContainer);

    void CreateInstances() override;
    void Init() override;
    void Reset() override;
    void Update() override;

    bool IsInited() const override { return isInited_; }
    LevelHolder* GetLevelHolder() const override { return levelHolder_.Get(); }
    DrillContainer* GetDrillContainer() const override { return drillContainer_.Get(); }
    IMover* GetMover() const override { return mover_.get(); }
    const CoreGameplayConfigs& Configs() const override { return *configs_; }

  private:
    const CoreGameplayConfigs* configs_;
    engine::WeakRef<LevelHolder> levelHolder_;
    engine::WeakRef<DrillContainer> drillContainer_;
    std::unique_ptr<IMover> mover_;
    bool isInited_ = false;
};

// The drill aggregate behind a core holder (fw::app::CoreManager) seen through its role; null when
// the holder is another kind or holds another aggregate.
ICoreGameplay* GamePlayOf(fw::states::ICoreManager* coreApi);

}  // namespace drill
