/*
 * Caches a scene's states and steps them each frame. Stopping only marks a state finished; a later
 * Step switches it off.
 */
#include <fw/states/scene_states_manager.h>

namespace fw::states {

void SceneStatesManager::Initialize() {
    states_.clear();
    for (ISceneState* state : gameObject().GetComponentsInChildren<ISceneState>(true)) {
        // The weak reference notices a component's destruction, which the interface pointer alone
        // cannot, so Live returns null for it.
        states_.push_back(
            Entry{state, engine::WeakRef<engine::Component>(dynamic_cast<engine::Component*>(state))});
    }
}

ISceneState* SceneStatesManager::StateAt(std::size_t index) const {
    return index < states_.size() ? Live(states_[index]) : nullptr;
}

void SceneStatesManager::StopAllStates() {
    for (const Entry& entry : states_) {
        if (ISceneState* state = Live(entry)) {
            state->SetFinished(true);
        }
    }
}

void SceneStatesManager::Step() {
    bool up = true;
    // By index: a state's work may re-run Initialize, which replaces the list.
    for (std::size_t i = 0; i < states_.size(); ++i) {
        ISceneState* state = Live(states_[i]);
        if (state == nullptr) {
            continue;
        }
        if (state->IsFinished()) {
            state->SetActivate(false);
        } else if (state->IsPaused() || !state->IsActivated()) {
            continue;
        } else if (up) {
            state->ExecuteFrame();
            // Only an executed state uses up the front place; finished, paused or inactive ones
            // ahead of it do not.
            up = false;
        } else if (!state->SuspendInBack()) {
            state->ExecuteFrame();
        }
    }
}

void SceneStatesManager::LogAbsent(const std::type_info& type) {
    engine::log::Info("State is absent: " + SimpleTypeName(type));
}

void GameStatesManager::Awake() {
    Initialize();
    // The list must be filled first, because ActivateState searches it.
    if (initialState_) {
        initialState_(*this);
    }
}

void GameStatesManager::Update() {
    // States run before the core, so the core sees their changes in the same frame.
    Step();
    if (coreManager_ != nullptr) {
        coreManager_->Update();
    }
}

}  // namespace fw::states
