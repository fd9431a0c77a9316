#pragma once
// Scripted pointer input: gestures made from a seed (same seed, same gestures), fed through the Player's
// scripted input queue, so the engine's Input delivers them like real touches in a window or headless.
//   movement  drags in random directions, each held for a while and released
//   paths     drags that grab a random anchor or control of the path and pull it
//   eyes      the mouse drifting over the face, then resting so the eyes wander, again and again
//
// Ownership: borrows the Player (its input queue, screen and scenes), which must outlive it.

#include <engine/core/player.h>
#include <engine/math.h>
#include <engine/services/random.h>

#include <cstdint>
#include <string>

namespace gallery {

class ScriptedPointer {
  public:
    ScriptedPointer(engine::Player& player, std::string scene, std::uint32_t seed);
    // After each frame: queues the input of the next frame.
    void Step();
    int Gestures() const { return gestures_; }

  private:
    void NextGesture();

    engine::Player* player_;
    engine::InputQueue* queue_;
    std::string scene_;
    engine::Random random_;
    enum class Phase : std::uint8_t { Rest, Drag, Hold } phase_ = Phase::Rest;
    int framesLeft_ = 30;
    engine::Vector2 position_{};
    engine::Vector2 velocity_{};
    int holdFrames_ = 0;
    int gestures_ = 0;
    bool touching_ = false;
    float clock_ = 0.0f;
};

}  // namespace gallery
