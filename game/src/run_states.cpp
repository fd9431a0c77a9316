/*
 * Drives a run through its states: setup, start, run and finish, then back to start. Each state
 * does its work inside SetActivate, and a step hands over by deactivating the old state before
 * activating the next, so one activation can carry straight through several states. The states
 * reach the drill model through CoreApi and the windows through WindowManager, and they share the
 * machine's signals and its two flags for a composition that shows its own end windows. RunState
 * is the one that polls each Execute; the others act on entry and on callbacks.
 */
#include <drill/drill_model.h>
#include <drill/run_states.h>
#include <drill/run_windows.h>

#include <fw/ui/windows_manager.h>

#include <engine/log.h>
#include <engine/ui/selectable.h>

#include <algorithm>
#include <memory>

namespace drill {

using fw::states::DefaultSceneStateParams;

namespace {

// Each state needs the drill aggregate behind the injected core holder; a scene composed without it is
// a wiring mistake worth naming.
ICoreGameplay* GamePlay(fw::states::ICoreManager* coreApi, const char* state) {
    ICoreGameplay* gamePlay = GamePlayOf(coreApi);
    if (gamePlay == nullptr) {
        engine::log::Error(std::string(state) + ": no drill gameplay core is bound in the scene");
    }
    return gamePlay;
}

// Checked before a state touches a window or switches state, since both pointers are injected and
// may be null. The state then stays where it is and the log names it.
bool Wired(const fw::states::SceneStateBase& state, const char* name) {
    if (state.WindowManager == nullptr || state.StateManager == nullptr) {
        engine::log::Error(std::string(name) + ": the window manager or the state machine is not bound");
        return false;
    }
    return true;
}

}  // namespace

GameSceneStates::GameSceneStates() {
    SetInitialState<InitState>();
}

// Does nothing unless a run is in progress, so a late or repeated call cannot end a run twice.
void GameSceneStates::FailRun() {
    if (auto* run = dynamic_cast<RunState*>(CurrentState())) {
        run->ToFailedState();
    }
}

// Starts afresh through StartState, which resets the gameplay. It does not check the current
// state, so the caller must be resting in FinishState.
void GameSceneStates::NextRun() {
    DeactivateState<FinishState>();
    ActivateState<StartState>(std::make_shared<DefaultSceneStateParams>());
}

// Goes back into RunState without passing StartState, so the gameplay is not reset and the run
// goes on from the distance already covered.
void GameSceneStates::ContinueRun() {
    auto* finish = dynamic_cast<FinishState*>(CurrentState());
    if (finish == nullptr || finish->WindowManager == nullptr) {
        return;
    }
    DeactivateState<FinishState>();
    // The run window has to be open before RunState is activated, because RunState::Subscribe()
    // only looks it up and gives up when it is absent.
    finish->WindowManager->Show<LevelInfoWindow>({});
    ActivateState<RunState>(std::make_shared<DefaultSceneStateParams>());
}

GameSceneStates* GameSceneStates::Of(fw::states::SceneStatesManager* manager) {
    return dynamic_cast<GameSceneStates*>(manager);
}

// ---- InitState ----------------------------------------------------------------------------------------

bool InitState::SetActivate(bool value) {
    const bool changed = SceneState::SetActivate(value);
    // SetActivate reports whether the state really changed, so a repeated activation does not
    // build the references a second time.
    if (changed && value) {
        if (CoreApi != nullptr) {
            CoreApi->CreateReferences();
            CoreApi->Initialize();
        } else {
            engine::log::Error("InitState: no core manager is bound in the scene");
        }
        engine::log::Error("InitState");
        ToStartState();
    }
    return changed;
}

void InitState::ToStartState() {
    if (!Wired(*this, "InitState")) {
        return;
    }
    StateManager->DeactivateState<InitState>();
    // Both flags are needed: FinishState opens the win window unless finishTakenOver_ is set, so
    // holding the first run without it would greet the player with a win.
    if (GameSceneStates* machine = GameSceneStates::Of(StateManager);
        machine != nullptr && machine->holdFirstRun_ && machine->finishTakenOver_) {
        // Rests where a run ends, with no window of its own, until the composition starts the first run.
        StateManager->ActivateState<FinishState>(std::make_shared<DefaultSceneStateParams>());
        return;
    }
    StateManager->ActivateState<StartState>(std::make_shared<DefaultSceneStateParams>());
}

// ---- StartState ---------------------------------------------------------------------------------------

bool StartState::SetActivate(bool value) {
    const bool changed = SceneState::SetActivate(value);
    if (changed && value) {
        // The reset comes first, since Initialize() reads the mover's distance for the bar and
        // then moves on to RunState.
        PlaceObjects();
        Initialize();
    }
    return changed;
}

void StartState::PlaceObjects() {
    engine::log::Error("StartState");
    if (ICoreGameplay* gamePlay = GamePlay(CoreApi, "StartState")) {
        gamePlay->Reset();
    }
    if (GameSceneStates* machine = GameSceneStates::Of(StateManager)) {
        // Raised after the reset and before the run window opens, so listeners find the gameplay
        // already back at its start.
        machine->runStarted_.Raise();
    }
}

void StartState::Initialize() {
    if (!Wired(*this, "StartState")) {
        return;
    }
    auto* window = WindowManager->Show<LevelInfoWindow>({});
    // Without the window the machine stays in StartState, as RunState could not work without it.
    if (window == nullptr) {
        return;
    }
    ICoreGameplay* gamePlay = GamePlayOf(CoreApi);
    if (gamePlay != nullptr && gamePlay->GetMover() != nullptr) {
        window->SetSliderValue(gamePlay->GetMover()->GetDistanceValue());
    }
    StateManager->DeactivateState<StartState>();
    StateManager->ActivateState<RunState>(std::make_shared<DefaultSceneStateParams>());
}

// ---- RunState -----------------------------------------------------------------------------------------

bool RunState::SetActivate(bool value) {
    const bool changed = SceneState::SetActivate(value);
    if (!changed) {
        return changed;
    }
    if (value) {
        engine::log::Error("RunState");
        Subscribe();
    } else {
        Unsubscribe();
    }
    return changed;
}

// Binds the run window and the end-of-run signal to this state. The order matters: the window is
// cleared, then given its listeners, then the drill and speed it shows are brought in line with
// the model.
void RunState::Subscribe() {
    if (!Wired(*this, "RunState")) {
        return;
    }
    LevelInfoWindow* window = WindowManager->GetWindow<LevelInfoWindow>();
    levelInfoWindow_ = window;
    if (window == nullptr) {
        engine::log::Error("RunState: the run window LevelInfoWindow is not open");
        return;
    }
    // Reset drops earlier listeners, so entering again, as ContinueRun() does, leaves one set of
    // callbacks. It also zeroes the bar and readout, which the next Execute() fills from the
    // mover.
    window->Reset();
    window->AddListeners([this](float speed) { OnSpeedChange(speed); }, [this] { ChangeDrill(); });
    ICoreGameplay* gamePlay = GamePlay(CoreApi, "RunState");
    if (gamePlay != nullptr && gamePlay->GetMover() != nullptr) {
        // The connection is kept so that Unsubscribe() can cut it. Reaching the end runs
        // ToFinishState() from within this signal, and leaving the state then disconnects it.
        endDistance_ = gamePlay->GetMover()->EndDistanceAction().Connect([this] { ToFinishState(); });
    }
    ShowFittedDrill();
    // The model starts at the speed the control shows, so the two never disagree, even when the
    // slider's minimum is not a standstill.
    if (engine::ui::Slider* speed = window->SpeedSlider()) {
        OnSpeedChange(speed->Value());
    }
}

// Only the mover's signal is cut here; the window's own listeners go when LevelInfoWindow::Reset()
// runs.
void RunState::Unsubscribe() {
    endDistance_.Disconnect();
}

// Passes one speed to the mover, the drill and the lever, so that all three follow the slider. Any
// of them may be missing without stopping the others, but with no gameplay core nothing is
// updated.
void RunState::OnSpeedChange(float speed) {
    ICoreGameplay* gamePlay = GamePlayOf(CoreApi);
    if (gamePlay == nullptr) {
        return;
    }
    if (IMover* mover = gamePlay->GetMover()) {
        mover->SetSpeed(speed);
    }
    DrillContainer* rig = gamePlay->GetDrillContainer();
    if (rig != nullptr && rig->DrillBehaviour() != nullptr) {
        rig->DrillBehaviour()->SetSpeed(speed);
    }
    if (LevelInfoWindow* window = levelInfoWindow_.Get(); window != nullptr && window->Lever() != nullptr) {
        window->Lever()->SetSpeed(speed);
    }
}

void RunState::ChangeDrill() {
    ICoreGameplay* gamePlay = GamePlayOf(CoreApi);
    DrillContainer* rig = gamePlay != nullptr ? gamePlay->GetDrillContainer() : nullptr;
    if (rig != nullptr && rig->Rotator() != nullptr) {
        rig->Rotator()->SwitchDrill();
    }
    ShowFittedDrill();
}

void RunState::ShowFittedDrill() {
    ICoreGameplay* gamePlay = GamePlayOf(CoreApi);
    DrillContainer* rig = gamePlay != nullptr ? gamePlay->GetDrillContainer() : nullptr;
    LevelInfoWindow* window = levelInfoWindow_.Get();
    if (rig == nullptr || rig->Rotator() == nullptr || window == nullptr) {
        return;
    }
    const DrillRotator& rotator = *rig->Rotator();
    // A negative counter is raised to 0 before the cast, because -1 would turn into a huge
    // unsigned index. A counter past the last drill is fine, as ShowDrill() wraps it.
    window->ShowDrill(static_cast<std::size_t>(std::max(rotator.Counter(), 0)), rotator.DrillCount());
}

// Copies the mover's progress to the window on each call. The distance is a fraction of the run:
// 0.5 of a 300 metre run fills half the bar and reads 150 m, while 1.02 still reads 300 m.
void RunState::Execute() {
    LevelInfoWindow* window = levelInfoWindow_.Get();
    if (window == nullptr) {
        return;
    }
    ICoreGameplay* gamePlay = GamePlayOf(CoreApi);
    if (gamePlay != nullptr && gamePlay->GetMover() != nullptr) {
        const float covered = gamePlay->GetMover()->GetDistanceValue();
        window->SetSliderValue(covered);
        // The readout stops at the run's depth, as the bar does.
        window->SetDepth(std::min(covered, 1.0f) * gamePlay->GetMover()->GetMaxDistance());
        if (DrillContainer* rig = gamePlay->GetDrillContainer()) {
            if (EarthCylinderAnimation* face = rig->drillAnimatorControllerConfig.EarthCylinder.Get()) {
                face->SetDepth(covered);
            }
        }
    }
}

// Called by the mover's end-distance signal. The win is announced before LeaveRun(), so listeners
// still find RunState active and its window open.
void RunState::ToFinishState() {
    if (GameSceneStates* machine = GameSceneStates::Of(StateManager)) {
        machine->runWon_.Raise();
    }
    LeaveRun();
}

void RunState::ToFailedState() {
    if (GameSceneStates* machine = GameSceneStates::Of(StateManager)) {
        machine->runFailed_.Raise();
    }
    if (ICoreGameplay* gamePlay = GamePlayOf(CoreApi);
        gamePlay != nullptr && gamePlay->GetMover() != nullptr) {
        // Only this path stops the mover; ToFinishState() leaves it as the end-distance signal
        // found it.
        gamePlay->GetMover()->Stop();
    }
    LeaveRun();
}

// The shared way out for won and failed runs.
void RunState::LeaveRun() {
    ICoreGameplay* gamePlay = GamePlayOf(CoreApi);
    DrillContainer* rig = gamePlay != nullptr ? gamePlay->GetDrillContainer() : nullptr;
    if (rig != nullptr && rig->DrillBehaviour() != nullptr) {
        // Stopping the drill comes before the wiring check, so it stops even when the state cannot
        // be left.
        rig->DrillBehaviour()->Stop();
    }
    if (!Wired(*this, "RunState")) {
        return;
    }
    try {
        WindowManager->Close<LevelInfoWindow>();
    } catch (const fw::ui::WindowNotFoundError&) {
        // Logged by the manager; the run has ended all the same, so the win window still opens.
    }
    // With the reference dropped, a later Execute() returns at once instead of writing to a
    // closing window.
    levelInfoWindow_.Reset();
    StateManager->DeactivateState<RunState>();
    StateManager->ActivateState<FinishState>(std::make_shared<DefaultSceneStateParams>());
}

// ---- FinishState --------------------------------------------------------------------------------------

bool FinishState::SetActivate(bool value) {
    const bool changed = SceneState::SetActivate(value);
    if (!changed) {
        return changed;
    }
    if (value) {
        engine::log::Error("WinState");
        // On leaving, the button's callback is removed, because it captures this state and must
        // not fire once another state is active.
        Refferences();
    } else if (WinWindow* window = winWindow_.Get()) {
        window->ClearSuscribers();
    }
    return changed;
}

void FinishState::Refferences() {
    if (!Wired(*this, "FinishState")) {
        return;
    }
    // The state still becomes current here, so NextRun() and ContinueRun() work from it; it just
    // opens nothing.
    if (GameSceneStates* machine = GameSceneStates::Of(StateManager);
        machine != nullptr && machine->finishTakenOver_) {
        return;  // the composition's own end windows show instead
    }
    WinWindow* window = WindowManager->Show<WinWindow>({});
    winWindow_ = window;
    ICoreGameplay* gamePlay = GamePlayOf(CoreApi);
    if (window != nullptr && gamePlay != nullptr && gamePlay->GetMover() != nullptr) {
        // Shows the run's full length, not the distance the mover reports.
        window->ShowDepth(gamePlay->GetMover()->GetMaxDistance());
    }
    if (window != nullptr) {
        window->SubscribeWinButton([this] { OnWinButton(); });
    }
}

void FinishState::OnWinButton() {
    if (!Wired(*this, "FinishState")) {
        return;
    }
    // Closing starts the win window's closing transition and does not wait for it, so the next run
    // opens while that window is still going away.
    WindowManager->Close<WinWindow>();
    StateManager->DeactivateState<FinishState>();
    StateManager->ActivateState<StartState>(std::make_shared<DefaultSceneStateParams>());
}

void FinishState::CloseState() {
    if (WinWindow* window = winWindow_.Get()) {
        window->ClearSuscribers();
    }
}

}  // namespace drill
