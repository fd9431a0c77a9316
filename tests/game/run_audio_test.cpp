// The drill run's sound, on the headless backend's silent mixer: the hum follows the speed, clicks and
// the jingle come with the presses and the win window, and the saved switches mute effects and music at
// once and after a restart.
#include "game_world.h"

#include <drill/autoplayer.h>
#include <drill/run_audio.h>
#include <drill/run_windows.h>

#include <fw/data/data_container.h>
#include <fw/settings/settings_data.h>
#include <fw/settings/settings_services.h>

#include <engine/ui/rect_transform.h>
#include <engine/ui/selectable.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace drill {
namespace {

// The player's records over a temporary folder, with the settings record and services as the
// composition installs them.
class SettingsInstaller final : public engine::di::Installer {
  public:
    explicit SettingsInstaller(std::shared_ptr<fw::data::DataContainer> data) : data_(std::move(data)) {}
    void InstallBindings(engine::di::Container& container) override {
        container.BindInstance(*data_);
        fw::settings::RegisterSettingsData(container);
        fw::settings::BindSettingsServices(container);
    }

  private:
    std::shared_ptr<fw::data::DataContainer> data_;
};

struct AudioWorld {
    explicit AudioWorld(const std::filesystem::path& folder)
        : data(std::make_shared<fw::data::DataContainer>(folder)),
          g(LoadGameConfig(DefaultAssetsDir()), 7, {}, {std::make_shared<SettingsInstaller>(data)}) {}
    engine::AudioMixer& Mixer() { return g.world.Backend().Audio(); }
    fw::settings::SettingsData& Settings() { return data->GetData<fw::settings::SettingsData>(); }
    // Names of the cues played since `from` (a CueCount), audible ones only unless `all`.
    std::vector<std::string> Cues(std::uint64_t from, bool all = false) {
        std::vector<std::string> out;
        const std::vector<engine::AudioCue> cues = Mixer().RecentCues();
        const std::uint64_t first = Mixer().CueCount() - cues.size();
        for (std::size_t i = 0; i < cues.size(); ++i) {
            if (first + i >= from && (all || cues[i].audible)) {
                out.push_back(cues[i].clip->name);
            }
        }
        return out;
    }

    std::shared_ptr<fw::data::DataContainer> data;
    testing::GameWorld g;
};

struct RunAudioTest : ::testing::Test {
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("drill_audio_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(RunAudioTest, HumFollowsTheSpeedAndPressesAndTheWinWindowAreHeard) {
    AudioWorld a(folder);
    a.g.world.Step(2);
    LevelInfoWindow& window = *a.g.Find<LevelInfoWindow>();
    const engine::AudioLoopState still = a.Mixer().Loop(RunAudio::kHumSlot);
    ASSERT_NE(still.clip, nullptr);
    EXPECT_EQ(still.clip->name, "DrillHum");
    EXPECT_FALSE(still.audible) << "a stopped rig makes no hum";
    const engine::AudioLoopState music = a.Mixer().Loop(RunAudio::kMusicSlot);
    EXPECT_TRUE(music.audible);
    EXPECT_EQ(music.bus, engine::AudioBus::Music);
    EXPECT_FLOAT_EQ(music.volume, RunAudio::kMusicVolume);

    float lastVolume = 0.0f, lastPitch = 0.0f;
    for (const float speed : {0.3f, 0.6f, 1.0f}) {
        window.SpeedSlider()->SetValue(speed);
        a.g.world.Step(1);
        const engine::AudioLoopState hum = a.Mixer().Loop(RunAudio::kHumSlot);
        EXPECT_TRUE(hum.audible);
        EXPECT_GT(hum.volume, lastVolume) << "louder at " << speed;
        EXPECT_GT(hum.pitch, lastPitch) << "higher at " << speed;
        lastVolume = hum.volume;
        lastPitch = hum.pitch;
    }
    EXPECT_FLOAT_EQ(lastVolume, RunAudio::kHumVolume);

    const std::uint64_t before = a.Mixer().CueCount();
    a.g.world.Click([&] {
        const engine::Rect r = engine::ui::AsRect(window.ChangeDrillButton()->transform())->ScreenRect();
        return engine::Vector2{r.x + r.width / 2, r.y + r.height / 2};
    }());
    a.g.world.Step(1);
    EXPECT_EQ(a.Cues(before), (std::vector<std::string>{"Click"})) << "the head switch";

    WinWindow& win = *a.g.Find<WinWindow>();
    ASSERT_TRUE(a.g.world.StepUntil([&] { return win.WinButton()->IsInteractable(); }, 60 * 60));
    EXPECT_FALSE(a.Mixer().Loop(RunAudio::kHumSlot).audible) << "the rig stopped at the end";
    EXPECT_EQ(a.Cues(before + 1), (std::vector<std::string>{"WinJingle"}));
    win.WinButton()->Press();
    a.g.world.Step(2);
    EXPECT_EQ(a.Cues(before + 2), (std::vector<std::string>{"Click"}));
}

TEST_F(RunAudioTest, SwitchesMuteEffectsAndMusicAtOnceAndAfterARestart) {
    {
        AudioWorld a(folder);
        a.g.world.Step(2);
        a.g.Find<LevelInfoWindow>()->SpeedSlider()->SetValue(1.0f);
        a.g.world.Step(1);
        ASSERT_TRUE(a.Mixer().Loop(RunAudio::kHumSlot).audible);

        a.Settings().SetSoundEnabled(false);
        a.g.world.Step(1);
        EXPECT_FALSE(a.Mixer().Loop(RunAudio::kHumSlot).audible) << "muted at once";
        EXPECT_TRUE(a.Mixer().Loop(RunAudio::kMusicSlot).audible) << "the sound switch leaves the music";
        EXPECT_FALSE(a.g.Scene().Resolve<fw::settings::ISoundService>().IsEnabled());
        const std::uint64_t before = a.Mixer().CueCount();
        a.g.Find<LevelInfoWindow>()->ChangeDrillButton()->Press();
        a.g.world.Step(1);
        EXPECT_EQ(a.Cues(before, true), (std::vector<std::string>{"Click"})) << "recorded";
        EXPECT_TRUE(a.Cues(before).empty()) << "but not heard";

        a.Settings().SetMusicEnabled(false);
        a.g.world.Step(1);
        EXPECT_FALSE(a.Mixer().Loop(RunAudio::kMusicSlot).audible);
        EXPECT_FALSE(a.g.Scene().Resolve<fw::settings::IMusicService>().IsEnabled());
        a.Settings().SetMusicEnabled(true);
        a.g.world.Step(1);
        EXPECT_TRUE(a.Mixer().Loop(RunAudio::kMusicSlot).audible);
        ASSERT_TRUE(a.data->Save());
    }
    // Started again over the saved record (sound off, music on): a whole scripted run plays no effect.
    AudioWorld a(folder);
    ASSERT_FALSE(a.Settings().SoundEnabled());
    Autoplayer player(a.g.world.Player(), 1, 3);
    player.Attach();
    int humFrames = 0;
    ASSERT_TRUE(a.g.world.StepUntil(
        [&] {
            humFrames += a.Mixer().Loop(RunAudio::kHumSlot).audible ? 1 : 0;
            return player.Done();
        },
        20000));
    EXPECT_EQ(humFrames, 0);
    EXPECT_GE(a.Cues(0, true).size(), 3u) << "the presses and the jingle were played";
    EXPECT_TRUE(a.Cues(0).empty()) << "and none was heard";
    EXPECT_TRUE(a.Mixer().Loop(RunAudio::kMusicSlot).audible);
}

}  // namespace
}  // namespace drill
