/*
 * Runs the frame loop: it reads input, advances time, takes the scenes through starts, fixed
 * steps, update, tasks and late update, then presents and frees what was destroyed. Several worlds
 * can live in one process, each with its own scheduler, so a shared list of live schedulers tells
 * which can be current. RunFrame and Shutdown borrow that role through WorldScheduler. After
 * Shutdown no further frame starts.
 */
#include <engine/core/player.h>
#include <engine/log.h>
#include <engine/services/prefs.h>

#include <algorithm>
#include <exception>

#include "guarded.h"

namespace engine {

namespace {
using detail::Guarded;

// Schedulers of the worlds alive, oldest first: which one becomes current again when the current
// world goes. A list, so worlds destroyed in any order never revive a dead scheduler.
std::vector<MainThreadScheduler*>& LiveSchedulers() {
    static std::vector<MainThreadScheduler*> live;
    return live;
}

// Compares addresses and never dereferences, so it may be asked about null or a scheduler already
// destroyed.
bool IsLive(MainThreadScheduler* scheduler) {
    const auto& live = LiveSchedulers();
    return std::find(live.begin(), live.end(), scheduler) != live.end();
}

// Makes a world's scheduler current for a frame (or its shutdown) and gives the role back afterwards,
// unless the world that had it was destroyed meanwhile.
class WorldScheduler {
  public:
    explicit WorldScheduler(MainThreadScheduler& own) : previous_(MainThreadScheduler::Current()) {
        // With one world, the usual case, its scheduler is current already: nothing to swap.
        if (previous_ == &own) {
            return;
        }
        swapped_ = true;
        // Remembered now because a scheduler that no world owns is never in the list; later its
        // absence would look like a destroyed world, and it must be handed back as it was.
        previousWasWorld_ = IsLive(previous_);
        MainThreadScheduler::SetCurrent(&own);
    }
    ~WorldScheduler() {
        if (!swapped_) {
            return;
        }
        // With worlds A and B, if A's frame destroys B while B's scheduler was the one to restore,
        // the newest one left, here A's, takes the role.
        if (previousWasWorld_ && !IsLive(previous_)) {
            const auto& live = LiveSchedulers();
            previous_ = live.empty() ? nullptr : live.back();
        }
        MainThreadScheduler::SetCurrent(previous_);
    }
    WorldScheduler(const WorldScheduler&) = delete;
    WorldScheduler& operator=(const WorldScheduler&) = delete;

  private:
    MainThreadScheduler* previous_;
    bool swapped_ = false;
    bool previousWasWorld_ = false;
};
}  // namespace

std::string_view ToString(FramePhase phase) {
    switch (phase) {
        case FramePhase::Input:
            return "Input";
        case FramePhase::FixedUpdate:
            return "FixedUpdate";
        case FramePhase::Update:
            return "Update";
        case FramePhase::Tasks:
            return "Tasks";
        case FramePhase::LateUpdate:
            return "LateUpdate";
        case FramePhase::Tweens:
            return "Tweens";
        case FramePhase::Render:
            return "Render";
        case FramePhase::EndOfFrame:
            return "EndOfFrame";
    }
    return "?";
}

Player::Player(Backend& backend, ApplicationSettings settings)
    : backend_(backend), application_(backend, std::move(settings)), scenes_(*this) {
    LiveSchedulers().push_back(&scheduler_);
    MainThreadScheduler::SetCurrent(&scheduler_);
    startClock_ = backend_.Now();
    lastClock_ = startClock_;
}

Player::~Player() {
    Shutdown();
    auto& live = LiveSchedulers();
    // Removed first, so the successor picked below cannot be this scheduler. Shutdown has already
    // run, while the scheduler was still listed.
    std::erase(live, &scheduler_);
    if (MainThreadScheduler::Current() == &scheduler_) {
        MainThreadScheduler::SetCurrent(live.empty() ? nullptr : live.back());
    }
}

void Player::Shutdown() {
    if (shutDown_) {
        return;
    }
    // Set before any handler runs: a handler that calls Shutdown again returns at once, and no new
    // frame can begin.
    shutDown_ = true;
    WorldScheduler current(scheduler_);
    Guarded("Quitting handler", [&] { application_.quitting_.Raise(); });
    scenes_.UnloadAll();
    scenes_.FlushDestroyed();
    application_.playing_ = false;
    application_.playingToken_.Cancel();
    if (application_.DataFolderUsable() && application_.prefs_->IsDirty()) {
        application_.prefs_->Save();
    }
    Guarded("Stopped handler", [&] { stopped_.Raise(); });
}

ScopedConnection Player::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    Sink<> sink = hooks_[static_cast<std::size_t>(phase)];
    // The message is built only on failure: a steady frame must not allocate.
    return sink.Connect([phase, fn = std::move(hook)] {
        try {
            fn();
        } catch (const std::exception& e) {
            log::Error("Frame hook of phase " + std::string(ToString(phase)) + " failed: " + e.what());
        } catch (...) {
            log::Error("Frame hook of phase " + std::string(ToString(phase)) +
                       " failed with an unknown exception");
        }
    });
}

void Player::RunHooks(FramePhase phase) {
    hooks_[static_cast<std::size_t>(phase)].Raise();
}

void Player::UpdateTime() {
    const double now = backend_.Now();
    const double unscaled = std::max(0.0, now - lastClock_);
    lastClock_ = now;
    Time& t = time_;
    ++t.frameCount_;
    t.realtime_ = now - startClock_;
    t.unscaledDeltaTime_ = static_cast<float>(unscaled);
    t.unscaledTime_ += unscaled;
    // A frame of 0.5 s with a maximum of 0.1 and a time scale of 2 gives a deltaTime_ of 0.2,
    // while the unscaled values keep the full 0.5.
    const float clamped = std::min(static_cast<float>(unscaled), t.maximumDeltaTime_);
    t.deltaTime_ = clamped * t.timeScale_;
    t.time_ += t.deltaTime_;
    t.accumulator_ += t.deltaTime_;
}

// Pays off accumulated scaled time in whole steps: 0.05 s at a step of 0.02 runs two steps and
// carries 0.01 to the next frame.
void Player::RunFixedSteps() {
    Time& t = time_;
    const double step = t.fixedDeltaTime_;
    // A tiny tolerance keeps a frame of exactly one step from losing it to rounding.
    const double tolerance = step * 1e-6;
    if (t.accumulator_ + tolerance < step) {
        return;
    }
    const float frameDelta = t.deltaTime_;
    t.inFixedStep_ = true;
    // Fixed callbacks read the step length as their delta; the frame's own value returns after the
    // loop, before Update reads it.
    t.deltaTime_ = t.fixedDeltaTime_;
    while (t.accumulator_ + tolerance >= step) {
        t.accumulator_ -= step;
        t.fixedTime_ += step;
        scenes_.RunFixedUpdate();
        RunHooks(FramePhase::FixedUpdate);
    }
    // The tolerance can let a step run slightly early and leave a tiny debt, which is dropped
    // here.
    if (t.accumulator_ < 0.0) {
        t.accumulator_ = 0.0;
    }
    t.inFixedStep_ = false;
    t.deltaTime_ = frameDelta;
}

void Player::RunFrame() {
    if (shutDown_) {
        return;
    }
    // Flows this world's objects start or await during its frame use its scheduler, whichever world
    // was made last.
    WorldScheduler current(scheduler_);
    backend_.BeginFrame(application_.TargetFrameRate());
    UpdateTime();

    input_.BeginFrame();
    backend_.PollEvents(input_, *this);
    scriptedInput_.Drain(input_, *this);
    input_.EndFrame();
    RunHooks(FramePhase::Input);

    scenes_.StepOperations();
    scenes_.RunStarts();
    RunFixedSteps();
    // A second pass, as fixed steps may have enabled components; without it these would miss this
    // frame's Update, which skips what has not started.
    scenes_.RunStarts();

    scenes_.RunUpdate();
    RunHooks(FramePhase::Update);

    scheduler_.SetTime(time_.realtime_);
    scheduler_.Pump();
    RunHooks(FramePhase::Tasks);

    scenes_.RunLateUpdate();
    RunHooks(FramePhase::LateUpdate);

    RunHooks(FramePhase::Tweens);

    RunHooks(FramePhase::Render);
    backend_.Present(*this);

    // Comes after Present, so objects queued for destruction during the frame keep their memory
    // until drawing is over.
    scenes_.FlushDestroyed();
    RunHooks(FramePhase::EndOfFrame);
}

std::int64_t Player::Run(std::int64_t maxFrames) {
    std::int64_t frames = 0;
    // A negative maxFrames means no limit. Quit is looked at between frames, so the frame that
    // asks for it still runs to its end.
    while (!application_.QuitRequested() && !shutDown_ && (maxFrames < 0 || frames < maxFrames)) {
        RunFrame();
        ++frames;
    }
    return frames;
}

void Player::OnFocusChanged(bool hasFocus) {
    if (application_.focused_ == hasFocus) {
        return;
    }
    application_.focused_ = hasFocus;
    scenes_.DeliverFocus(hasFocus);
    Guarded("FocusChanged handler", [&] { application_.focusChanged_.Raise(hasFocus); });
}

void Player::OnPauseChanged(bool paused) {
    if (application_.paused_ == paused) {
        return;
    }
    application_.paused_ = paused;
    scenes_.DeliverPause(paused);
    Guarded("PauseChanged handler", [&] { application_.pauseChanged_.Raise(paused); });
}

void Player::OnQuitRequested() {
    application_.Quit();
}

}  // namespace engine
