/*
 * Spawns particles in a cone, moves them in straight lines and removes them when their lifetime is
 * over. Update feeds the frame time to Simulate, which ages the existing particles first and then
 * emits new ones. Three flags steer this: playing_ lets Simulate run, emitting_ lets it spawn, and
 * paused_ freezes everything while remembering the state. The list never grows past maxParticles_,
 * which SetMaxParticles and SpawnOne both uphold.
 */
#include <engine/core/player.h>
#include <engine/core/transform.h>
#include <engine/render/particle_system.h>

#include <algorithm>
#include <cmath>

namespace engine {

ParticleSystem::ParticleSystem() {}

void ParticleSystem::SetMaxParticles(int count) {
    maxParticles_ = std::max(0, count);
    if (particles_.size() > static_cast<std::size_t>(maxParticles_)) {
        // Lowering the limit cuts off particles at the end of the list at once.
        particles_.resize(static_cast<std::size_t>(maxParticles_));
    }
    particles_.reserve(static_cast<std::size_t>(maxParticles_));
}

template <typename Fn>
void ParticleSystem::ForEach(bool withChildren, Fn&& fn) {
    if (!withChildren) {
        fn(*this);
        return;
    }
    for (ParticleSystem* ps : GetComponentsInChildren<ParticleSystem>(true)) {
        fn(*ps);
    }
}

void ParticleSystem::Awake() {
    // Seeding here makes the random directions repeat for the same randomSeed.
    random_.Seed(randomSeed);
    if (playOnAwake) {
        Play(false);
    }
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        // The buffer is sized here, not per frame: emission then never allocates.
        ps.particles_.reserve(static_cast<std::size_t>(ps.maxParticles_));
        if (!ps.playing_ || !ps.emitting_) {
            // Only a system that is neither playing nor paused starts over; after a Pause, the
            // clock and the owed fraction carry on.
            if (!ps.playing_ && !ps.paused_) {
                ps.time_ = 0.0f;
                ps.emitDebt_ = 0.0f;
            }
            ps.playing_ = true;
            ps.emitting_ = true;
        }
        ps.paused_ = false;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForEach(withChildren, [behavior](ParticleSystem& ps) {
        ps.emitting_ = false;
        ps.paused_ = false;
        ps.time_ = 0.0f;
        ps.emitDebt_ = 0.0f;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) {
            ps.particles_.clear();
        }
        // While particles remain the system keeps playing, so Simulate can let them die out; it
        // clears the flag after the last one.
        ps.playing_ = !ps.particles_.empty();
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        if (ps.playing_) {
            ps.paused_ = true;
            // emitting_ is left alone, so Play can resume where the system stood.
            ps.playing_ = false;
        }
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        ps.particles_.clear();
        if (!ps.emitting_) {
            ps.playing_ = false;
        }
    });
}

void ParticleSystem::SpawnOne() {
    if (particles_.size() >= static_cast<std::size_t>(maxParticles_)) {
        return;
    }
    const Transform& t = transform();
    // A direction inside the cone: tilt off forward by up to coneAngle, around a random azimuth.
    float tilt = random_.Range(0.0f, coneAngle) * mathf::kDeg2Rad;
    float azimuth = random_.Range(0.0f, 2.0f * mathf::kPi);
    // A unit vector with z as forward: a tilt of 0 gives (0, 0, 1), and 30 degrees gives z of
    // about 0.87 with 0.5 sideways.
    Vector3 local{std::sin(tilt) * std::cos(azimuth), std::sin(tilt) * std::sin(azimuth), std::cos(tilt)};
    Particle p;
    p.position = t.Position();
    p.velocity = t.Rotation() * local * startSpeed;
    p.lifetime = std::max(startLifetime, 1e-4f);
    p.size = startSize;
    p.color = startColor;
    particles_.push_back(p);
}

void ParticleSystem::Emit(int count) {
    particles_.reserve(static_cast<std::size_t>(maxParticles_));
    for (int i = 0; i < count; ++i) {
        SpawnOne();
    }
    if (!particles_.empty()) {
        // A burst wakes a stopped system so that its particles move, but does not lift a pause.
        // emitting_ stays as it was.
        playing_ = playing_ || !paused_;
    }
}

void ParticleSystem::Simulate(float deltaTime) {
    // Written as a negated comparison so that a NaN time step is turned away too.
    if (paused_ || !playing_ || !(deltaTime > 0.0f)) {
        return;
    }
    const float dt = deltaTime * std::max(0.0f, simulationSpeed);
    // Runs before emission, so particles born in this step start at the emitter with age 0.
    for (Particle& p : particles_) {
        p.age += dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (emitting_) {
        float emitTime = dt;
        time_ += dt;
        if (time_ >= duration) {
            if (loop && duration > 0.0f) {
                // Keeps the overshoot: with duration 5, a step from 4.9 to 5.2 goes on at 0.2.
                time_ = std::fmod(time_, duration);
            } else {
                // Only the part of the step before the end emits: a step of 0.3 that reaches 5.2
                // with duration 5 counts as 0.1.
                emitTime -= time_ - duration;
                time_ = duration;
                emitting_ = false;
            }
        }
        // An infinite rate over no time is NaN, which would stop emission for good.
        const float due = std::max(0.0f, emissionRate) * std::max(0.0f, emitTime);
        // Fractions add up over steps. Rate 10 at 0.016 s owes 0.16 a step, so the seventh reaches
        // 1.12, spawns one particle and keeps 0.12.
        emitDebt_ += due > 0.0f ? due : 0.0f;
        if (emitDebt_ >= 1.0f) {
            // Counted as a whole: past 2^24 (or at infinity) a float no longer drops by one. What the free
            // slots cannot take is lost, as SpawnOne would refuse it one by one.
            const float owed = std::floor(emitDebt_);
            const std::size_t room = static_cast<std::size_t>(maxParticles_) - particles_.size();
            // Compared as floats before the cast, since converting an infinite or too large float
            // to an integer is undefined.
            const std::size_t spawn = owed < static_cast<float>(room) ? static_cast<std::size_t>(owed) : room;
            for (std::size_t i = 0; i < spawn; ++i) {
                SpawnOne();
            }
            emitDebt_ = std::isfinite(emitDebt_) ? emitDebt_ - owed : 0.0f;
        }
    }
    if (!emitting_ && particles_.empty()) {
        playing_ = false;
    }
}

void ParticleSystem::Update() {
    Simulate(GetPlayer().GetTime().DeltaTime());
}

}  // namespace engine
