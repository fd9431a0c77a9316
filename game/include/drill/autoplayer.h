#pragma once
// A scripted player: it plays the drill run through the UI's own events, as a player's finger would,
// in a window (a person can watch it, on real time) or headless (virtual time). Per run it drags the speed
// slider to a chosen value, changes the speed once half-way, presses the drill button a few times, and
// presses the win button once the win window takes input. In the campaign it presses Play on the main
// screen (closing the update prompt first when it shows) and the end windows' buttons. Every choice comes
// from its seed, so a seed replays the same runs.
//
// Input goes through the Player's scripted input queue, drained right after the backend's own events,
// so the engine's Input and the UI event system deliver it exactly as they deliver real touches, on
// any backend.
//
// Ownership: borrows the Player (it must outlive it); finds the game scene's objects
// each frame by type and holds nothing of them across frames but weak references. Attach() adds an
// end-of-frame hook to the Player, removed by the destructor.

#include <engine/core/object.h>
#include <engine/core/player.h>
#include <engine/math.h>
#include <engine/services/random.h>
#include <engine/signal.h>

#include <cstdint>
#include <string>
#include <vector>

namespace drill {

class DrillContainer;
class LevelInfoWindow;
class WinWindow;

struct AutoplayRunReport {
    int run = 0;               // 1-based
    std::uint64_t frames = 0;  // from the run window opening to the win button press
    float distance = 0.0f;     // world units the rig descended
    int drillSwitches = 0;
};

class Autoplayer {
  public:
    // Frames a run, or the wait for the next one, may take before the player gives up.
    static constexpr std::uint64_t kMaxFramesPerRun = 60 * 60 * 5;

    Autoplayer(engine::Player& player, int runs, std::uint32_t seed);
    ~Autoplayer();
    Autoplayer(const Autoplayer&) = delete;
    Autoplayer& operator=(const Autoplayer&) = delete;

    // Runs Step at the end of every frame of the player.
    void Attach();
    // Looks at the scene after a frame and queues the input for the next frames.
    void Step();

    bool Done() const { return done_; }
    // Set (and Done) when a run did not end in time or the scene lacks its windows.
    bool Failed() const { return !failure_.empty(); }
    const std::string& Failure() const { return failure_; }
    const std::vector<AutoplayRunReport>& Reports() const { return reports_; }
    // Raised after each completed run.
    engine::Sink<const AutoplayRunReport&> RunFinished() { return runFinished_; }

  private:
    enum class Phase : std::uint8_t { WaitRun, SetSpeed, Drilling, WaitWin, WaitNext };

    void StartRun(LevelInfoWindow& window, DrillContainer& rig);
    void DragSlider(LevelInfoWindow& window, float from, float to);
    // Grabs the lever and tilts it to the speed `to` (a value in the slider's range).
    void DragLever(LevelInfoWindow& window, float to);
    void Click(engine::Vector2 position);
    // The campaign's main screen (and the update prompt over it), when it is up: presses Play (or closes
    // the prompt) and returns true.
    bool PressMainScreen(engine::SceneManager& scenes, std::uint64_t frame);
    // The campaign's end windows, when one is up: presses its button and returns true.
    bool PressEndWindow(engine::SceneManager& scenes, DrillContainer& rig, std::uint64_t frame);
    void Fail(std::string reason);
    // Screen point of a slider value along its track.
    static engine::Vector2 SliderPoint(const LevelInfoWindow& window, float value);

    engine::Player* player_;
    engine::InputQueue* input_;
    int runs_;
    engine::Random random_;
    engine::ScopedConnection hook_;

    Phase phase_ = Phase::WaitRun;
    bool done_ = false;
    bool lastPressed_ = false;  // the last level's victory window was pressed
    // A campaign level the player keeps failing ends the script rather than looping.
    static constexpr int kMaxTriesPerLevel = 5;
    int failedTries_ = 0;
    bool hurry_ = false;  // the next run goes at full speed (after a restart)
    std::string failure_;
    std::vector<AutoplayRunReport> reports_;
    engine::Signal<const AutoplayRunReport&> runFinished_;

    // The run being played.
    std::uint64_t runStartFrame_ = 0;
    std::uint64_t waitStartFrame_ = 0;   // when the player began waiting for a run window
    std::uint64_t popupClickFrame_ = 0;  // when it last answered a rating prompt
    std::uint64_t waitUntil_ = 0;
    std::uint64_t nextMainPress_ = 0;  // frames a main-screen press is given to be taken
    float startZ_ = 0.0f;
    float endZ_ = 0.0f;
    int startCounter_ = 0;
    float speed_ = 1.0f;
    float secondSpeed_ = 1.0f;
    bool secondSpeedSet_ = false;
    std::vector<float> pressAt_;  // covered fractions at which to press the drill button, ascending
    std::size_t nextPress_ = 0;
    engine::WeakRef<LevelInfoWindow> window_;
};

}  // namespace drill
