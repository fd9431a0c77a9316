#pragma once
// The game's sounds, synthesised in code (no sound files): mono float clips at the mixer's rate.
//
// - DrillHum: a 1 s seamless loop, a low motor tone with a grinding edge (played faster as the rig
//   speeds up)
// - Click: a short tick for buttons and head switches
// - WinJingle: a rising four-note arpeggio for a won level
// - FailSting: two falling notes for a failed level
// - MusicLoop: an 8 s quiet loop (bass and a soft melody), every note fading out before the next
//
// Each clip is deterministic: the same samples on every call.

#include <engine/core/audio.h>

#include <memory>

namespace drill::art {

std::shared_ptr<const engine::AudioClip> MakeDrillHum();
std::shared_ptr<const engine::AudioClip> MakeClick();
std::shared_ptr<const engine::AudioClip> MakeWinJingle();
std::shared_ptr<const engine::AudioClip> MakeFailSting();
std::shared_ptr<const engine::AudioClip> MakeMusicLoop();

// The clips, made once per process on first use.
struct SoundKit {
    std::shared_ptr<const engine::AudioClip> hum, click, jingle, music, sting;
    static const SoundKit& Shared();
};

}  // namespace drill::art
