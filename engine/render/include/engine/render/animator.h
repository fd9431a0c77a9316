#pragma once
// Animation controllers as state: clips with lengths, named states, parameter-driven transitions, and the
// Animator component that plays them.

#include <engine/core/component.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A clip is known by name and length; the pose data behind it belongs to the renderer's assets.
struct AnimationClip {
    std::string name;
    float length = 1.0f;  // seconds
    bool loop = false;
};

enum class AnimatorParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    // The default value; bools and triggers use 0 and 1.
    float defaultValue = 0.0f;
};

enum class AnimatorConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0.0f;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;  // may be null (an empty state)
    float speed = 1.0f;
};

// From `from` (empty: any state) to `to` when every condition holds and, with an exit time, once the
// source state's normalized time reaches exitTime. Triggers named in the conditions are consumed.
struct AnimatorTransition {
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;
};

// The asset describing one state machine. Shared by every Animator that uses it (std::shared_ptr); an
// Animator keeps its own parameter values and current state. The first state added is the default.
class AnimatorController {
  public:
    explicit AnimatorController(std::string controllerName = {}) : name(std::move(controllerName)) {}

    std::string name;

    AnimatorController& AddParameter(std::string parameter, AnimatorParameterType type,
                                     float defaultValue = 0.0f);
    AnimatorController& AddState(std::string state, std::shared_ptr<AnimationClip> clip = nullptr,
                                 float speed = 1.0f);
    AnimatorController& AddTransition(AnimatorTransition transition);
    void SetDefaultState(std::string_view state);

    const std::vector<AnimatorParameter>& Parameters() const { return parameters_; }
    const std::vector<AnimatorState>& States() const { return states_; }
    const std::vector<AnimatorTransition>& Transitions() const { return transitions_; }
    const AnimatorState* FindState(std::string_view state) const;
    const AnimatorState* DefaultState() const;
    // The clips of all states, each once, in state order.
    std::vector<std::shared_ptr<AnimationClip>> AnimationClips() const;

  private:
    std::vector<AnimatorParameter> parameters_;
    std::vector<AnimatorState> states_;
    std::vector<AnimatorTransition> transitions_;
    std::size_t defaultState_ = 0;
};

// Plays an AnimatorController: holds the parameter values, the current state and its time. Advances by the
// frame's delta time × speed × the state's speed in Update (Advance(dt) does it by hand); one transition
// may fire per advance. Unknown parameters and states are reported with an error naming the object and the
// name, and ignored. Setting a parameter of another type converts (a float set on an int parameter is
// truncated) rather than failing. Without a controller every call is a logged no-op.
class Animator : public Component {
  public:
    Animator() = default;
    explicit Animator(std::shared_ptr<AnimatorController> controller) {
        SetController(std::move(controller));
    }

    float speed = 1.0f;

    const std::shared_ptr<AnimatorController>& Controller() const { return controller_; }
    // Resets parameters to their defaults and enters the default state.
    void SetController(std::shared_ptr<AnimatorController> controller);

    void SetBool(std::string_view parameter, bool value);
    void SetFloat(std::string_view parameter, float value);
    void SetInteger(std::string_view parameter, int value);
    void SetTrigger(std::string_view parameter);
    void ResetTrigger(std::string_view parameter);
    bool GetBool(std::string_view parameter) const;
    float GetFloat(std::string_view parameter) const;
    int GetInteger(std::string_view parameter) const;
    bool HasParameter(std::string_view parameter) const;
    // True while a trigger is set and not yet consumed.
    bool IsTriggerSet(std::string_view parameter) const { return GetBool(parameter); }

    // Jumps to the state at `normalizedTime` (0 = start of its clip).
    void Play(std::string_view state, float normalizedTime = 0.0f);
    // Name of the current state, empty without a controller.
    const std::string& CurrentStateName() const;
    bool IsInState(std::string_view state) const { return CurrentStateName() == state; }
    // Time in the current state over its clip length (keeps growing past 1; an empty state counts 1 s).
    float NormalizedTime() const;
    const AnimationClip* CurrentClip() const;

    void Advance(float deltaTime);

  protected:
    void Update() override;

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Index of the parameter in the controller, or kNone (logged with `action` when given).
    std::size_t Find(std::string_view parameter, const char* action) const;
    float ValueAt(std::size_t index) const;
    void Store(std::size_t index, float value);
    void Enter(std::size_t state, float normalizedTime);
    bool Holds(const AnimatorCondition& condition) const;

    std::shared_ptr<AnimatorController> controller_;
    // Parameter values by controller index; parameters added to the controller later read their default.
    std::vector<float> values_;
    std::size_t current_ = kNone;  // index into the controller's states
    float stateTime_ = 0.0f;
};

}  // namespace engine
