/*
 * Holds an animation state machine in two halves: a controller with named parameters, states and
 * transitions, and an Animator that plays it. The Animator keeps only its own parameter values,
 * current state index and elapsed time, the first two by position in the controller's lists, so
 * those positions must stay stable. Setters go through Find and Store, getters through Find and
 * ValueAt. Each frame Update hands the delta to Advance, which moves the time, tests the
 * transitions and takes at most one through Enter.
 */
#include <engine/core/game_object.h>
#include <engine/core/player.h>
#include <engine/log.h>
#include <engine/render/animator.h>

#include <algorithm>
#include <cmath>

namespace engine {

// A known name is overwritten in place, keeping its index, because animators store their values by
// that index. Values they already hold are not reset to the new default.
AnimatorController& AnimatorController::AddParameter(std::string parameter, AnimatorParameterType type,
                                                     float defaultValue) {
    auto it = std::find_if(parameters_.begin(), parameters_.end(),
                           [&](const AnimatorParameter& p) { return p.name == parameter; });
    if (it != parameters_.end()) {
        *it = {std::move(parameter), type, defaultValue};
    } else {
        parameters_.push_back({std::move(parameter), type, defaultValue});
    }
    return *this;
}

// Replacing in place keeps the index a playing Animator has as its current state. A new state may
// move the list in memory, so pointers from FindState or DefaultState last only until then.
AnimatorController& AnimatorController::AddState(std::string state, std::shared_ptr<AnimationClip> clip,
                                                 float stateSpeed) {
    auto it =
        std::find_if(states_.begin(), states_.end(), [&](const AnimatorState& s) { return s.name == state; });
    if (it != states_.end()) {
        *it = {std::move(state), std::move(clip), stateSpeed};
    } else {
        states_.push_back({std::move(state), std::move(clip), stateSpeed});
    }
    return *this;
}

// Order of adding is priority, since Advance takes the first transition that passes. State names
// are looked up only there, so a transition may be added before its states.
AnimatorController& AnimatorController::AddTransition(AnimatorTransition transition) {
    transitions_.push_back(std::move(transition));
    return *this;
}

// The state must have been added already; an unknown name is logged and leaves the default as it
// was.
void AnimatorController::SetDefaultState(std::string_view state) {
    for (std::size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].name == state) {
            defaultState_ = i;
            return;
        }
    }
    log::Error("AnimatorController '" + name + "': no state '" + std::string(state) +
               "' to make the default");
}

const AnimatorState* AnimatorController::FindState(std::string_view state) const {
    auto it =
        std::find_if(states_.begin(), states_.end(), [&](const AnimatorState& s) { return s.name == state; });
    return it != states_.end() ? &*it : nullptr;
}

const AnimatorState* AnimatorController::DefaultState() const {
    return defaultState_ < states_.size() ? &states_[defaultState_] : nullptr;
}

std::vector<std::shared_ptr<AnimationClip>> AnimatorController::AnimationClips() const {
    std::vector<std::shared_ptr<AnimationClip>> clips;
    for (const AnimatorState& s : states_) {
        // States may share a clip or have none: clips A, B, null, A give A, B.
        if (s.clip && std::find(clips.begin(), clips.end(), s.clip) == clips.end()) {
            clips.push_back(s.clip);
        }
    }
    return clips;
}

// Starts over even when given the same controller: values return to their defaults and the default
// state begins at time 0. Old values can't be kept, as their indices belong to the old parameter
// list.
void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
    controller_ = std::move(controller);
    values_.clear();
    current_ = kNone;
    stateTime_ = 0.0f;
    if (!controller_) {
        return;
    }
    for (const AnimatorParameter& p : controller_->Parameters()) {
        values_.push_back(p.defaultValue);
    }
    const AnimatorState* first = controller_->DefaultState();
    if (first != nullptr) {
        // Subtracting the start of the list turns the pointer into an index: the third state gives
        // 2.
        Enter(static_cast<std::size_t>(first - controller_->States().data()), 0.0f);
    }
}

// A null action makes a silent lookup; otherwise it is the verb of the error message ("set",
// "reset", "read").
std::size_t Animator::Find(std::string_view parameter, const char* action) const {
    if (controller_) {
        const auto& params = controller_->Parameters();
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (params[i].name == parameter) {
                return i;
            }
        }
    }
    if (action != nullptr) {
        log::Error(std::string("Animator on '") + gameObject().Name() + "': cannot " + action +
                   " parameter '" + std::string(parameter) + "': " +
                   (controller_ ? "the controller '" + controller_->name + "' has no such parameter"
                                : std::string("no controller is assigned")));
    }
    return kNone;
}

float Animator::ValueAt(std::size_t index) const {
    if (index == kNone) {
        return 0.0f;
    }
    // Parameters added to the controller after SetController have no stored value yet and read as
    // their default.
    return index < values_.size() ? values_[index] : controller_->Parameters()[index].defaultValue;
}

void Animator::Store(std::size_t index, float value) {
    if (index == kNone) {
        return;
    }
    const auto& params = controller_->Parameters();
    // Fills the gap with defaults so positions stay aligned: with 2 values held and index 4,
    // entries 2 to 4 are appended before 4 is overwritten.
    while (values_.size() <= index) {
        values_.push_back(params[values_.size()].defaultValue);
    }
    // The declared type decides what is kept, whichever setter was called: 2.9 becomes 2 in an
    // Int, and 0.5 becomes 1 in a Bool or Trigger.
    switch (params[index].type) {
        case AnimatorParameterType::Int:
            value = std::trunc(value);
            break;
        case AnimatorParameterType::Bool:
        case AnimatorParameterType::Trigger:
            value = value != 0.0f ? 1.0f : 0.0f;
            break;
        case AnimatorParameterType::Float:
            break;
    }
    values_[index] = value;
}

void Animator::SetBool(std::string_view parameter, bool value) {
    Store(Find(parameter, "set"), value ? 1.0f : 0.0f);
}
void Animator::SetFloat(std::string_view parameter, float value) {
    Store(Find(parameter, "set"), value);
}
void Animator::SetInteger(std::string_view parameter, int value) {
    Store(Find(parameter, "set"), static_cast<float>(value));
}
// The trigger stays at 1 across frames until a transition with a condition on it is taken, or it
// is set back to 0.
void Animator::SetTrigger(std::string_view parameter) {
    Store(Find(parameter, "set"), 1.0f);
}
void Animator::ResetTrigger(std::string_view parameter) {
    Store(Find(parameter, "reset"), 0.0f);
}
bool Animator::GetBool(std::string_view parameter) const {
    return ValueAt(Find(parameter, "read")) != 0.0f;
}
float Animator::GetFloat(std::string_view parameter) const {
    return ValueAt(Find(parameter, "read"));
}
int Animator::GetInteger(std::string_view parameter) const {
    return static_cast<int>(ValueAt(Find(parameter, "read")));
}
bool Animator::HasParameter(std::string_view parameter) const {
    return Find(parameter, nullptr) != kNone;
}

// Converts clip lengths to seconds: 0.25 of a 2 s clip is 0.5. The state is assigned first because
// CurrentClip reads it. With no clip or a zero length, one second stands for the length.
void Animator::Enter(std::size_t state, float normalizedTime) {
    current_ = state;
    const AnimationClip* clip = CurrentClip();
    float length = clip != nullptr && clip->length > 0.0f ? clip->length : 1.0f;
    stateTime_ = normalizedTime * length;
}

// Jumps straight to the state without testing transitions or spending triggers. Playing the
// current state restarts it, and a NaN or infinite start time counts as 0.
void Animator::Play(std::string_view state, float normalizedTime) {
    const AnimatorState* target = controller_ ? controller_->FindState(state) : nullptr;
    if (target == nullptr) {
        log::Error("Animator on '" + gameObject().Name() + "': cannot play state '" + std::string(state) +
                   "': " +
                   (controller_ ? "the controller '" + controller_->name + "' has no such state"
                                : std::string("no controller is assigned")));
        return;
    }
    Enter(static_cast<std::size_t>(target - controller_->States().data()),
          std::isfinite(normalizedTime) ? normalizedTime : 0.0f);
}

const std::string& Animator::CurrentStateName() const {
    // A static string, so that a reference can be returned when there is no current state.
    static const std::string none;
    return controller_ && current_ < controller_->States().size() ? controller_->States()[current_].name
                                                                  : none;
}

const AnimationClip* Animator::CurrentClip() const {
    return controller_ && current_ < controller_->States().size() ? controller_->States()[current_].clip.get()
                                                                  : nullptr;
}

// Not wrapped at 1: 5 s into a 2 s clip gives 2.5, so exit times above 1 can be reached.
float Animator::NormalizedTime() const {
    const AnimationClip* clip = CurrentClip();
    float length = clip != nullptr && clip->length > 0.0f ? clip->length : 1.0f;
    return stateTime_ / length;
}

bool Animator::Holds(const AnimatorCondition& c) const {
    std::size_t index = Find(c.parameter, nullptr);
    // An unknown parameter fails the condition, even IfNot. The lookup is silent because this runs
    // every frame.
    if (index == kNone) {
        return false;
    }
    float v = ValueAt(index);
    switch (c.mode) {
        case AnimatorConditionMode::If:
            return v != 0.0f;
        case AnimatorConditionMode::IfNot:
            return v == 0.0f;
        case AnimatorConditionMode::Greater:
            return v > c.threshold;
        case AnimatorConditionMode::Less:
            return v < c.threshold;
        case AnimatorConditionMode::Equals:
            return v == c.threshold;
        case AnimatorConditionMode::NotEqual:
            return v != c.threshold;
    }
    return false;
}

// Time moves first, then the first passing transition is taken and the call ends, so a chain A to
// B to C needs two calls. A non-finite delta is dropped, since it would stay in the state time for
// good.
void Animator::Advance(float deltaTime) {
    if (!controller_ || current_ >= controller_->States().size() || !std::isfinite(deltaTime)) {
        return;
    }
    // Both speeds multiply: a delta of 0.1 with speeds 2 and 3 adds 0.6 s.
    stateTime_ += deltaTime * speed * controller_->States()[current_].speed;
    const std::string& here = controller_->States()[current_].name;
    for (const AnimatorTransition& t : controller_->Transitions()) {
        // An empty source matches the current state whatever it is. A transition that names the
        // same state as source and target passes here and restarts it.
        if ((!t.from.empty() && t.from != here) || (t.to == here && t.from.empty())) {
            continue;  // an any-state transition does not re-enter the state it leads to
        }
        // On a 2 s clip an exit time of 0.9 opens at 1.8 s and stays open while time runs on.
        if (t.hasExitTime && NormalizedTime() < t.exitTime) {
            continue;
        }
        // An empty condition list passes, leaving the exit time, if there is one, as the only
        // gate.
        if (!std::all_of(t.conditions.begin(), t.conditions.end(),
                         [this](const auto& c) { return Holds(c); })) {
            continue;
        }
        // Resolved before the triggers are cleared, so a transition to an unknown state spends
        // none and later ones still get their turn.
        const AnimatorState* target = controller_->FindState(t.to);
        if (target == nullptr) {
            continue;
        }
        // Only triggers named by the taken transition are spent; others stay set for a later one.
        for (const AnimatorCondition& c : t.conditions) {
            std::size_t index = Find(c.parameter, nullptr);
            if (index != kNone && controller_->Parameters()[index].type == AnimatorParameterType::Trigger) {
                Store(index, 0.0f);
            }
        }
        Enter(static_cast<std::size_t>(target - controller_->States().data()), 0.0f);
        return;
    }
}

void Animator::Update() {
    Advance(GetPlayer().GetTime().DeltaTime());
}

}  // namespace engine
