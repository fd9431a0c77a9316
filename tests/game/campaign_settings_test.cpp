// The settings window and the rate-us popup in the campaign as drillrun composes it with the UI layer: the
// main screen's settings button opens the window, a click on the sound switch mutes the game's effects at
// once, close goes back to the main screen, and the next start applies the saved switch before anything
// plays; after the third won level the main screen asks for a rating, and five stars rate and open the store.
#include "game_world.h"

#include <drill/campaign.h>
#include <drill/run_audio.h>

#include <drill/autoplayer.h>

#include <fw/app/app_root.h>
#include <fw/rateus/rate_us.h>
#include <fw/screens/main_screen.h>
#include <fw/screens/settings_window.h>
#include <fw/settings/settings_data.h>

#include <engine/json/config_assets.h>
#include <engine/ui/rect_transform.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace drill {
namespace {

// Plays the campaign headless with its saved data in a folder of the test's own, to follow
// settings and the rating popup from click to effect. UiCampaign is one run of the app, and
// building a second one on the same folder stands for a restart. The fixture creates the folder's
// name and clears the folder before and after each test. Clicks go through screen coordinates, so
// a window has to be shown and settled before it is clicked. The checks then follow each action
// into saved data, services, the audio buses or the opened links.
platform::headless::TestWorldOptions InFolder(const std::filesystem::path& folder) {
    platform::headless::TestWorldOptions options;
    options.dataDir = folder;
    return options;
}

// One start of the campaign on a data folder, by default with the shipped assets. The folder goes
// to the world in the initialiser list, since the world takes its options when it is constructed.
// Check start before using the rest.
struct UiCampaign {
    explicit UiCampaign(const std::filesystem::path& folder,
                        std::filesystem::path assets = DefaultAssetsDir())
        : world(InFolder(folder)) {
        world.Backend().SetOnline(false);
        fw::app::AppRootOptions options =
            MakeCampaignComposition(std::make_shared<engine::json::ConfigAssets>(assets), {3});
        root = std::make_unique<fw::app::AppRoot>(world.Player(), std::move(options));
        start = root->Start();
    }
    template <class T>
    T* Shown() {
        // Null while the Game scene is not loaded or the view is hidden, so the same call serves
        // to wait for a window to open and to close.
        engine::Scene* game = world.Scenes().GetSceneByName("Game");
        T* view = game != nullptr ? game->FindFirstObjectOfType<T>(true) : nullptr;
        return view != nullptr && view->gameObject().ActiveInHierarchy() ? view : nullptr;
    }
    engine::di::Container& Project() { return root->Context().Project(); }
    // Resolves the data container afresh on each call, so a check reads the data this run of the
    // app holds at that moment.
    fw::settings::SettingsData& Settings() {
        return Project().Resolve<fw::data::DataContainer>().GetData<fw::settings::SettingsData>();
    }
    // Clicks the middle of the component's screen rectangle, so one at (100, 40) sized 60 x 20 is
    // clicked at (130, 50). The position is taken at the moment of the call, which is why the
    // tests step past animations first.
    void Click(const engine::Component& c) {
        const engine::Rect r = engine::ui::AsRect(c.transform())->ScreenRect();
        world.Click({r.x + r.width / 2, r.y + r.height / 2});
    }

    // Declared before root, so that the app is torn down while its world still exists.
    platform::headless::TestWorld world;
    std::unique_ptr<fw::app::AppRoot> root;
    std::optional<std::string> start;
};

struct CampaignSettingsTest : ::testing::Test {
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders. The removal below clears what an interrupted run with the same id may
        // have left.
        folder = std::filesystem::temp_directory_path() /
                 ("drill_settings_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
    }
    // The campaigns are locals of the test body, so they are gone before their folder is removed.
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(CampaignSettingsTest, TheSoundSwitchMutesTheRunAtOnceAndHoldsAtTheNextStart) {
    {
        // Lives in a block of its own so that it is destroyed before the second campaign opens the
        // same folder.
        UiCampaign c(folder);
        ASSERT_EQ(c.start, std::nullopt);
        fw::screens::MainScreenWindowView* main = nullptr;
        // The predicate also stores the view it finds, so main is set once the wait succeeds.
        ASSERT_TRUE(c.world.StepUntil(
            [&] { return (main = c.Shown<fw::screens::MainScreenWindowView>()) != nullptr; }, 600));
        engine::Scene* game = c.world.Scenes().GetSceneByName("Game");
        auto& model = c.root->Context().ForScene(*game)->Resolve<fw::screens::MainScreenWindowModel>();
        ASSERT_TRUE(model.SettingsWindow()) << "the campaign's settings button opens the settings window";
        c.world.Step(30);  // the main screen's show animation
        c.Click(*main->settingsButton.Get());
        fw::screens::SettingsWindowView* settings = nullptr;
        ASSERT_TRUE(c.world.StepUntil(
            [&] { return (settings = c.Shown<fw::screens::SettingsWindowView>()) != nullptr; }, 120));
        c.world.Step(2);
        // The starting point: without it, a bus that had been off all along would pass for a muted
        // one.
        ASSERT_TRUE(c.world.Backend().Audio().BusEnabled(engine::AudioBus::Effects));

        c.Click(*settings->soundToggle.Get());
        c.world.Step(1);
        // Follows the switch through its three stages: the saved data, the sound service and the
        // audio bus. The music bus has to stay on, which shows that the switch reaches effects
        // only.
        EXPECT_FALSE(c.Settings().SoundEnabled());
        EXPECT_FALSE(c.Project().Resolve<fw::settings::ISoundService>().IsEnabled());
        EXPECT_FALSE(c.world.Backend().Audio().BusEnabled(engine::AudioBus::Effects)) << "muted at once";
        EXPECT_TRUE(c.world.Backend().Audio().BusEnabled(engine::AudioBus::Music));

        c.Click(*settings->closeButton.Get());
        ASSERT_TRUE(
            c.world.StepUntil([&] { return c.Shown<fw::screens::SettingsWindowView>() == nullptr; }, 60));
        EXPECT_NE(c.Shown<fw::screens::MainScreenWindowView>(), nullptr) << "the main screen stays";
    }
    // The next start: the controller applied the saved switch to the service before the first frame.
    UiCampaign c(folder);
    ASSERT_EQ(c.start, std::nullopt);
    // Read before any frame is stepped, so Start alone must have loaded the switch and passed it
    // to the service. The buses are checked further down, after frames have run.
    EXPECT_FALSE(c.Settings().SoundEnabled());
    EXPECT_FALSE(c.Project().Resolve<fw::settings::ISoundService>().IsEnabled());
    EXPECT_TRUE(c.Project().Resolve<fw::settings::IMusicService>().IsEnabled());
    ASSERT_TRUE(
        c.world.StepUntil([&] { return c.Shown<fw::screens::MainScreenWindowView>() != nullptr; }, 600));
    c.world.Step(1);
    EXPECT_FALSE(c.world.Backend().Audio().BusEnabled(engine::AudioBus::Effects));
    EXPECT_TRUE(c.world.Backend().Audio().BusEnabled(engine::AudioBus::Music));
}

TEST_F(CampaignSettingsTest, AfterTheThirdWonLevelTheMainScreenAsksForARating) {
    // The shipped assets with short levels, so three wins take little play.
    const std::filesystem::path assets = folder / "assets";
    std::filesystem::create_directories(assets);
    // The test changes a copy, so the shipped assets stay as they are. The copy is made first
    // because the level file written next has to replace the copied one.
    std::filesystem::copy(DefaultAssetsDir(), assets, std::filesystem::copy_options::recursive);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the campaign reads it.
    std::ofstream(assets / "campaign" / "CampaignLevels.json") << R"({
  "loadDebugLevel": false, "levelGenerationType": 1,
  "levels": [
    { "levelId": "short", "distance": 30.0, "stages": 1, "rewardData": { "ItemId": "coins", "Count": 5 } }
  ]
})";
    // Saved data goes beside the assets copy, and both lie under the fixture's folder, so one
    // removal clears them.
    UiCampaign c(folder / "data", assets);
    ASSERT_EQ(c.start, std::nullopt);
    auto player = std::make_unique<Autoplayer>(c.world.Player(), 1000, 3);
    player->Attach();
    fw::rateus::RateUsPopupView* popup = nullptr;
    // The autoplayer wins the levels while this waits. The limit is 20000 frames, which ends the
    // test if the popup never comes.
    ASSERT_TRUE(c.world.StepUntil([&] { return (popup = c.Shown<fw::rateus::RateUsPopupView>()) != nullptr; },
                                  20000));
    // The player is removed and its scripted input cleared, so that nothing it had queued mixes
    // with the clicks below.
    player.reset();  // the test answers this one
    c.world.Player().ScriptedInput().Clear();
    auto& progress = c.Project().Resolve<fw::levels::ILevelProgressSaveable>();
    // The level file lists a single level, yet progress reaches 3, so the same short level is
    // played again after each win.
    EXPECT_EQ(progress.Level(), 3) << "three levels won";
    EXPECT_NE(c.Shown<fw::screens::MainScreenWindowView>(), nullptr) << "over the main screen";
    EXPECT_TRUE(c.world.Log().Contains("Rate-us: asking at level 3"));

    c.world.Step(2);
    // The index counts from zero, so 4 is the fifth star. The stars are chosen first because the
    // rate button submits the choice.
    c.Click(*popup->starsButton[4].Get());
    c.Click(*popup->rateButton.Get());
    // No frames are stepped here after the clicks, so the popup must be gone and the rating stored
    // by the time Click returns.
    EXPECT_EQ(c.Shown<fw::rateus::RateUsPopupView>(), nullptr);
    EXPECT_TRUE(c.Project().Resolve<fw::data::DataContainer>().GetData<fw::rateus::RateUsData>().WasRated());
    ASSERT_FALSE(c.world.Backend().OpenedUrls().empty());
    // Compared with the configured address and not a literal, so changing the configuration does
    // not break the test.
    EXPECT_EQ(c.world.Backend().OpenedUrls().back(), c.Project().Resolve<fw::rateus::RateUsConfig>().RateUrl);
}

}  // namespace
}  // namespace drill
