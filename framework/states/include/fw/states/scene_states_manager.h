#pragma once
// SceneStatesManager: the state machine of a scene. It takes its states once, at Initialize, from its
// own object and every descendant (inactive ones included, depth first, parent before children),
// activates them by type, and drives the active ones in its Update (the per-frame step):
//   for each state in order: a finished state is switched off (SetActivate(false)); a paused or
//   inactive one is skipped; the first executing state of the frame always runs; later ones run
//   unless they ask to be suspended in the background.
// Several states may be active at once. Activation is immediate (and may nest: a state's entry work
// may activate the next state); deactivation waits for the next step.
//
// GameStatesManager is the game scene's machine: when its object wakes it initializes and activates
// its initial state; every frame it runs the step and then one step of the gameplay core. The scene's
// container injects its core manager before it wakes.
//
// Ownership: the machine refers to its states, which are components owned by their objects; a state
// destroyed on its own is skipped from then on. The core manager is the scene container's.

#include <fw/states/core_manager.h>
#include <fw/states/scene_state.h>
#include <fw/states/type_name.h>

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/di/scene_context.h>
#include <engine/log.h>

#include <functional>
#include <memory>
#include <vector>

namespace fw::states {

class SceneStatesManager : public engine::Component {
  public:
    // Re-reads the states under the machine's object.
    void Initialize();

    // Sets up and activates the first state that is a T, which becomes CurrentState, and returns it.
    // Logs "State is absent: <T>" and returns null when there is none. Other states are left alone.
    template <class T>
    T* ActivateState(std::shared_ptr<ISceneStateParams> params);
    template <class T>
    T* ActivateState() {
        return ActivateState<T>(std::make_shared<DefaultSceneStateParams>());
    }
    // The first state that is a T; logs like ActivateState and returns null when there is none.
    template <class T>
    T* GetState() const;
    // Marks the first activated T finished; it is switched off on the next step.
    template <class T>
    void DeactivateState();
    // Marks every T finished.
    template <class T>
    void StopAll();
    // Marks every state finished.
    void StopAllStates();

    // The state most recently activated (null before the first activation and once it is destroyed).
    ISceneState* CurrentState() const { return Live(current_); }
    std::size_t StateCount() const { return states_.size(); }
    // The state at `index` in hierarchy order, or null when it was destroyed.
    ISceneState* StateAt(std::size_t index) const;

    // The per-frame step (Update calls it).
    void Step();

  protected:
    void Update() override { Step(); }
    void OnDestroy() override { StopAllStates(); }

  private:
    struct Entry {
        ISceneState* state = nullptr;
        engine::WeakRef<engine::Component> component;
    };
    static void LogAbsent(const std::type_info& type);
    ISceneState* Live(const Entry& entry) const { return entry.component ? entry.state : nullptr; }

    Entry current_;
    std::vector<Entry> states_;
};

class GameStatesManager : public SceneStatesManager, public engine::di::Injectable<GameStatesManager> {
  public:
    // The state activated (with a DefaultSceneStateParams) when the machine wakes.
    template <class TState>
    void SetInitialState() {
        initialState_ = [](SceneStatesManager& machine) {
            machine.ActivateState<TState>(std::make_shared<DefaultSceneStateParams>());
        };
    }

    ICoreManager* CoreManager() const { return coreManager_; }
    void SetCoreManager(ICoreManager* coreManager) { coreManager_ = coreManager; }

  protected:
    void Awake() override;
    void Update() override;

  private:
    ICoreManager* coreManager_ = nullptr;
    std::function<void(SceneStatesManager&)> initialState_;

  public:
    // The core manager is injected by the scene's container.
    using InjectFields = engine::di::Fields<engine::di::Optional(&GameStatesManager::coreManager_)>;
};

// ---- templates ---------------------------------------------------------------------------------

template <class T>
T* SceneStatesManager::ActivateState(std::shared_ptr<ISceneStateParams> params) {
    for (const Entry& entry : states_) {
        if (auto* state = dynamic_cast<T*>(Live(entry))) {
            current_ = entry;
            state->Setup(std::move(params));
            state->SetActivate(true);
            return state;
        }
    }
    LogAbsent(typeid(T));
    return nullptr;
}

template <class T>
T* SceneStatesManager::GetState() const {
    for (const Entry& entry : states_) {
        if (auto* state = dynamic_cast<T*>(Live(entry))) {
            return state;
        }
    }
    LogAbsent(typeid(T));
    return nullptr;
}

template <class T>
void SceneStatesManager::DeactivateState() {
    for (const Entry& entry : states_) {
        if (auto* state = dynamic_cast<T*>(Live(entry)); state != nullptr && state->IsActivated()) {
            state->SetFinished(true);
            return;
        }
    }
}

template <class T>
void SceneStatesManager::StopAll() {
    for (const Entry& entry : states_) {
        if (auto* state = dynamic_cast<T*>(Live(entry))) {
            state->SetFinished(true);
        }
    }
}

}  // namespace fw::states
