#pragma once
// Frame time as the loop measured it. Owned by the Player and written only by it, once per frame (and
// per fixed step); everything else reads it. During FixedUpdate, DeltaTime() reports the fixed step.

#include <cmath>
#include <cstdint>

namespace engine {

class Time {
  public:
    // Seconds of game time of this frame (scaled, clamped to MaximumDeltaTime).
    float DeltaTime() const { return deltaTime_; }
    // Seconds of wall (or virtual) time of this frame, unscaled and unclamped.
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    float FixedDeltaTime() const { return fixedDeltaTime_; }
    // Seconds of game time since start, at the beginning of this frame.
    double TimeSinceStart() const { return time_; }
    double UnscaledTime() const { return unscaledTime_; }
    double FixedTime() const { return fixedTime_; }
    // Seconds of the backend's clock since the player started; in headless runs that is virtual time.
    double RealtimeSinceStartup() const { return realtime_; }
    // Frames begun so far: 1 during the first frame.
    std::uint64_t FrameCount() const { return frameCount_; }
    float TimeScale() const { return timeScale_; }
    float MaximumDeltaTime() const { return maximumDeltaTime_; }
    bool InFixedTimeStep() const { return inFixedStep_; }

    // Negative scales are raised to 0. NaN and infinity are ignored: they would poison the game clock
    // for good or keep the fixed steps from ever catching up.
    void SetTimeScale(float scale) {
        if (std::isfinite(scale)) {
            timeScale_ = scale < 0.0f ? 0.0f : scale;
        }
    }
    // Step of FixedUpdate; values below 0.0001 s are raised to it, NaN is ignored.
    void SetFixedDeltaTime(float seconds) {
        if (!std::isnan(seconds)) {
            fixedDeltaTime_ = seconds < 0.0001f ? 0.0001f : seconds;
        }
    }
    // Longest frame the game time advances by (also bounds the number of fixed steps per frame); NaN is
    // ignored.
    void SetMaximumDeltaTime(float seconds) {
        if (!std::isnan(seconds)) {
            maximumDeltaTime_ = seconds < 0.0001f ? 0.0001f : seconds;
        }
    }

  private:
    friend class Player;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    float fixedDeltaTime_ = 0.02f;
    float timeScale_ = 1.0f;
    float maximumDeltaTime_ = 1.0f / 3.0f;
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    double fixedTime_ = 0.0;
    double realtime_ = 0.0;
    double accumulator_ = 0.0;
    std::uint64_t frameCount_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace engine
