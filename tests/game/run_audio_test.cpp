// The drill run's sound, on the headless backend's silent mixer: the hum follows the speed, clicks and
// the jingle come with the presses and the win window, and the saved switches mute effects and music at
// once and after a restart; in the campaign the framework's end windows play the jingle and the sting.
#include "game_world.h"

#include <drill/autoplayer.h>
#include <drill/campaign.h>
#include <drill/run_audio.h>
#include <drill/run_windows.h>

#include <fw/app/app_root.h>
#include <fw/data/data_container.h>
#include <fw/screens/end_windows.h>
#include <fw/settings/settings_data.h>
#include <fw/settings/settings_services.h>

#include <engine/ui/rect_transform.h>
#include <engine/ui/selectable.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace drill {
namespace {

// The player's records over a temporary folder, with the settings record and services as the
// composition installs them.
class SettingsInstaller final : public engine::di::Installer {
  public:
    // The data container is shared with the caller, so a test can flip a switch through its own
    // pointer while the services bound here are running in the scene.
    explicit SettingsInstaller(std::shared_ptr<fw::data::DataContainer> data) : data_(std::move(data)) {}
    void InstallBindings(engine::di::Container& container) override {
        container.BindInstance(*data_);
        fw::settings::RegisterSettingsData(container);
        fw::settings::BindSettingsServices(container);
    }

  private:
    std::shared_ptr<fw::data::DataContainer> data_;
};

// Names of the cues `mixer` played since `from` (a CueCount), audible ones only unless `all`.
std::vector<std::string> CueNames(const engine::AudioMixer& mixer, std::uint64_t from, bool all = false) {
    std::vector<std::string> out;
    const std::vector<engine::AudioCue> cues = mixer.RecentCues();
    // Number of the oldest cue still in the recent list, counted from the mixer's start. With 10
    // cues played and 4 kept, `first` is 6, and a `from` of 8 lets through the entries at i = 2
    // and 3. Cues that have dropped off the list can't be returned, so a caller has to ask soon
    // enough.
    const std::uint64_t first = mixer.CueCount() - cues.size();
    for (std::size_t i = 0; i < cues.size(); ++i) {
        // `from` is inclusive: a CueCount taken just before an action is the number the next cue
        // will get.
        if (first + i >= from && (all || cues[i].audible)) {
            out.push_back(cues[i].clip->name);
        }
    }
    return out;
}

struct AudioWorld {
    explicit AudioWorld(const std::filesystem::path& folder)
        : data(std::make_shared<fw::data::DataContainer>(folder)),
          g(LoadGameConfig(DefaultAssetsDir()), 7, {}, {std::make_shared<SettingsInstaller>(data)}) {}
    // The mixer belongs to this world's backend, so a second AudioWorld over the same folder
    // counts its cues from its own start and shares only the saved records.
    engine::AudioMixer& Mixer() { return g.world.Backend().Audio(); }
    fw::settings::SettingsData& Settings() { return data->GetData<fw::settings::SettingsData>(); }
    std::vector<std::string> Cues(std::uint64_t from, bool all = false) {
        return CueNames(Mixer(), from, all);
    }

    // Declared before `g` because members are initialised in this order and the installer handed
    // to `g` takes this pointer; on destruction the game world goes first.
    std::shared_ptr<fw::data::DataContainer> data;
    testing::GameWorld g;
};

struct RunAudioTest : ::testing::Test {
    void SetUp() override {
        // The test's name is part of the path, which keeps the saved switches of one test away
        // from another.
        folder = std::filesystem::temp_directory_path() /
                 ("drill_audio_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an interrupted run would bring its saved switches into this one.
        // Removing a folder that doesn't exist is not an error.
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
    // Fatal, because the next line reads through the clip. The hum's slot is expected to hold its
    // clip even at speed 0; only `audible` tells that the rig is stopped.
    ASSERT_NE(still.clip, nullptr);
    EXPECT_EQ(still.clip->name, "DrillHum");
    EXPECT_FALSE(still.audible) << "a stopped rig makes no hum";
    const engine::AudioLoopState music = a.Mixer().Loop(RunAudio::kMusicSlot);
    EXPECT_TRUE(music.audible);
    EXPECT_EQ(music.bus, engine::AudioBus::Music);
    EXPECT_FLOAT_EQ(music.volume, RunAudio::kMusicVolume);

    // Starting from 0 makes the first speed prove a positive volume and pitch, and each later one
    // has to beat the one before it.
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
    // After the loop this is the volume at speed 1, so the constant is the hum's loudness at full
    // speed, not a factor on top of it.
    EXPECT_FLOAT_EQ(lastVolume, RunAudio::kHumVolume);

    // Taken after the start-up and the slider changes, so cues from those can't mix with the
    // presses below. It stays the base for the rest of the test: +0 is the head switch, +1 the
    // jingle, +2 the win button.
    const std::uint64_t before = a.Mixer().CueCount();
    // A touch at the centre of the button's screen rectangle, so the press goes through the input
    // path instead of calling Press() directly.
    a.g.world.Click([&] {
        const engine::Rect r = engine::ui::AsRect(window.ChangeDrillButton()->transform())->ScreenRect();
        return engine::Vector2{r.x + r.width / 2, r.y + r.height / 2};
    }());
    a.g.world.Step(1);
    EXPECT_EQ(a.Cues(before), (std::vector<std::string>{"Click"})) << "the head switch";

    WinWindow& win = *a.g.Find<WinWindow>();
    ASSERT_TRUE(a.g.world.StepUntil([&] { return win.WinButton()->IsInteractable(); }, 60 * 60));
    EXPECT_FALSE(a.Mixer().Loop(RunAudio::kHumSlot).audible) << "the rig stopped at the end";
    // Skips the one Click checked above. The exact match also proves that nothing else sounded
    // between the head switch and the win button becoming ready.
    EXPECT_EQ(a.Cues(before + 1), (std::vector<std::string>{"WinJingle"}));
    win.WinButton()->Press();
    a.g.world.Step(2);
    EXPECT_EQ(a.Cues(before + 2), (std::vector<std::string>{"Click"}));
}

TEST_F(RunAudioTest, SwitchesMuteEffectsAndMusicAtOnceAndAfterARestart) {
    {
        // Lives in its own block so that the first world is gone before the second one opens the
        // same folder.
        AudioWorld a(folder);
        a.g.world.Step(2);
        a.g.Find<LevelInfoWindow>()->SpeedSlider()->SetValue(1.0f);
        a.g.world.Step(1);
        // Without a hum to begin with, the muted check below would pass for the wrong reason.
        ASSERT_TRUE(a.Mixer().Loop(RunAudio::kHumSlot).audible);

        a.Settings().SetSoundEnabled(false);
        a.g.world.Step(1);
        EXPECT_FALSE(a.Mixer().Loop(RunAudio::kHumSlot).audible) << "muted at once";
        EXPECT_TRUE(a.Mixer().Loop(RunAudio::kMusicSlot).audible) << "the sound switch leaves the music";
        EXPECT_FALSE(a.g.Scene().Resolve<fw::settings::ISoundService>().IsEnabled());
        const std::uint64_t before = a.Mixer().CueCount();
        a.g.Find<LevelInfoWindow>()->ChangeDrillButton()->Press();
        a.g.world.Step(1);
        // A muted cue still enters the list and raises CueCount; only its `audible` flag is false.
        // That is why the check needs `all` here and the plain call on the next line comes back
        // empty.
        EXPECT_EQ(a.Cues(before, true), (std::vector<std::string>{"Click"})) << "recorded";
        EXPECT_TRUE(a.Cues(before).empty()) << "but not heard";

        a.Settings().SetMusicEnabled(false);
        a.g.world.Step(1);
        EXPECT_FALSE(a.Mixer().Loop(RunAudio::kMusicSlot).audible);
        EXPECT_FALSE(a.g.Scene().Resolve<fw::settings::IMusicService>().IsEnabled());
        // Music goes back on before the save, so the record holds two different values and the
        // restarted world has to restore each switch separately.
        a.Settings().SetMusicEnabled(true);
        a.g.world.Step(1);
        EXPECT_TRUE(a.Mixer().Loop(RunAudio::kMusicSlot).audible);
        ASSERT_TRUE(a.data->Save());
    }
    // Started again over the saved record (sound off, music on): a whole scripted run plays no effect.
    AudioWorld a(folder);
    // Shows that the saved value was loaded; a fresh record with the sound on would make the
    // silence checks below meaningless.
    ASSERT_FALSE(a.Settings().SoundEnabled());
    Autoplayer player(a.g.world.Player(), 1, 3);
    player.Attach();
    // Counted inside the StepUntil condition, so a hum heard briefly in mid-run is caught too, not
    // just one still sounding at the end.
    int humFrames = 0;
    ASSERT_TRUE(a.g.world.StepUntil(
        [&] {
            humFrames += a.Mixer().Loop(RunAudio::kHumSlot).audible ? 1 : 0;
            return player.Done();
        },
        20000));
    EXPECT_EQ(humFrames, 0);
    // At least two head switches and the jingle make 3. This guards the next check, which an empty
    // cue list would also satisfy.
    EXPECT_GE(a.Cues(0, true).size(), 3u) << "the presses and the jingle were played";
    EXPECT_TRUE(a.Cues(0).empty()) << "and none was heard";
    EXPECT_TRUE(a.Mixer().Loop(RunAudio::kMusicSlot).audible);
}

// The campaign as drillrun composes it, offline (so no ad is offered), over a copy of the shipped assets
// whose level list is a short level to win and one whose time runs out at once.
struct CampaignAudioWorld {
    explicit CampaignAudioWorld(const std::filesystem::path& folder) : assetsDir(folder / "assets") {
        std::filesystem::create_directories(assetsDir);
        std::filesystem::copy(DefaultAssetsDir(), assetsDir, std::filesystem::copy_options::recursive);
        // Opening the stream truncates the copied level list, and the temporary closes at the end
        // of this statement, so the whole file is on disk before the composition below is given
        // the folder.
        std::ofstream(assetsDir / "campaign" / "CampaignLevels.json") << R"({
  "loadDebugLevel": false, "levelGenerationType": 1,
  "levels": [
    { "levelId": "short", "distance": 30.0, "stages": 1,
      "rewardData": { "ItemId": "coins", "Count": 5, "Multiplier": 2 } },
    { "levelId": "hopeless", "distance": 5000.0, "stages": 1, "timeLimit": 1.0,
      "rewardData": { "ItemId": "coins", "Count": 5, "Multiplier": 2 } }
  ]
})";
        world.Backend().SetOnline(false);
        root = std::make_unique<fw::app::AppRoot>(
            world.Player(),
            MakeCampaignComposition(std::make_shared<engine::json::ConfigAssets>(assetsDir), {3}));
        // Kept for the test to check, since gtest's fatal assertions can't be used in a
        // constructor.
        start = root->Start();
    }
    engine::AudioMixer& Mixer() { return world.Backend().Audio(); }
    template <class View>
    View* Shown() {
        // Looked up again on each call, so no pointer is held across a scene change. A missing
        // scene, a missing view and an inactive view all give null.
        engine::Scene* game = world.Scenes().GetSceneByName("Game");
        View* view = game != nullptr ? game->FindFirstObjectOfType<View>(true) : nullptr;
        return view != nullptr && view->gameObject().ActiveInHierarchy() ? view : nullptr;
    }

    std::filesystem::path assetsDir;
    platform::headless::TestWorld world;
    // Declared after `world`, whose Player it runs on, so it is destroyed before it.
    std::unique_ptr<fw::app::AppRoot> root;
    std::optional<std::string> start;
};

// What was heard, frame by frame, with the end windows' openings and closings marked ("+victory",
// "-restart", ...) before the cues of the frame that showed them.
struct EndWindowTrace {
    void Poll(CampaignAudioWorld& c) {
        const bool victory = c.Shown<fw::screens::VictoryWindowView>() != nullptr;
        const bool restart = c.Shown<fw::screens::RestartWindowView>() != nullptr;
        // Only a change is recorded: a window open for 100 frames leaves one "+" and one "-"
        // marker.
        if (victory != victoryShown) {
            events.push_back(victory ? "+victory" : "-victory");
        }
        if (restart != restartShown) {
            events.push_back(restart ? "+restart" : "-restart");
        }
        victoryShown = victory;
        restartShown = restart;
        // Takes muted cues as well, so `events` tells what was played, while `heard` below tells
        // what came through.
        for (const std::string& cue : CueNames(c.Mixer(), seen, true)) {
            events.push_back(cue);
        }
        heard = CueNames(c.Mixer(), seen);
        // Moved on only after both lists are read; any earlier and `heard` would come out empty.
        seen = c.Mixer().CueCount();
    }
    // The events from the first `marker` after `from` up to the next window marker.
    std::vector<std::string> After(const std::string& marker, std::size_t from = 0) const {
        std::vector<std::string> out;
        auto it = std::find(events.begin() + static_cast<std::ptrdiff_t>(from), events.end(), marker);
        // Markers are told from cues by their first character, so no clip name may begin with '+'
        // or '-'. For "+victory", "WinJingle", "-victory", "Click", asking for "+victory" gives
        // just "WinJingle".
        for (++it; it < events.end() && (*it)[0] != '+' && (*it)[0] != '-'; ++it) {
            out.push_back(*it);
        }
        return out;
    }
    std::size_t Count(const std::string& event) const {
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
    }

    std::vector<std::string> events;
    std::vector<std::string> heard;  // the audible cues of the last frame polled
    std::uint64_t seen = 0;
    bool victoryShown = false;
    bool restartShown = false;
};

TEST_F(RunAudioTest, CampaignEndWindowsPlayTheJingleTheStingAndTheirPressesClick) {
    CampaignAudioWorld c(folder);
    ASSERT_EQ(c.start, std::nullopt);
    Autoplayer player(c.world.Player(), 3, 3);
    player.Attach();
    EndWindowTrace trace;
    // A won level, then the hopeless one out of time and restarted.
    ASSERT_TRUE(c.world.StepUntil(
        [&] {
            trace.Poll(c);
            return trace.Count("-restart") == 1;
        },
        8000));
    // One more frame is polled so that a Click recorded just after the restart window closed still
    // lands behind its marker.
    c.world.Step(1);
    trace.Poll(c);
    const std::vector<std::string> jingle{"WinJingle"};
    EXPECT_EQ(trace.After("+victory").size(), 1u);
    EXPECT_EQ(trace.After("+victory"), jingle) << "the victory window, once; no win window behind it";
    ASSERT_FALSE(trace.After("-victory").empty());
    // Only the first cue is compared, because the next level's own presses may follow before
    // another window marker.
    EXPECT_EQ(trace.After("-victory").front(), "Click") << "the press that pays";
    EXPECT_EQ(trace.After("+restart"), (std::vector<std::string>{"FailSting"}));
    ASSERT_FALSE(trace.After("-restart").empty());
    EXPECT_EQ(trace.After("-restart").front(), "Click") << "the restart press";
    // Counted over the whole trace, so a second jingle outside the victory window would fail here
    // even though After() wouldn't see it.
    EXPECT_EQ(trace.Count("WinJingle"), 1u);
    EXPECT_EQ(trace.Count("FailSting"), 1u);

    // With the sound switched off the sting is still played, on a muted bus.
    c.root->Context()
        .Project()
        .Resolve<fw::data::DataContainer>()
        .GetData<fw::settings::SettingsData>()
        .SetSoundEnabled(false);
    // Filled once, in the frame that brings the second sting, when the restarted hopeless level
    // runs out of time again. The word "nothing" keeps a silent sting distinct from a list that
    // was never filled.
    std::vector<std::string> heardAtTheSting;
    ASSERT_TRUE(c.world.StepUntil(
        [&] {
            trace.Poll(c);
            if (trace.Count("FailSting") == 2 && heardAtTheSting.empty()) {
                heardAtTheSting.push_back(trace.heard.empty() ? "nothing" : trace.heard.front());
            }
            return trace.Count("FailSting") == 2;
        },
        8000));
    EXPECT_EQ(heardAtTheSting, (std::vector<std::string>{"nothing"}));
}

}  // namespace
}  // namespace drill
