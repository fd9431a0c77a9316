/*
 * Turns a seeded random sequence into pointer input for the engine's queue. Step runs a small
 * state machine: Rest counts down and calls NextGesture, which picks a start, a velocity and the
 * lengths; Drag moves the pointer by that velocity; Hold keeps it still, ends the touch if there
 * is one and returns to Rest. framesLeft_ is the countdown of whichever phase is running. The
 * scene name decides between mouse moves and touches.
 */
#include "scripted_pointer.h"

#include "gallery_scenes.h"

#include <cmath>

namespace gallery {

using engine::TouchPhase;
using engine::Vector2;

ScriptedPointer::ScriptedPointer(engine::Player& player, std::string scene, std::uint32_t seed)
    : player_(&player), queue_(&player.ScriptedInput()), scene_(std::move(scene)), random_(seed) {}

// The order of the random draws is part of what a seed reproduces: adding, removing or moving one
// changes the gestures that follow.
void ScriptedPointer::NextGesture() {
    const engine::ScreenInfo& screen = player_->Screen();
    const auto w = static_cast<float>(screen.width);
    const auto h = static_cast<float>(screen.height);
    ++gestures_;
    if (scene_ == "eyes") {
        // Drift across the face for a while, then rest long enough for the eyes to wander.
        position_ = {random_.Range(0.2f, 0.8f) * w, random_.Range(0.2f, 0.8f) * h};
        const float angle = random_.Range(0.0f, 6.2831853f);
        velocity_ = Vector2{std::cos(angle), std::sin(angle)} * random_.Range(2.0f, 6.0f);
        framesLeft_ = random_.Range(60, 150);
        holdFrames_ = random_.Range(100, 200);
        // No touch begins on this path, so touching_ stays false and Hold sends no Ended.
        phase_ = Phase::Drag;
        return;
    }
    if (scene_ == "paths") {
        const PathsController* paths = player_->Scenes().FindFirstObjectOfType<PathsController>();
        if (paths == nullptr || paths->PointCount() == 0) {
            phase_ = Phase::Rest;
            framesLeft_ = 30;
            return;
        }
        // Range has to leave out its upper end here: with 5 points the index may be 0 to 4.
        position_ = paths->ScreenPointOf(
            static_cast<std::size_t>(random_.Range(0, static_cast<int>(paths->PointCount()))));
    } else {
        position_ = {random_.Range(0.3f, 0.7f) * w, random_.Range(0.3f, 0.7f) * h};
    }
    const float angle = random_.Range(0.0f, 6.2831853f);
    // The speed is in pixels per Step, so a drag of 30 frames at 12 covers 360 pixels.
    velocity_ = Vector2{std::cos(angle), std::sin(angle)} * random_.Range(4.0f, 12.0f);
    framesLeft_ = random_.Range(10, 30);
    holdFrames_ = random_.Range(20, 120);
    phase_ = Phase::Drag;
    queue_->QueueTouch(0, position_, TouchPhase::Began);
    touching_ = true;
}

void ScriptedPointer::Step() {
    const bool hover = scene_ == "eyes";
    switch (phase_) {
        case Phase::Rest:
            if (--framesLeft_ <= 0) {
                NextGesture();
            }
            break;
        case Phase::Drag: {
            // On a screen 800 wide, x = 795 with a speed of 10 goes to 805, the speed flips to -10
            // and the next step is back at 795.
            position_ += velocity_;
            const engine::ScreenInfo& screen = player_->Screen();
            // Keep the pointer on the screen: turn back at the edges.
            if (position_.x < 0.0f || position_.x > static_cast<float>(screen.width)) {
                velocity_.x = -velocity_.x;
            }
            if (position_.y < 0.0f || position_.y > static_cast<float>(screen.height)) {
                velocity_.y = -velocity_.y;
            }
            if (hover) {
                queue_->QueueMouseMove(position_);
            } else {
                queue_->QueueTouch(0, position_, TouchPhase::Moved);
            }
            if (--framesLeft_ <= 0) {
                phase_ = Phase::Hold;
                framesLeft_ = holdFrames_;
            }
            break;
        }
        case Phase::Hold:
            if (!hover) {
                queue_->QueueTouch(0, position_, TouchPhase::Stationary);
            }
            if (--framesLeft_ <= 0) {
                if (touching_) {
                    queue_->QueueTouch(0, position_, TouchPhase::Ended);
                    touching_ = false;
                }
                phase_ = Phase::Rest;
                framesLeft_ = random_.Range(10, 40);
            }
            break;
    }
    clock_ += 1.0f;
}

}  // namespace gallery
