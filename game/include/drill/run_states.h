#pragma once
// The game scene's flow: InitState builds the core once, StartState resets the rig and opens the run
// window, RunState wires the window to the model and waits for the end of the distance, FinishState
// shows the win window whose button starts the next run. Each logs its name at error level on entry
// ("InitState", "StartState", "RunState", "WinState").
//
// Ownership: states are components under the scene's GameSceneStates machine. Their collaborators
// (core holder, window manager, state machine) are injected and belong to the scene's container. The
// listeners a state adds to a window live in that window's controls and are cleared when it closes.

#include <fw/states/scene_state.h>
#include <fw/states/scene_states_manager.h>

#include <engine/core/object.h>
#include <engine/di/scene_context.h>
#include <engine/signal.h>

namespace drill {

class ICoreGameplay;
class LevelInfoWindow;
class WinWindow;

// The game scene's machine: a GameStatesManager (injected by the scene's container) starting at InitState.
// It tells what happens to the run, so a composition can build on the drill run (the campaign plays its
// levels through these): a run starts (the rig reset) and is won (its distance covered).
class GameSceneStates final : public fw::states::GameStatesManager {
  public:
    GameSceneStates();

    engine::Sink<> RunStarted() { return runStarted_; }
    engine::Sink<> RunWon() { return runWon_; }
    engine::Sink<> RunFailed() { return runFailed_; }

    // A composition with end windows of its own takes the finish over: the finish then opens no win
    // window, and the composition moves on with NextRun or ContinueRun.
    void TakeOverFinish() { finishTakenOver_ = true; }
    bool FinishTakenOver() const { return finishTakenOver_; }
    // A composition that starts every run itself (from its main screen): the scene then rests at the
    // finish after its start, and the first run begins with NextRun.
    void HoldFirstRun() { holdFirstRun_ = true; }
    bool FirstRunHeld() const { return holdFirstRun_; }
    // While a run goes: it ends unwon (the rig stops, the run window closes, RunFailed is raised).
    void FailRun();
    // At the finish: a new run from the top.
    void NextRun();
    // At the finish after a failed run: the same run goes on from where the rig stopped.
    void ContinueRun();

  private:
    friend class InitState;
    friend class StartState;
    friend class RunState;
    friend class FinishState;
    // The machine a state runs in, when it is this kind.
    static GameSceneStates* Of(fw::states::SceneStatesManager* manager);

    engine::Signal<> runStarted_;
    engine::Signal<> runWon_;
    engine::Signal<> runFailed_;
    bool finishTakenOver_ = false;
    bool holdFirstRun_ = false;
};

class InitState final : public fw::states::SceneState<fw::states::DefaultSceneStateParams>,
                        public engine::di::Injectable<InitState> {
  public:
    bool SetActivate(bool value) override;
    void ToStartState();
};

class StartState final : public fw::states::SceneState<fw::states::DefaultSceneStateParams>,
                         public engine::di::Injectable<StartState> {
  public:
    bool SetActivate(bool value) override;
    void PlaceObjects();
    void Initialize();
};

class RunState final : public fw::states::SceneState<fw::states::DefaultSceneStateParams>,
                       public engine::di::Injectable<RunState> {
  public:
    bool SetActivate(bool value) override;
    void Subscribe();
    void Unsubscribe();
    void OnSpeedChange(float speed);
    void ChangeDrill();
    // The run window's drill button shows the head the rig has fitted.
    void ShowFittedDrill();
    void ToFinishState();
    // The run ends unwon: the rig stops where it is.
    void ToFailedState();

    LevelInfoWindow* Window() const { return levelInfoWindow_.Get(); }

  protected:
    void Execute() override;

  private:
    void LeaveRun();

    // Weak: a window destroyed with its scene (or by hand) reads as absent.
    engine::WeakRef<LevelInfoWindow> levelInfoWindow_;
    engine::ScopedConnection endDistance_;
};

class FinishState final : public fw::states::SceneState<fw::states::DefaultSceneStateParams>,
                          public engine::di::Injectable<FinishState> {
  public:
    using SceneState::Setup;

    bool SetActivate(bool value) override;
    void Refferences();
    void OnWinButton();
    void CloseState();
    // Kept for the flow's shape: no reward is paid and nothing is saved at the finish.
    void UnSubscribe() {}
    void SaveProgress() {}
    void Setup() {}

    WinWindow* Window() const { return winWindow_.Get(); }

  private:
    engine::WeakRef<WinWindow> winWindow_;
};

}  // namespace drill
