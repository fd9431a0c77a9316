/*
 * Checks the mixer by rendering a few frames into a buffer and comparing samples. Clips have
 * constant or rising values, so an expected sample is simply clip value times volume. The recorded
 * cues and loop states are read as well, since they tell what was asked for even when a bus is off
 * and nothing sounds.
 */
#include <engine/core/audio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace engine {
namespace {

std::shared_ptr<const AudioClip> Constant(const char* name, float value, std::size_t length) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->samples.assign(length, value);
    return clip;
}

std::vector<float> MixOf(AudioMixer& mixer, std::size_t frames) {
    std::vector<float> out(frames, 0.0f);
    mixer.Mix(out.data(), out.size());
    return out;
}

TEST(AudioMixer, OneShotsPlayOnceAtTheirVolumeAndSwitchedOffBusesAreRecordedSilent) {
    AudioMixer mixer;
    const auto click = Constant("click", 0.5f, 4);
    mixer.Play(click, AudioBus::Effects, 0.5f);
    std::vector<float> out = MixOf(mixer, 8);
    // 0.5 from the clip times 0.5 volume gives 0.25, for the clip's four samples.
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[3], 0.25f);
    EXPECT_FLOAT_EQ(out[4], 0.0f) << "a one-shot ends with its clip";
    EXPECT_FLOAT_EQ(MixOf(mixer, 4)[0], 0.0f);

    mixer.SetBusEnabled(AudioBus::Effects, false);
    mixer.Play(click, AudioBus::Effects, 2.0f);  // clamped
    mixer.Play(click, AudioBus::Music, 1.0f);
    out = MixOf(mixer, 2);
    EXPECT_FLOAT_EQ(out[0], 0.5f) << "only the music cue sounds";
    const std::vector<AudioCue> cues = mixer.RecentCues();
    ASSERT_EQ(cues.size(), 3u);
    EXPECT_EQ(cues[1].clip->name, "click");
    EXPECT_FLOAT_EQ(cues[1].volume, 1.0f);
    EXPECT_FALSE(cues[1].audible);
    EXPECT_TRUE(cues[2].audible);
    // audible is fixed when the cue is played: this one stays true although its bus was switched
    // off later.
    EXPECT_TRUE(cues[0].audible);
}

TEST(AudioMixer, LoopsWrapKeepTheirPlaceWhenOnlyVolumeOrPitchChangeAndStopWhenCleared) {
    AudioMixer mixer;
    auto ramp = std::make_shared<AudioClip>();
    ramp->name = "ramp";
    ramp->samples = {0.0f, 0.1f, 0.2f, 0.3f};
    mixer.SetLoop(0, ramp, AudioBus::Effects, 1.0f);
    // Six frames over four samples read positions 0, 1, 2, 3, 0, 1, so the loop next stands at
    // sample 2.
    std::vector<float> out = MixOf(mixer, 6);
    EXPECT_FLOAT_EQ(out[4], 0.0f);
    EXPECT_FLOAT_EQ(out[5], 0.1f) << "wrapped";
    mixer.SetLoop(0, ramp, AudioBus::Effects, 0.5f, 2.0f);
    out = MixOf(mixer, 1);
    // 0.2 at half volume is 0.1; a loop started over would give 0 here. The new pitch only changes
    // how far the next step goes.
    EXPECT_FLOAT_EQ(out[0], 0.1f) << "kept its place (sample 2 at half volume)";
    EXPECT_FLOAT_EQ(mixer.Loop(0).pitch, 2.0f);
    EXPECT_TRUE(mixer.Loop(0).audible);

    mixer.SetBusEnabled(AudioBus::Effects, false);
    EXPECT_FALSE(mixer.Loop(0).audible);
    EXPECT_FLOAT_EQ(MixOf(mixer, 3)[0], 0.0f);
    mixer.SetBusEnabled(AudioBus::Effects, true);
    mixer.SetLoop(0, nullptr, AudioBus::Effects, 1.0f);
    EXPECT_FLOAT_EQ(MixOf(mixer, 3)[1], 0.0f);
    // kLoops is the number of slots, so the last valid index is one less.
    EXPECT_THROW(mixer.SetLoop(AudioMixer::kLoops, ramp, AudioBus::Music, 1.0f), std::out_of_range);
}

TEST(AudioMixer, ManyVoicesClampAndTheHistoryKeepsTheLatest) {
    AudioMixer mixer;
    const auto loud = Constant("loud", 1.0f, 16);
    for (int i = 0; i < 100; ++i) {
        mixer.Play(loud, AudioBus::Effects, 1.0f);
    }
    const std::vector<float> out = MixOf(mixer, 4);
    EXPECT_FLOAT_EQ(out[0], 1.0f) << "clamped, never past full scale";
    // CueCount counts all plays, while the kept history is cut to kHistory.
    EXPECT_EQ(mixer.CueCount(), 100u);
    EXPECT_EQ(mixer.RecentCues().size(), AudioMixer::kHistory);
    // NaN volume and pitch are treated as silence and normal rate.
    mixer.SetLoop(1, loud, AudioBus::Music, std::nanf(""), std::nanf(""));
    EXPECT_FLOAT_EQ(mixer.Loop(1).volume, 0.0f);
    EXPECT_FLOAT_EQ(mixer.Loop(1).pitch, 1.0f);
}

}  // namespace
}  // namespace engine
