#pragma once
// AudioMixer: what the game plays, as state the backends share. The game thread starts one-shot cues
// and sets looping voices on two buses (effects, music), each of which can be switched off; a backend
// with a sound device pulls mixed samples from its audio thread (Mix), and one without (headless) never
// does, so a silent run keeps the same record of what was played: the recent cues with their volumes,
// and each loop's volume and pitch.
//
// Clips are mono float samples at kSampleRate made by whoever plays them (the game generates its own).
// Threading: every member locks one mutex; Mix is the only call meant for the audio thread. Playing
// allocates nothing once the mixer exists (fixed voice, loop and history slots).
//
// Ownership: each Backend owns one; clips are shared with the voices that play them.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

enum class AudioBus : std::uint8_t { Effects, Music };

struct AudioClip {
    std::string name;
    std::vector<float> samples;  // mono, -1..1, at AudioMixer::kSampleRate
};

// One Play call as the mixer took it.
struct AudioCue {
    std::shared_ptr<const AudioClip> clip;
    AudioBus bus = AudioBus::Effects;
    float volume = 0.0f;   // as asked, clamped to 0..1
    bool audible = false;  // its bus was on (a cue on a switched-off bus is recorded, not voiced)
};

struct AudioLoopState {
    std::shared_ptr<const AudioClip> clip;  // null: the slot is silent
    AudioBus bus = AudioBus::Effects;
    float volume = 0.0f;
    float pitch = 1.0f;  // playback rate
    bool audible = false;
};

class AudioMixer {
  public:
    static constexpr int kSampleRate = 44100;
    static constexpr std::size_t kVoices = 16;  // one-shots at once; the oldest gives way
    static constexpr std::size_t kLoops = 4;
    static constexpr std::size_t kHistory = 64;

    AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    void SetBusEnabled(AudioBus bus, bool enabled);
    bool BusEnabled(AudioBus bus) const;

    // Starts `clip` once at `volume` (0..1); a null clip is ignored.
    void Play(std::shared_ptr<const AudioClip> clip, AudioBus bus, float volume);
    // Sets looping slot `slot` (< kLoops): its clip (null silences it), volume and playback rate. Changing
    // only volume or pitch keeps the loop's place, so a hum glides instead of restarting.
    void SetLoop(std::size_t slot, std::shared_ptr<const AudioClip> clip, AudioBus bus, float volume,
                 float pitch = 1.0f);
    AudioLoopState Loop(std::size_t slot) const;

    // Cues played so far (all of them, including those on a switched-off bus).
    std::uint64_t CueCount() const;
    // The last kHistory cues, oldest first.
    std::vector<AudioCue> RecentCues() const;

    // Adds the mix of every audible voice to `out` (mono, `frames` samples), clamped to -1..1.
    void Mix(float* out, std::size_t frames);

  private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        AudioBus bus = AudioBus::Effects;
        float volume = 0.0f;
        double position = 0.0;
        float pitch = 1.0f;
        bool looping = false;
    };
    static float Sample(const AudioClip& clip, double position, bool looping);

    mutable std::mutex mutex_;
    std::array<bool, 2> enabled_{true, true};
    std::array<Voice, kVoices> voices_{};
    std::size_t nextVoice_ = 0;
    std::array<Voice, kLoops> loops_{};
    std::array<AudioCue, kHistory> history_{};
    std::uint64_t cues_ = 0;
};

}  // namespace engine
