#pragma once
// Scene states: components placed under one SceneStatesManager, activated and deactivated by type.
//
// A state's own object is shown while the state is activated and hidden otherwise. Deactivation is
// deferred: a state asks for it by setting IsFinished, and the machine switches it off on its next
// frame step. ExecuteFrame is the machine's per-frame entry; it applies the life time and the
// throttling and then calls the state's own Execute.
//
// Injection: SceneStateBase declares its injected fields (CoreApi, WindowManager, StateManager); a
// concrete state that the scene's container should inject also derives from
// engine::di::Injectable<Self>, so the injection code is generated where the windows manager is a
// complete type (the state machine sits below the window systems and only names it).
//
// Ownership: a state is a component owned by its GameObject; the machine only refers to it. The
// injected collaborators belong to the scene's container and outlive the state.

#include <fw/states/core_manager.h>

#include <engine/core/component.h>
#include <engine/di/container.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace fw::ui {
class WindowsManager;
}

namespace fw::states {

class SceneStatesManager;

// The role of a parameter record handed to a state when it is activated.
class ISceneStateParams {
  public:
    virtual ~ISceneStateParams() = default;
};

// The record of states that take no parameters.
class DefaultSceneStateParams : public ISceneStateParams {};

// A parameter record of another class than the state expects.
class InvalidCastError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// What the machine works with.
class ISceneState {
  public:
    virtual ~ISceneState() = default;

    virtual bool IsFinished() const = 0;
    virtual void SetFinished(bool value) = 0;
    virtual bool IsActivated() const = 0;
    virtual bool IsPaused() const = 0;
    // An active state that is not the first executing one of the frame is skipped when true.
    virtual bool SuspendInBack() const = 0;
    virtual engine::GameObject& SceneObject() const = 0;

    virtual void Setup(std::shared_ptr<ISceneStateParams> params) = 0;
    // Each returns false (and changes nothing) when the value is already the current one.
    virtual bool SetPaused(bool value) = 0;
    virtual bool SetActivate(bool value) = 0;
    // The per-frame entry used by the machine.
    virtual void ExecuteFrame() = 0;
};

// The part of every state that does not depend on its parameter record.
class SceneStateBase : public engine::Component, public ISceneState {
  public:
    bool IsFinished() const override { return isFinished_; }
    void SetFinished(bool value) override { isFinished_ = value; }
    bool IsActivated() const override { return isActivated_; }
    bool IsPaused() const override { return isPaused_; }
    bool SuspendInBack() const override { return suspendInBack_; }
    // Set where the state is built (the designer's choice), not while it runs.
    void SetSuspendInBack(bool value) { suspendInBack_ = value; }
    engine::GameObject& SceneObject() const override { return gameObject(); }

    bool SetPaused(bool value) override;
    // Stores the value, shows or hides the state's object to match, and clears IsFinished when the
    // state is switched off. Overrides call this first and do their entry or exit work only when it
    // returns true.
    bool SetActivate(bool value) override;
    void ExecuteFrame() final;

    // Seconds after which an active state finishes itself; 0: no limit.
    virtual float LifeTime() const { return 0.0f; }
    // Seconds between two runs of Execute; 0: every frame.
    virtual float UpdateTrigger() const { return 0.0f; }

    float ExecuteTime() const { return executeTime_; }
    float TriggerTime() const { return triggerTime_; }

    // Injected by the scene's container (each may stay null).
    ICoreManager* CoreApi = nullptr;
    fw::ui::WindowsManager* WindowManager = nullptr;
    SceneStatesManager* StateManager = nullptr;

    using InjectFields = engine::di::Fields<engine::di::Optional(&SceneStateBase::CoreApi),
                                            engine::di::Optional(&SceneStateBase::WindowManager),
                                            engine::di::Optional(&SceneStateBase::StateManager)>;

  protected:
    SceneStateBase() = default;

    // The state's per-frame work.
    virtual void Execute() {}

  private:
    bool isFinished_ = false;
    bool isActivated_ = false;
    bool isPaused_ = false;
    bool suspendInBack_ = false;
    float executeTime_ = 0.0f;
    float triggerTime_ = 0.0f;
};

namespace detail {
[[noreturn]] void ThrowInvalidParams(const std::type_info& state, const ISceneStateParams& given,
                                     const std::type_info& expected);
}

// Base of every state; ParamType is the record class the state is set up with.
template <class ParamType>
class SceneState : public SceneStateBase {
    static_assert(std::is_base_of_v<ISceneStateParams, ParamType>, "ParamType must be an ISceneStateParams");

  public:
    // Keeps the record as a ParamType; a null record stays null; a record of another class throws
    // InvalidCastError.
    void Setup(std::shared_ptr<ISceneStateParams> params) override {
        if (!params) {
            Params = nullptr;
            return;
        }
        auto typed = std::dynamic_pointer_cast<ParamType>(params);
        if (!typed) {
            detail::ThrowInvalidParams(typeid(*this), *params, typeid(ParamType));
        }
        Params = std::move(typed);
    }

    // The record given to the last Setup.
    std::shared_ptr<ParamType> Params;

  protected:
    SceneState() = default;
};

}  // namespace fw::states
