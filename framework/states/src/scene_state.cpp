/*
 * Keeps a state's flags and timers: the setters report whether a value changed, and ExecuteFrame
 * turns frame time into throttled Execute calls until the life time runs out.
 */
#include <fw/states/scene_state.h>
#include <fw/states/type_name.h>

#include <engine/core/player.h>

namespace fw::states {

bool SceneStateBase::SetPaused(bool value) {
    if (isPaused_ == value) {
        return false;
    }
    isPaused_ = value;
    return true;
}

bool SceneStateBase::SetActivate(bool value) {
    if (isActivated_ == value) {
        return false;
    }
    isActivated_ = value;
    gameObject().SetActive(value);
    if (!value) {
        isFinished_ = false;
    }
    return true;
}

void SceneStateBase::ExecuteFrame() {
    if (isPaused_) {
        return;
    }
    const float delta = GetPlayer().GetTime().DeltaTime();
    const float lifeTime = LifeTime();
    if (lifeTime > 0.0f) {
        executeTime_ += delta;
        // The frame that passes the life time only sets the mark; Execute is skipped in it.
        if (executeTime_ > lifeTime) {
            isFinished_ = true;
            return;
        }
    }
    triggerTime_ += delta;
    if (triggerTime_ < UpdateTrigger()) {
        return;
    }
    // The overshoot is dropped, not carried over: with a trigger of 0.5 and frames of 0.3, Execute
    // runs at 0.6, then at 1.2.
    triggerTime_ = 0.0f;
    Execute();
}

namespace detail {
void ThrowInvalidParams(const std::type_info& state, const ISceneStateParams& given,
                        const std::type_info& expected) {
    throw InvalidCastError(SimpleTypeName(state) + ": the parameter record " + FullTypeName(typeid(given)) +
                           " is not a " + FullTypeName(expected));
}
}  // namespace detail

}  // namespace fw::states
