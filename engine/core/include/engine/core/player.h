#pragma once
// Player: owns the frame loop and the engine's services (scenes, time, input, application, the
// main-thread task scheduler).
//
// One frame, in this order (FramePhase names the places where upper modules hook in; a phase's hooks
// run after the engine's own work of that phase, in the order they were added):
//   Input        backend clock and events, then the scripted input queue: input state, focus/pause
//                delivery; then hooks (UI events)
//                -- pending asynchronous scene operations advance; Start runs for new components
//   FixedUpdate  per fixed step: components' FixedUpdate, then hooks (fixed tickables)
//                -- Start again, for components created during the fixed steps
//   Update       components' Update, then hooks (tickables)
//   Tasks        the main-thread scheduler's Pump (task continuations), then hooks
//   LateUpdate   components' LateUpdate, then hooks (late tickables)
//   Tweens       hooks only (the tween manager)
//   Render       hooks (render model upkeep), then the backend presents
//   EndOfFrame   deferred destroys and release of destroyed objects, then hooks
//
// Ownership and lifetime: the Player is one world. It owns its SceneManager (and through it the world's
// objects and per-world registries), Application, Time, Input and scheduler; the Backend is borrowed and
// must outlive it. There is no global Player: objects reach theirs through their scene
// (Component::GetPlayer()), services get it injected. Its scheduler is MainThreadScheduler::Current()
// while one of its frames runs, and from its creation until another world is made; when it is destroyed
// the latest world still alive gets the role back. Destroying it (or Shutdown) raises Quitting, unloads
// every scene (survivors last), saves dirty prefs, then raises Stopped.
// Hooks never allocate per frame: adding one allocates once, calling does not.

#include <engine/core/application.h>
#include <engine/core/backend.h>
#include <engine/core/input.h>
#include <engine/core/input_queue.h>
#include <engine/core/scene.h>
#include <engine/core/time.h>
#include <engine/signal.h>
#include <engine/tasks/scheduler.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

enum class FramePhase : std::uint8_t {
    Input,
    FixedUpdate,
    Update,
    Tasks,
    LateUpdate,
    Tweens,
    Render,
    EndOfFrame
};
inline constexpr std::size_t kFramePhaseCount = 8;
std::string_view ToString(FramePhase phase);

class Player final : private BackendEvents {
  public:
    explicit Player(Backend& backend, ApplicationSettings settings = {});
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Runs one frame.
    void RunFrame();
    // Runs frames until Application::Quit (or the backend's quit request), or `maxFrames` frames when
    // it is not negative. Returns the number of frames run.
    std::int64_t Run(std::int64_t maxFrames = -1);
    // Unloads everything (see above). Idempotent; the destructor calls it.
    void Shutdown();

    SceneManager& Scenes() { return scenes_; }
    Application& App() { return application_; }
    Time& GetTime() { return time_; }
    const Time& GetTime() const { return time_; }
    const Input& GetInput() const { return input_; }
    // Scripted input (a scripted player, a tool, a test), applied in the next frame's input phase right
    // after the backend's own events, with any backend.
    InputQueue& ScriptedInput() { return scriptedInput_; }
    MainThreadScheduler& Scheduler() { return scheduler_; }
    Backend& GetBackend() { return backend_; }
    const ScreenInfo& Screen() const { return backend_.Screen(); }
    const DeviceInfo& Device() const { return backend_.Device(); }

    // Calls `hook` once per frame at `phase` (per fixed step for FixedUpdate) until the returned
    // connection is dropped. A hook added while its phase runs is first called on the next frame.
    // Disconnecting is safe from inside any hook. A hook that throws is logged; the others still run.
    [[nodiscard]] ScopedConnection AddFrameHook(FramePhase phase, std::function<void()> hook);

    // Raised once, after every scene was unloaded at shutdown.
    Sink<> Stopped() { return stopped_; }

  private:
    void OnFocusChanged(bool hasFocus) override;
    void OnPauseChanged(bool paused) override;
    void OnQuitRequested() override;

    void RunHooks(FramePhase phase);
    void UpdateTime();
    void RunFixedSteps();

    Backend& backend_;
    Application application_;
    Time time_;
    Input input_;
    InputQueue scriptedInput_;
    MainThreadScheduler scheduler_;
    SceneManager scenes_;
    std::array<Signal<>, kFramePhaseCount> hooks_;
    double startClock_ = 0.0;
    double lastClock_ = 0.0;
    bool shutDown_ = false;
    Signal<> stopped_;
};

}  // namespace engine
