/*
 * Plays levels without a person: at the end of each frame Step looks at the scene and queues
 * scripted touches and clicks for the controls it finds. A run moves from WaitRun or WaitNext
 * through SetSpeed and Drilling to WaitWin, and pressing an end window's button leads back to
 * WaitNext. Speeds, delays and drill changes come from one seeded generator, so the order of its
 * draws matters for repeating a session. Finished runs are collected as reports, and play stops
 * when enough are in or when Fail records a reason.
 */
#include <drill/autoplayer.h>

#include <drill/drill_model.h>
#include <drill/run_windows.h>

#include <fw/rateus/rate_us.h>
#include <fw/screens/end_windows.h>
#include <fw/screens/main_screen.h>
#include <fw/screens/ui_scene.h>

#include <engine/log.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/selectable.h>

#include <algorithm>

namespace drill {

namespace {

engine::Vector2 Center(const engine::Component& control) {
    const auto* rect = engine::ui::AsRect(control.transform());
    // A control without a rectangle gives the origin, and callers would click there without
    // noticing.
    if (rect == nullptr) {
        return {};
    }
    const engine::Rect r = rect->ScreenRect();
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

template <class T>
T* Active(engine::SceneManager& scenes) {
    return scenes.FindFirstObjectOfType<T>(false);
}

}  // namespace

Autoplayer::Autoplayer(engine::Player& player, int runs, std::uint32_t seed)
    : player_(&player), input_(&player.ScriptedInput()), runs_(runs), random_(seed) {
    // Zero or fewer runs means finished from the start, so Step never touches the input.
    done_ = runs_ <= 0;
}

Autoplayer::~Autoplayer() = default;

// Restarts the waiting clock on each call, but a connected hook is kept, since a second one would
// run Step twice a frame.
void Autoplayer::Attach() {
    waitStartFrame_ = player_->GetTime().FrameCount();
    if (!hook_.Connected()) {
        hook_ = player_->AddFrameHook(engine::FramePhase::EndOfFrame, [this] { Step(); });
    }
}

// Maps a slider value to the screen point where its handle would stand. With limits 0 and 2, the
// value 1.5 gives 0.75, so a left-to-right track at x 100 and 400 wide is touched at x 400. A
// slider whose limits are equal uses 0.01 instead of dividing by zero.
engine::Vector2 Autoplayer::SliderPoint(const LevelInfoWindow& window, float value) {
    const engine::ui::Slider* slider = window.SpeedSlider();
    const auto* rect = slider != nullptr ? engine::ui::AsRect(slider->transform()) : nullptr;
    if (rect == nullptr) {
        return {};
    }
    const engine::Rect r = rect->ScreenRect();
    const float range = slider->MaxValue() - slider->MinValue();
    // A touch exactly on the track's edge may miss it: keep a hair inside.
    const float t = range > 0.0f ? std::clamp((value - slider->MinValue()) / range, 0.01f, 0.99f) : 0.01f;
    switch (slider->Direction()) {
        case engine::ui::SliderDirection::LeftToRight:
            return {r.x + r.width * t, r.y + r.height * 0.5f};
        case engine::ui::SliderDirection::RightToLeft:
            return {r.x + r.width * (1.0f - t), r.y + r.height * 0.5f};
        case engine::ui::SliderDirection::BottomToTop:
            return {r.x + r.width * 0.5f, r.y + r.height * t};
        case engine::ui::SliderDirection::TopToBottom:
            return {r.x + r.width * 0.5f, r.y + r.height * (1.0f - t)};
    }
    return {};
}

void Autoplayer::Click(engine::Vector2 position) {
    input_->QueueMouseButton(0, true, position);
    // Press and release go into separate frames, so the UI gets to see the button held down.
    input_->QueueNextFrame();
    input_->QueueMouseButton(0, false, position);
}

// Spreads the gesture over four input frames. The touch already rests on the end point before it
// lifts, so the final value comes from a move and not from the release.
void Autoplayer::DragSlider(LevelInfoWindow& window, float from, float to) {
    const engine::Vector2 start = SliderPoint(window, from);
    const engine::Vector2 end = SliderPoint(window, to);
    input_->QueueTouch(0, start, engine::TouchPhase::Began);
    input_->QueueNextFrame();
    input_->QueueTouch(0, (start + end) * 0.5f, engine::TouchPhase::Moved);
    input_->QueueNextFrame();
    input_->QueueTouch(0, end, engine::TouchPhase::Moved);
    input_->QueueNextFrame();
    input_->QueueTouch(0, end, engine::TouchPhase::Ended);
}

void Autoplayer::DragLever(LevelInfoWindow& window, float to) {
    const engine::ui::Slider* slider = window.SpeedSlider();
    const auto* handle = window.gameObject().GetComponentInChildren<LeverHandle>();
    if (slider == nullptr || handle == nullptr) {
        DragSlider(window, speed_, to);  // a window without a lever grip: the slider does the same
        return;
    }
    const float range = slider->MaxValue() - slider->MinValue();
    // The grip is placed by the share of the slider's range, not by the value: limits 0 and 2 with
    // a target of 1.5 give 0.75.
    const float ratio = range > 0.0f ? (to - slider->MinValue()) / range : 0.0f;
    const engine::Vector2 start = handle->GrabPoint();
    const engine::Vector2 end = handle->PointAt(ratio, 90.0f);
    input_->QueueTouch(0, start, engine::TouchPhase::Began);
    input_->QueueNextFrame();
    input_->QueueTouch(0, (start + end) * 0.5f, engine::TouchPhase::Moved);
    input_->QueueNextFrame();
    input_->QueueTouch(0, end, engine::TouchPhase::Moved);
    input_->QueueNextFrame();
    input_->QueueTouch(0, end, engine::TouchPhase::Ended);
}

// Stops all later steps but not the current one, so callers in Step return right after it.
void Autoplayer::Fail(std::string reason) {
    failure_ = std::move(reason);
    done_ = true;
    engine::log::Error("Autoplay: " + failure_);
}

// Takes the run's starting figures and draws its whole plan up front. It serves a retry as well as
// a new level, so everything left from the attempt before must be reset here.
void Autoplayer::StartRun(LevelInfoWindow& window, DrillContainer& rig) {
    window_ = window;
    runStartFrame_ = player_->GetTime().FrameCount();
    waitUntil_ = runStartFrame_ + 10 + static_cast<std::uint64_t>(random_.Range(0, 20));
    startZ_ = rig.MoverTransform() != nullptr ? rig.MoverTransform()->Position().z : 0.0f;
    startCounter_ = rig.Rotator() != nullptr ? rig.Rotator()->Counter() : 0;
    speed_ = random_.Range(0.8f, 1.0f);
    secondSpeed_ = random_.Range(0.7f, 1.0f);
    // The override comes after both draws, so a hurried run uses up as many random numbers as a
    // normal one.
    if (hurry_) {
        // A level that ran out of time is played again flat out.
        speed_ = 1.0f;
        secondSpeed_ = 1.0f;
        hurry_ = false;
    }
    secondSpeedSet_ = false;
    pressAt_.clear();
    const int presses = random_.Range(2, 5);
    for (int i = 0; i < presses; ++i) {
        pressAt_.push_back(random_.Range(0.05f, 0.95f));
    }
    // Drilling looks only at the next entry. Unsorted, a press at 0.2 behind one at 0.9 would be
    // held back until 0.9.
    std::sort(pressAt_.begin(), pressAt_.end());
    nextPress_ = 0;
    phase_ = Phase::SetSpeed;
}

void Autoplayer::Step() {
    if (done_) {
        return;
    }
    engine::SceneManager& scenes = player_->Scenes();
    const std::uint64_t frame = player_->GetTime().FrameCount();
    DrillContainer* rig = scenes.FindFirstObjectOfType<DrillContainer>(true);
    if (rig == nullptr) {
        if (frame - waitStartFrame_ > kMaxFramesPerRun) {
            Fail("the game scene did not load within " + std::to_string(kMaxFramesPerRun) + " frames");
        }
        return;  // the game scene is not loaded yet
    }
    // Waiting and playing have separate clocks with the same frame limit, so a slow load does not
    // eat into the run's allowance.
    const bool waiting = phase_ == Phase::WaitRun || phase_ == Phase::WaitNext;
    if (!waiting && frame - runStartFrame_ > kMaxFramesPerRun) {
        Fail("run " + std::to_string(reports_.size() + 1) + " did not end within " +
             std::to_string(kMaxFramesPerRun) + " frames");
        return;
    }
    if (waiting && frame - waitStartFrame_ > kMaxFramesPerRun) {
        Fail("no run window opened within " + std::to_string(kMaxFramesPerRun) + " frames");
        return;
    }
    // A rating prompt over the flow: the player answers "later", as most do, once a frame after it showed.
    if (auto* popup = Active<fw::rateus::RateUsPopupView>(scenes); popup != nullptr && popup->laterButton) {
        // Three frames leave room for the two-frame click to be taken before another is queued.
        // The step ends here either way, so no input is aimed at what the prompt covers.
        if (frame >= popupClickFrame_ + 3) {
            popupClickFrame_ = frame;
            Click(Center(*popup->laterButton.Get()));
        }
        return;
    }
    auto* runWindow = Active<LevelInfoWindow>(scenes);
    switch (phase_) {
        case Phase::WaitRun:
        case Phase::WaitNext:
            // Short-circuiting matters: the main screen is only pressed when no run window is
            // open.
            if (runWindow == nullptr && PressMainScreen(scenes, frame)) {
                break;
            }
            // While the win window is still up, the run window is not yet taken as a new run.
            if (runWindow != nullptr && Active<WinWindow>(scenes) == nullptr) {
                if (lastPressed_) {
                    done_ = true;  // the last level is paid: its victory window gave way to the next run
                    break;
                }
                StartRun(*runWindow, *rig);
            }
            break;
        case Phase::SetSpeed:
            if (frame >= waitUntil_ && runWindow != nullptr) {
                const engine::ui::Slider* slider = runWindow->SpeedSlider();
                DragSlider(*runWindow, slider != nullptr ? slider->MinValue() : 0.0f, speed_);
                // The drag needs four frames, so six keep the next gesture from overlapping it.
                waitUntil_ = frame + 6;
                phase_ = Phase::Drilling;
            }
            break;
        case Phase::Drilling: {
            // The window's disappearance marks the end of the run, won or lost. The depth is read
            // now, before a following run can move the rig.
            if (runWindow == nullptr) {
                endZ_ = rig->MoverTransform() != nullptr ? rig->MoverTransform()->Position().z : 0.0f;
                phase_ = Phase::WaitWin;
                break;
            }
            if (frame < waitUntil_) {
                break;
            }
            const engine::ui::Slider* distance = runWindow->DistanceSlider();
            const float covered = distance != nullptr ? distance->NormalizedValue() : 0.0f;
            // One gesture per step, with the speed change first. A press that falls due at the
            // same moment is made once the wait is over.
            if (!secondSpeedSet_ && covered >= 0.5f) {
                // The second change goes through the lever, as a player grabbing the big stick would.
                DragLever(*runWindow, secondSpeed_);
                secondSpeedSet_ = true;
                waitUntil_ = frame + 6;
            } else if (nextPress_ < pressAt_.size() && covered >= pressAt_[nextPress_] &&
                       runWindow->ChangeDrillButton() != nullptr) {
                Click(Center(*runWindow->ChangeDrillButton()));
                ++nextPress_;
                waitUntil_ = frame + 3;
            }
            break;
        }
        case Phase::WaitWin: {
            // The framework's end windows are tried first; the game's own win window is used only
            // when neither of them is up.
            if (PressEndWindow(scenes, *rig, frame)) {
                break;
            }
            WinWindow* win = Active<WinWindow>(scenes);
            engine::ui::Button* button = win != nullptr ? win->WinButton() : nullptr;
            if (button == nullptr || !button->IsInteractable()) {
                break;
            }
            AutoplayRunReport report;
            report.run = static_cast<int>(reports_.size()) + 1;
            report.frames = frame - runStartFrame_;
            // Positive when z has fallen: from 0 to -30 gives 30.
            report.distance = startZ_ - endZ_;
            // The counter's value at the start is subtracted, so only this run's switches are
            // reported.
            report.drillSwitches =
                (rig->Rotator() != nullptr ? rig->Rotator()->Counter() : 0) - startCounter_;
            reports_.push_back(report);
            runFinished_.Raise(report);
            if (static_cast<int>(reports_.size()) >= runs_) {
                // The last run ends here: pressing would only open a run nobody plays.
                done_ = true;
                break;
            }
            Click(Center(*button));
            phase_ = Phase::WaitNext;
            waitStartFrame_ = frame;
            break;
        }
    }
}

// Returns true when this frame needs nothing more from the caller, which includes the pause after
// a press and a screen whose button is not ready. False means that neither the prompt nor the main
// screen is up.
bool Autoplayer::PressMainScreen(engine::SceneManager& scenes, std::uint64_t frame) {
    if (frame < nextMainPress_) {
        return true;  // the last press is still being taken
    }
    // The update prompt over the main screen: later.
    if (auto* prompt = Active<fw::screens::AppUpdateWindowHost>(scenes)) {
        fw::screens::AppUpdateWindowView* card = prompt->window.Get();
        engine::ui::Button* close = card != nullptr ? card->closeButton.Get() : nullptr;
        if (close != nullptr && close->IsInteractable() && close->gameObject().ActiveInHierarchy()) {
            engine::log::Info("Autoplay: the update prompt is closed");
            Click(Center(*close));
            nextMainPress_ = frame + 10;
        }
        // The prompt holds back Play even while its close button cannot be pressed yet.
        return true;
    }
    auto* main = Active<fw::screens::MainScreenWindowView>(scenes);
    if (main == nullptr) {
        return false;
    }
    if (lastPressed_) {
        done_ = true;  // the last level is paid: the main screen offers the next one
        return true;
    }
    engine::ui::Button* play = main->playButton.Get();
    if (play != nullptr && play->IsInteractable()) {
        Click(Center(*play));
        nextMainPress_ = frame + 10;
    }
    return true;
}

// Returns true whenever a restart or victory window is up, even if no button could be pressed, so
// the caller does not go looking for another window.
bool Autoplayer::PressEndWindow(engine::SceneManager& scenes, DrillContainer& rig, std::uint64_t frame) {
    auto usable = [](engine::WeakRef<engine::ui::Button>& ref) {
        engine::ui::Button* button = ref.Get();
        return button != nullptr && button->IsInteractable() ? button : nullptr;
    };
    if (auto* restart = Active<fw::screens::RestartWindowView>(scenes)) {
        // A failed level: continue when offered, otherwise restart; the level is not over yet.
        engine::ui::Button* button = usable(restart->continueButton);
        if (button == nullptr) {
            button = usable(restart->restartButton);
            // Only a restart sets this; a continued level keeps its drawn speeds.
            hurry_ = button != nullptr;
        }
        if (button != nullptr) {
            // Continues and restarts both count, and a victory clears the count. With a limit of
            // 3, the fourth failure ends the session instead of pressing again.
            if (++failedTries_ > kMaxTriesPerLevel) {
                Fail("level " + std::to_string(reports_.size() + 1) + " failed " +
                     std::to_string(kMaxTriesPerLevel) + " times");
                return true;
            }
            Click(Center(*button));
            phase_ = Phase::WaitNext;
            waitStartFrame_ = frame;
        }
        return true;
    }
    auto* victory = Active<fw::screens::VictoryWindowView>(scenes);
    if (victory == nullptr) {
        return false;
    }
    // Every other level takes the rewarded multiplier when it is offered.
    engine::ui::Button* button = reports_.size() % 2 == 1 ? usable(victory->claimButton) : nullptr;
    button = button != nullptr ? button : usable(victory->doneButton);
    button = button != nullptr ? button : usable(victory->continueButton);
    if (button == nullptr) {
        return true;
    }
    AutoplayRunReport report;
    report.run = static_cast<int>(reports_.size()) + 1;
    report.frames = frame - runStartFrame_;
    report.distance = startZ_ - endZ_;
    report.drillSwitches = (rig.Rotator() != nullptr ? rig.Rotator()->Counter() : 0) - startCounter_;
    reports_.push_back(report);
    runFinished_.Raise(report);
    failedTries_ = 0;
    // The press pays the level, so the last level is pressed too before the player stops.
    Click(Center(*button));
    phase_ = Phase::WaitNext;
    waitStartFrame_ = frame;
    // done_ is not set yet, because the queued click still has to be delivered. WaitNext finishes
    // when the main screen or the next run window appears.
    lastPressed_ = static_cast<int>(reports_.size()) >= runs_;
    return true;
}

}  // namespace drill
