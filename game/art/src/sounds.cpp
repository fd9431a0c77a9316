/*
 * Synthesises the game's sounds and music as float samples at the mixer's rate. Clip allocates a
 * silent buffer, and a maker then either computes each sample from a formula or mixes notes into
 * the buffer through AddNote. The noise starts from a fixed seed, so a clip comes out the same
 * each time. SoundKit::Shared builds the whole set on its first call and hands out that one copy
 * afterwards.
 */
#include <drill/art/sounds.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace drill::art {

namespace {

constexpr float kRate = static_cast<float>(engine::AudioMixer::kSampleRate);
constexpr float kTau = 6.2831853f;

std::shared_ptr<engine::AudioClip> Clip(const char* name, float seconds) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = name;
    // Silence is the needed starting point, because AddNote adds to what is there.
    clip->samples.assign(static_cast<std::size_t>(seconds * kRate), 0.0f);
    return clip;
}

// A small deterministic noise source (xorshift), -1..1.
struct Noise {
    // Must not be zero, as xorshift would then return zero for ever.
    std::uint32_t state = 0x9E3779B9u;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// A note with a quick attack and an exponential decay that reaches silence at its end.
void AddNote(engine::AudioClip& clip, float start, float length, float frequency, float volume,
             float bright) {
    // `start` must not be negative, since it becomes an unsigned index. A note running past the
    // clip's end is cut off by the loop's bound.
    const auto first = static_cast<std::size_t>(start * kRate);
    const auto count = static_cast<std::size_t>(length * kRate);
    for (std::size_t i = 0; i < count && first + i < clip.samples.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // The rise over 8 ms avoids the click of a sudden start.
        const float attack = std::min(1.0f, t / 0.008f);
        const float left = 1.0f - static_cast<float>(i) / static_cast<float>(count);
        // Squaring makes the note drop early and fade gently: halfway through, the factor is 0.25.
        const float envelope = attack * left * left;
        const float phase = kTau * frequency * t;
        // Adds the second and third harmonics. With `bright` at 0 the note is a pure sine.
        const float tone = std::sin(phase) + bright * 0.35f * std::sin(2.0f * phase) +
                           bright * 0.15f * std::sin(3.0f * phase);
        clip.samples[first + i] += volume * envelope * tone;
    }
}

}  // namespace

std::shared_ptr<const engine::AudioClip> MakeDrillHum() {
    auto clip = Clip("DrillHum", 1.0f);
    Noise noise;
    float grit = 0.0f;
    for (std::size_t i = 0; i < clip->samples.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // Whole-hertz partials repeat exactly once a second, so the loop has no seam.
        const float motor = 0.55f * std::sin(kTau * 72.0f * t) + 0.25f * std::sin(kTau * 144.0f * t) +
                            0.12f * std::sin(kTau * 216.0f * t);
        // Low-passed noise, pulsed with the cutting teeth (12 per second).
        grit += 0.08f * (noise.Next() - grit);
        const float teeth = 0.5f + 0.5f * std::sin(kTau * 12.0f * t);
        clip->samples[i] = 0.8f * motor + 0.9f * grit * teeth;
    }
    return clip;
}

std::shared_ptr<const engine::AudioClip> MakeClick() {
    auto clip = Clip("Click", 0.045f);
    Noise noise;
    for (std::size_t i = 0; i < clip->samples.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // Falls to about 0.002 by the end of the 45 ms, so the clip stops without an audible cut.
        const float decay = std::exp(-t * 140.0f);
        clip->samples[i] = decay * (0.7f * std::sin(kTau * 1850.0f * t) + 0.3f * noise.Next());
    }
    return clip;
}

std::shared_ptr<const engine::AudioClip> MakeWinJingle() {
    auto clip = Clip("WinJingle", 1.0f);
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};  // C E G C, rising
    for (int i = 0; i < 4; ++i) {
        const float start = 0.11f * static_cast<float>(i);
        // Notes start 0.11 s apart and last 0.22 s, so neighbours overlap. The last begins at 0.33
        // s and is stretched to end with the clip.
        AddNote(*clip, start, i == 3 ? 1.0f - start : 0.22f, notes[i], 0.45f, 1.0f);
    }
    return clip;
}

std::shared_ptr<const engine::AudioClip> MakeFailSting() {
    auto clip = Clip("FailSting", 0.7f);
    const float notes[] = {392.0f, 311.13f};  // G down to E flat: softer than the jingle, not a buzzer
    AddNote(*clip, 0.0f, 0.2f, notes[0], 0.4f, 0.5f);
    // 0.16 + 0.54 is the clip's full 0.7 s, so the fade reaches silence just as it ends.
    AddNote(*clip, 0.16f, 0.54f, notes[1], 0.4f, 0.5f);
    return clip;
}

std::shared_ptr<const engine::AudioClip> MakeMusicLoop() {
    auto clip = Clip("MusicLoop", 8.0f);
    // Two bars a chord (C, A minor, F, G), a beat every half second.
    const float roots[] = {130.81f, 110.0f, 87.31f, 98.0f};
    const float melody[] = {523.25f, 587.33f, 659.25f, 523.25f, 440.0f, 523.25f, 587.33f, 440.0f,
                            349.23f, 440.0f,  523.25f, 440.0f,  392.0f, 493.88f, 587.33f, 493.88f};
    for (int bar = 0; bar < 4; ++bar) {
        for (int beat = 0; beat < 4; ++beat) {
            // Four bars of four half-second beats fill the 8 s. The last bass note ends at 7.98 s,
            // so the loop restarts from silence.
            const float at = 2.0f * static_cast<float>(bar) + 0.5f * static_cast<float>(beat);
            AddNote(*clip, at, 0.48f, roots[bar], beat == 0 ? 0.5f : 0.3f, 0.3f);
            AddNote(*clip, at + 0.02f, 0.4f, melody[bar * 4 + beat], 0.22f, 0.6f);
        }
    }
    return clip;
}

const SoundKit& SoundKit::Shared() {
    // A local static is initialised once, even with several threads calling. The values are
    // positional and must follow the order of SoundKit's fields.
    static const SoundKit kit{MakeDrillHum(), MakeClick(), MakeWinJingle(), MakeMusicLoop(), MakeFailSting()};
    return kit;
}

}  // namespace drill::art
