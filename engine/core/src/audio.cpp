/*
 * Mixes one-shot voices and looping slots into a block of float samples. Play and SetLoop only
 * fill in voice records; Mix later advances each record through its clip and adds it to the
 * output. One mutex guards the voices, loops, bus switches and cue history, so a change lands
 * between two blocks and not inside one.
 */
#include <engine/core/audio.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

// The finite test comes first because std::clamp would pass a NaN through. Infinity also becomes
// 0, not 1.
float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

std::size_t BusIndex(AudioBus bus) {
    return bus == AudioBus::Music ? 1u : 0u;
}

}  // namespace

AudioMixer::AudioMixer() = default;

void AudioMixer::SetBusEnabled(AudioBus bus, bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_[BusIndex(bus)] = enabled;
}

bool AudioMixer::BusEnabled(AudioBus bus) const {
    std::lock_guard lock(mutex_);
    return enabled_[BusIndex(bus)];
}

void AudioMixer::Play(std::shared_ptr<const AudioClip> clip, AudioBus bus, float volume) {
    if (clip == nullptr) {
        return;
    }
    std::lock_guard lock(mutex_);
    const float v = Clamp01(volume);
    // A cue on a disabled bus or at zero volume is still counted and recorded but takes no voice,
    // so enabling the bus later does not bring it in halfway.
    const bool audible = enabled_[BusIndex(bus)] && v > 0.0f;
    history_[cues_ % kHistory] = AudioCue{clip, bus, v, audible};
    ++cues_;
    if (!audible) {
        return;
    }
    // Voices are handed out in rotation, so when all are busy the new cue cuts off the one started
    // longest ago.
    Voice& voice = voices_[nextVoice_];
    nextVoice_ = (nextVoice_ + 1) % kVoices;
    voice = Voice{std::move(clip), bus, v, 0.0, 1.0f, false};
}

void AudioMixer::SetLoop(std::size_t slot, std::shared_ptr<const AudioClip> clip, AudioBus bus, float volume,
                         float pitch) {
    if (slot >= kLoops) {
        throw std::out_of_range("AudioMixer::SetLoop: slot " + std::to_string(slot) + " is not below " +
                                std::to_string(kLoops));
    }
    std::lock_guard lock(mutex_);
    Voice& loop = loops_[slot];
    // Passing the same clip again keeps its position, so volume and pitch can be changed without a
    // restart. A null clip silences the slot.
    if (loop.clip != clip) {
        loop.clip = std::move(clip);
        loop.position = 0.0;
    }
    loop.bus = bus;
    loop.volume = Clamp01(volume);
    // The positive lower limit keeps the position moving forward.
    loop.pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.05f, 8.0f) : 1.0f;
    loop.looping = true;
}

AudioLoopState AudioMixer::Loop(std::size_t slot) const {
    std::lock_guard lock(mutex_);
    if (slot >= kLoops) {
        return {};
    }
    const Voice& loop = loops_[slot];
    return {loop.clip, loop.bus, loop.volume, loop.pitch,
            loop.clip != nullptr && enabled_[BusIndex(loop.bus)] && loop.volume > 0.0f};
}

std::uint64_t AudioMixer::CueCount() const {
    std::lock_guard lock(mutex_);
    return cues_;
}

std::vector<AudioCue> AudioMixer::RecentCues() const {
    std::lock_guard lock(mutex_);
    std::vector<AudioCue> out;
    // Oldest first: if kHistory were 4, after 6 cues the loop would run from 2 to 5 and read
    // entries 2, 3, 0, 1.
    const std::uint64_t first = cues_ > kHistory ? cues_ - kHistory : 0;
    for (std::uint64_t i = first; i < cues_; ++i) {
        out.push_back(history_[i % kHistory]);
    }
    return out;
}

float AudioMixer::Sample(const AudioClip& clip, double position, bool looping) {
    const std::size_t n = clip.samples.size();
    if (n == 0) {
        return 0.0f;
    }
    // Linear between neighbours, so a pitched loop does not alias into a buzz.
    const auto i = static_cast<std::size_t>(position);
    const float t = static_cast<float>(position - static_cast<double>(i));
    const float a = clip.samples[i % n];
    // Past the last sample a loop blends towards its first one and a one-shot towards silence.
    const float b = i + 1 < n ? clip.samples[i + 1] : (looping ? clip.samples[0] : 0.0f);
    return a + (b - a) * t;
}

// Adds to what out already holds, so the caller must initialise it.
void AudioMixer::Mix(float* out, std::size_t frames) {
    std::lock_guard lock(mutex_);
    auto run = [&](Voice& voice) {
        if (voice.clip == nullptr) {
            return;
        }
        const double n = static_cast<double>(voice.clip->samples.size());
        if (n <= 0.0) {
            voice.clip.reset();
            return;
        }
        // An inaudible voice still advances, so it comes back where it would have been.
        const bool audible = enabled_[BusIndex(voice.bus)] && voice.volume > 0.0f;
        for (std::size_t f = 0; f < frames; ++f) {
            if (voice.position >= n) {
                if (!voice.looping) {
                    voice.clip.reset();
                    return;
                }
                // Keeps the fraction, so the loop stays in time: 10.5 in a clip of 10 samples
                // becomes 0.5.
                voice.position = std::fmod(voice.position, n);
            }
            if (audible) {
                out[f] += voice.volume * Sample(*voice.clip, voice.position, voice.looping);
            }
            voice.position += voice.pitch;
        }
    };
    for (Voice& voice : voices_) {
        run(voice);
    }
    for (Voice& loop : loops_) {
        run(loop);
    }
    for (std::size_t f = 0; f < frames; ++f) {
        out[f] = std::clamp(out[f], -1.0f, 1.0f);
    }
}

}  // namespace engine
