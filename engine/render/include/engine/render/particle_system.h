#pragma once
// Particle systems: playback state and a small CPU simulation (emission, lifetime, straight motion).

#include <engine/core/component.h>
#include <engine/math.h>
#include <engine/services/random.h>

#include <cstdint>
#include <vector>

namespace engine {

enum class ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 };

struct Particle {
    Vector3 position;  // world space
    Vector3 velocity;
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
    Color color = Color::White();
};

// Emits along its transform's forward inside a cone of `coneAngle` degrees, from the object's position.
// States: stopped → Play() → playing (emitting) → Stop() → still playing while particles live (not
// emitting) → stopped. A non-looping system stops emitting after `duration`. Pause() freezes it.
// Play, Stop, Pause and Clear also reach particle systems on child objects unless withChildren is false.
// The particle buffer is sized to maxParticles when playing starts, so a steady frame allocates nothing.
// The simulation runs in Update with the frame's delta time; Simulate(dt) advances it by hand.
class ParticleSystem : public Component {
  public:
    ParticleSystem();  // not playing, no particles

    // Settings (the "main" and "emission" modules of a particle editor).
    float duration = 5.0f;
    bool loop = true;
    // Off by default: a system starts only when asked to, so scene code states when effects run.
    bool playOnAwake = false;
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    Color startColor = Color::White();
    float coneAngle = 25.0f;
    float simulationSpeed = 1.0f;
    float emissionRate = 10.0f;    // particles per second while emitting
    std::uint32_t randomSeed = 0;  // read when the component awakes

    int MaxParticles() const { return maxParticles_; }
    void SetMaxParticles(int count);

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    // Emits `count` particles at once (whatever the state), up to the maximum.
    void Emit(int count);

    bool IsPlaying() const { return playing_; }
    bool IsEmitting() const { return emitting_; }
    bool IsPaused() const { return paused_; }
    bool IsStopped() const { return !playing_ && !paused_; }
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    // Seconds into the current cycle of `duration`.
    float Time() const { return time_; }
    const std::vector<Particle>& Particles() const { return particles_; }

    void Simulate(float deltaTime);

  protected:
    void Awake() override;
    void Update() override;

  private:
    template <typename Fn>
    void ForEach(bool withChildren, Fn&& fn);
    void SpawnOne();

    int maxParticles_ = 1000;
    std::vector<Particle> particles_;
    Random random_;
    float time_ = 0.0f;
    float emitDebt_ = 0.0f;
    bool playing_ = false;
    bool emitting_ = false;
    bool paused_ = false;
};

}  // namespace engine
