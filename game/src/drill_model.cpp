/*
 * Runs the drilling rig: its travel, the spinning heads, and the animators and particles that go
 * with them. CoreGameplay ties the parts together and needs CreateInstances before Init, after
 * which its Update advances the Mover. The Mover lowers the rig along Z and raises an event when
 * the set distance is used up. DrillBehaviour::SetSpeed passes one speed to both the rotator and
 * the animation controller. Scene objects are looked up again at each use and skipped when absent.
 */
#include <drill/drill_model.h>

#include <engine/core/game_object.h>
#include <engine/core/player.h>
#include <engine/log.h>
#include <engine/render/animator.h>
#include <engine/render/particle_system.h>

namespace drill {

using engine::Vector3;

// ---- Mover --------------------------------------------------------------------------------------------

void Mover::Init(const MoverConfig& config, engine::Transform& drillTransform) {
    config_ = config;
    drillTransform_ = drillTransform;
    // The clock is borrowed from the player that owns the transform, so it must outlive the
    // Mover's use of it.
    time_ = &drillTransform.GetPlayer().GetTime();
    speed_ = 0.0f;
    currDistance_ = 0.0f;
    maxDistance_ = config.Distance;
}

void Mover::Reset() {
    // Clears only the travel count and speed; DrillBehaviour::Reset puts the rig back in place.
    speed_ = 0.0f;
    currDistance_ = 0.0f;
}

void Mover::Update() {
    if (speed_ == 0.0f || time_ == nullptr) {
        return;
    }
    // With a frame of 0.02 s, speed 5 and SpeedCoeff 2 the step is 0.2, taken off Z below.
    const float step = time_->DeltaTime() * speed_ * config_.SpeedCoeff;
    if (engine::Transform* drill = drillTransform_.Get()) {
        Vector3 p = drill->Position();
        p.z -= step;
        drill->SetPosition(p);
    }
    currDistance_ += step;
    // The travel is not clamped, so the rig may pass the limit by part of a step: with Distance
    // 10, a step of 0.2 from 9.9 ends at 10.1. Speed is zeroed before the event, so later updates
    // return early instead of raising it again, and a handler sees a stopped mover.
    if (currDistance_ > maxDistance_) {
        speed_ = 0.0f;
        endDistanceAction_.Raise();
    }
}

// ---- drill heads --------------------------------------------------------------------------------------

float DrillType::Step(float speed) const {
    // Scaling by frame time keeps the turning rate independent of the frame rate; rotateCoeff
    // tunes each head.
    return speed * rotateCoeff * FrameDeltaTime(*this);
}

void StandartDrill::Rotate(float speed) {
    if (engine::Transform* part = rotationPart.Get()) {
        part->Rotate(Vector3::Forward(), Step(speed), engine::Space::Self);
    }
}

void MachineDrill::Rotate(float speed) {
    // Computed once so that the parts of this head turn by the same amount.
    const float step = Step(speed);
    for (auto& ref : rotationPart) {
        if (engine::Transform* part = ref.Get()) {
            part->Rotate(Vector3::Right(), step, engine::Space::Self);
        }
    }
}

void CustomDrill::Rotate(float speed) {
    const float step = Step(speed);
    if (engine::Transform* part = rotationPart.Get()) {
        part->Rotate(Vector3::Forward(), step, engine::Space::Self);
    }
    for (auto& ref : wheelsY) {
        if (engine::Transform* wheel = ref.Get()) {
            // These wheels turn by raising the local Y angle and rebuilding the rotation from the
            // three angles, while the other parts use Rotate.
            Vector3 e = wheel->LocalEulerAngles();
            e.y += step;
            wheel->SetLocalRotation(engine::Quaternion::Euler(e));
        }
    }
    if (engine::Transform* wheel = wheelX.Get()) {
        wheel->Rotate(Vector3::Right(), step, engine::Space::Self);
    }
}

// ---- DrillRotator -------------------------------------------------------------------------------------

void DrillRotator::SetDrillTypes(std::vector<DrillType*> heads) {
    // Replaces the list but leaves the current head and the counter alone, so Init has to follow
    // to select from the new list.
    drillTypes_.clear();
    for (DrillType* head : heads) {
        drillTypes_.emplace_back(head);
    }
}

void DrillRotator::Init() {
    counter_ = 0;
    // Only the first slot is tested, since that is the head Init mounts; without it there is no
    // current head and RotateCurrentDrill does nothing.
    if (drillTypes_.empty() || drillTypes_.front().Get() == nullptr) {
        currentDrill_.Reset();
        engine::log::Error("DrillRotator '" + gameObject().Name() + "': no drill head mounted");
        return;
    }
    DrillType* first = drillTypes_.front().Get();
    currentDrill_ = first;
    first->SetActiveDrill(true);
    engine::log::Info("Drill " + first->gameObject().Name());
}

// Selects the first head whose object has this name. An unknown name returns false and changes
// nothing, and unlike SwitchDrill a match does not raise the switched event.
bool DrillRotator::ShowDrill(std::string_view name) {
    for (std::size_t i = 0; i < drillTypes_.size(); ++i) {
        DrillType* head = drillTypes_[i].Get();
        if (head == nullptr || head->gameObject().Name() != name) {
            continue;
        }
        // The old head is hidden only if it is a different one, so asking for the mounted head
        // does not switch it off and on.
        if (DrillType* current = currentDrill_.Get(); current != nullptr && current != head) {
            current->SetActiveDrill(false);
        }
        // Keeps the counter on the chosen head, so the next SwitchDrill goes on from here.
        counter_ = static_cast<std::int32_t>(i);
        currentDrill_ = head;
        head->SetActiveDrill(true);
        return true;
    }
    return false;
}

void DrillRotator::SwitchDrill() {
    if (drillTypes_.empty()) {
        engine::log::Error("DrillRotator '" + gameObject().Name() + "': no drill head to switch to");
        return;
    }
    if (DrillType* current = currentDrill_.Get()) {
        current->SetActiveDrill(false);
    }
    ++counter_;
    // The counter keeps growing and the remainder wraps it: with three heads, going from 2 to 3
    // picks index 0. If that head no longer exists, the current head becomes null.
    currentDrill_ = drillTypes_[static_cast<std::size_t>(counter_) % drillTypes_.size()].Get();
    if (DrillType* next = currentDrill_.Get()) {
        next->SetActiveDrill(true);
    }
    // Raised last, so listeners find the new head already current and active.
    switched_.Raise();
}

void DrillRotator::RotateCurrentDrill() {
    if (DrillType* current = currentDrill_.Get()) {
        current->Rotate(speed_);
    }
}

void DrillRotator::Update() {
    // Zero and negative speeds do not turn the head.
    if (speed_ > 0.0f) {
        RotateCurrentDrill();
    }
}

// ---- DrillAnimatorController --------------------------------------------------------------------------

void DrillAnimatorController::SetRunning(bool running) {
    // With no config there are no animators to drive, so Run, Stop and SetSpeed all do nothing.
    if (config_ == nullptr) {
        return;
    }
    for (const auto* animator : {&config_->Cart, &config_->Container, &config_->Arc}) {
        if (engine::Animator* a = animator->Get()) {
            a->SetBool(Animation_Run, running);
        }
    }
}

void DrillAnimatorController::Run() {
    SetRunning(true);
    if (config_ == nullptr) {
        return;
    }
    for (const auto& earth : config_->Earth) {
        if (engine::ParticleSystem* ps = earth.Get()) {
            ps->Play();
        }
    }
}

void DrillAnimatorController::Stop() {
    SetRunning(false);
    // Zeroing the speed also halts the earth cylinder, which SetRunning does not touch.
    SetSpeed(0.0f);
    if (config_ == nullptr) {
        return;
    }
    for (const auto& earth : config_->Earth) {
        if (engine::ParticleSystem* ps = earth.Get()) {
            ps->Stop();
        }
    }
}

void DrillAnimatorController::SetSpeed(float speed) {
    if (config_ == nullptr) {
        return;
    }
    // The arc and the cylinder have separate multipliers: at speed 2, an arc multiplier of 1.5
    // sends 3 to the arc's animator.
    if (engine::Animator* arc = config_->Arc.Get()) {
        arc->SetFloat(Animation_Speed, config_->ArcSpeedMultiplyer * speed);
    }
    if (EarthCylinderAnimation* cylinder = config_->EarthCylinder.Get()) {
        cylinder->SetSpeed(config_->EarthSpeedMultiplyer * speed);
    }
}

// ---- DrillBehaviour -----------------------------------------------------------------------------------

void DrillBehaviour::Init(DrillContainer& container) {
    container_ = &container;
    if (engine::Transform* mover = container.MoverTransform()) {
        // Remembered once here as the place Reset returns to, so the rig must stand at its start
        // when Init runs.
        startPosition_ = mover->Position();
    }
}

void DrillBehaviour::SetSpeed(float speed) {
    speed_ = speed;
    if (container_ == nullptr) {
        return;
    }
    if (DrillRotator* rotator = container_->Rotator()) {
        rotator->SetSpeed(speed);
    }
    IDrillAnimatorController* animation = container_->DrillAnimatorController();
    if (animation != nullptr) {
        animation->SetSpeed(speed);
    }
    // Run is called only on the change from stopped to running; later calls just adjust the speed.
    if (!isRuning_) {
        isRuning_ = true;
        if (animation != nullptr) {
            animation->Run();
        }
    }
    // Zero counts as a stop. Called on a resting rig, it passes through Run and Stop in the same
    // call and ends not running.
    if (speed == 0.0f) {
        Stop();
    }
}

void DrillBehaviour::Stop() {
    isRuning_ = false;
    if (container_ == nullptr) {
        return;
    }
    if (DrillRotator* rotator = container_->Rotator()) {
        rotator->SetSpeed(0.0f);
    }
    if (IDrillAnimatorController* animation = container_->DrillAnimatorController()) {
        animation->Stop();
    }
}

void DrillBehaviour::Reset() {
    // With the flag cleared, the next SetSpeed calls Run again.
    isRuning_ = false;
    if (container_ == nullptr) {
        return;
    }
    if (engine::Transform* mover = container_->MoverTransform()) {
        mover->SetPosition(startPosition_);
    }
    if (IDrillAnimatorController* animation = container_->DrillAnimatorController()) {
        animation->Reset();
    }
}

// ---- DrillContainer -----------------------------------------------------------------------------------

void DrillContainer::Init() {
    // Calling Init again would replace both objects, so pointers obtained from this container
    // earlier would dangle.
    drillAnimatorController_ = std::make_unique<drill::DrillAnimatorController>();
    drillBehaviour_ = std::make_unique<drill::DrillBehaviour>();
    drillBehaviour_->Init(*this);
    if (DrillRotator* rotator = drillRotator_.Get()) {
        rotator->Init();
    } else {
        engine::log::Error("DrillContainer '" + gameObject().Name() + "': no drill rotator assigned");
    }
    drillAnimatorController_->Init(drillAnimatorControllerConfig);
}

void DrillContainer::Update() {
    // The behaviour does not exist until Init, yet the engine may update this component earlier.
    if (drillBehaviour_ != nullptr) {
        drillBehaviour_->Update();
    }
}

// ---- CoreGameplay -----------------------------------------------------------------------

CoreGameplay::CoreGameplay(const CoreGameplayConfigs& configs, LevelHolder* levelHolder,
                           DrillContainer* drillContainer)
    : configs_(&configs), levelHolder_(levelHolder), drillContainer_(drillContainer) {}

void CoreGameplay::CreateInstances() {
    mover_ = std::make_unique<Mover>();
}

void CoreGameplay::Init() {
    // A second call is harmless. After a failed one the flag is still false, so Init can be tried
    // again once the missing piece is there.
    if (isInited_) {
        return;
    }
    DrillContainer* rig = drillContainer_.Get();
    LevelHolder* holder = levelHolder_.Get();
    engine::Transform* moverTransform = rig != nullptr ? rig->MoverTransform() : nullptr;
    if (mover_ == nullptr || rig == nullptr || holder == nullptr || moverTransform == nullptr) {
        // A scene built without these cannot run; say which piece is missing and stay uninitialized.
        engine::log::Error(std::string("CoreGameplay cannot start: ") +
                           (mover_ == nullptr   ? "CreateInstances was not called"
                            : rig == nullptr    ? "no DrillContainer in the scene"
                            : holder == nullptr ? "no LevelHolder in the scene"
                                                : "the DrillContainer has no mover object"));
        return;
    }
    mover_->Init(configs_->MoverConfig, *moverTransform);
    rig->Init();
    holder->Init(configs_->LevelHolderConfig);
    isInited_ = true;
}

void CoreGameplay::Reset() {
    // Each part is reset if it exists, so this also works before Init. The rig's position and the
    // Mover's count go back together; otherwise the next run would end at the wrong depth.
    if (LevelHolder* holder = levelHolder_.Get()) {
        holder->Reset();
    }
    if (DrillContainer* rig = drillContainer_.Get(); rig != nullptr && rig->DrillBehaviour() != nullptr) {
        rig->DrillBehaviour()->Reset();
    }
    if (mover_ != nullptr) {
        mover_->Reset();
    }
}

void CoreGameplay::Update() {
    if (isInited_ && mover_ != nullptr) {
        mover_->Update();
    }
}

ICoreGameplay* GamePlayOf(fw::states::ICoreManager* coreApi) {
    // A null or differently typed manager yields null, as does a GamePlay object that is not an
    // ICoreGameplay, so callers must test the result.
    auto* holder = dynamic_cast<fw::app::CoreManager*>(coreApi);
    return holder != nullptr ? dynamic_cast<ICoreGameplay*>(holder->GamePlay) : nullptr;
}

}  // namespace drill
