// The whole start-up: project container, splash -> Loading -> Game, saving on focus loss and at exit.
#include <fw/app/app_root.h>
#include <fw/app/broadcasters.h>
#include <fw/app/loading_bar_widget.h>
#include <fw/data/data_container.h>
#include <fw/levels/levels_module.h>
#include <fw/profile/profile_module.h>
#include <fw/settings/settings_config.h>
#include <fw/settings/settings_data.h>
#include <fw/settings/settings_module.h>

#include <engine/core/player.h>
#include <engine/ui/graphic.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::headless::TestWorld;

// Binary mode keeps line ends as they are on disk, so comparisons are byte for byte. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compared with the whole file, so member order, the two-space indent and the lack of a final
// newline all count.
constexpr const char* kDefaultSettings =
    "{\n"
    "  \"$type\": \"UI.Windows.Settings.SettingsData, DrillRun\",\n"
    "  \"sound\": true,\n"
    "  \"music\": true,\n"
    "  \"haptic\": true\n"
    "}";

// The framework's own feature modules, listed out of order: the root orders them.
engine::di::ModuleList FrameworkModules() {
    return {fw::levels::MakeModule(), fw::settings::MakeModule(), fw::profile::MakeModule()};
}

class SceneFlowTest : public ::testing::Test {
  protected:
    // Start returns an empty optional on success and the reason as text on failure. The bar
    // duration set here, 0.5 s, is what the frame limits in the first test are worked out from.
    void Start() {
        fw::app::AppRootOptions options;
        options.modules = FrameworkModules();
        options.loadingBarDuration = 0.5f;
        root = std::make_unique<fw::app::AppRoot>(world.Player(), options);
        ASSERT_EQ(root->Start(), std::nullopt);
    }
    // Game must be the sole scene, so a frame in which another scene is still loaded beside it
    // does not count as arrived.
    bool InGame() {
        engine::SceneManager& scenes = world.Player().Scenes();
        return scenes.SceneCount() == 1 && scenes.GetSceneAt(0).Name() == "Game";
    }
    fs::path SavePath(const char* name) const { return world.DataDir() / "Saves" / name; }

    TestWorld world;
    // Declared after world so that it is destroyed first, while the player it was given still
    // exists.
    std::unique_ptr<fw::app::AppRoot> root;
};

TEST_F(SceneFlowTest, ReachesTheGameSceneOnlyAfterTheBarHasFilled) {
    Start();
    engine::SceneManager& scenes = world.Player().Scenes();
    ASSERT_NE(scenes.GetSceneByName("Loading"), nullptr) << "the splash scene loads \"Loading\" at once";

    auto* bar = scenes.FindFirstObjectOfType<fw::app::LoadingBarWidget>();
    ASSERT_NE(bar, nullptr);
    // This pointer belongs to the Loading scene. The loop below reads it only after finding that
    // scene still loaded, because the image goes away with it.
    const engine::ui::Image* fill = bar->loadingFillImage.Get();
    bool filled = false;
    engine::ScopedConnection filledConnection = bar->OnProgressBarFilled().Connect([&] { filled = true; });

    // The game scene is loaded with activation held, and stays held while the bar animates.
    float lastFill = 0.0f;
    int frames = 0;
    // Each pass checks the state the previous frame left and then steps. The fill seen in the last
    // pass with Loading present therefore stays in lastFill, and it must be 1 by the time the loop
    // ends. The limit of 600 frames stops a stuck flow from hanging the test.
    while (!InGame() && frames < 600) {
        EXPECT_EQ(scenes.GetSceneByName("Game"), nullptr) << "activated before the bar was full";
        if (scenes.GetSceneByName("Loading") != nullptr) {
            EXPECT_GE(fill->FillAmount(), lastFill) << "the bar never goes back";
            lastFill = fill->FillAmount();
        }
        world.Step();
        ++frames;
    }
    ASSERT_TRUE(InGame()) << "the flow did not reach the game scene in 10 s";
    EXPECT_TRUE(filled);
    EXPECT_FLOAT_EQ(lastFill, 1.0f);
    // The load is ready within a few frames, which cuts the animation toward 0.9 short; the one toward 1
    // then takes its full 0.5 s before the game activates.
    EXPECT_GE(frames, 30);
    // At 60 frames a second the 0.5 s animation toward 1 takes 30 frames, the lower limit. The
    // upper one leaves 15 more, a quarter of a second, for the load itself and the scene changes.
    EXPECT_LE(frames, 45);

    EXPECT_NE(scenes.FindFirstObjectOfType<fw::app::MonoEventsBroadcaster>(), nullptr)
        << "survives every load";
    EXPECT_EQ(world.Player().App().TargetFrameRate(), 60) << "a desktop description is not a weak device";
    EXPECT_FALSE(world.Log().Contains("Unhandled", engine::LogLevel::Error));
}

TEST_F(SceneFlowTest, FirstStartWritesTheDefaultSettingsFileAndFocusLossSavesAgain) {
    Start();
    ASSERT_TRUE(world.StepUntil([&] { return InGame(); }, 600));
    EXPECT_EQ(ReadText(SavePath("SettingsData.sav")), kDefaultSettings);

    auto& data = root->Context().Project().Resolve<fw::data::DataContainer>();
    // Changes the live record in memory only. The file must still hold the defaults after focus is
    // gained, and shows the change once focus is lost.
    data.GetData<fw::settings::SettingsData>().soundEnabled = false;
    world.SetFocus(true);
    EXPECT_EQ(ReadText(SavePath("SettingsData.sav")), kDefaultSettings) << "gaining focus does not save";

    world.SetFocus(false);
    const std::string afterFocusLoss = ReadText(SavePath("SettingsData.sav"));
    EXPECT_NE(afterFocusLoss.find("\"sound\": false"), std::string::npos);
    world.SetFocus(false);
    EXPECT_EQ(ReadText(SavePath("SettingsData.sav")), afterFocusLoss) << "two saves in a row are identical";
}

// No frame is stepped after Start, so the files have to be written by the start itself and not by
// a later save.
TEST_F(SceneFlowTest, EveryProjectRecordHasItsFileBeforeTheFirstFrame) {
    Start();
    for (const char* file :
         {"SettingsData.sav", "UserInventory.sav", "UserData.sav", "LevelProgressData.sav"}) {
        EXPECT_TRUE(fs::exists(SavePath(file))) << file;
    }
}

// Writes one good and one bad asset. The error has to give the path below the assets folder, the
// member and the value found, and no scene may be loaded. The good asset can still be read from
// the root afterwards, so a failed Start leaves its asset store usable.
TEST_F(SceneFlowTest, ConfigurationAssetsComeFromTheAssetsFolderAndABadOneStopsTheStartNamed) {
    const fs::path assets = world.DataDir() / "assets";
    fs::create_directories(assets / "framework");
    std::ofstream(assets / "framework" / "SettingsSO.json") << R"({"contactUsEmail": "support@example.com"})";
    std::ofstream(assets / "framework" / "LevelReward.json")
        << R"({"RewardData": {"ItemId": "coins", "Count": 50}, "Multiplier": 0})";
    fw::app::AppRootOptions options;
    options.modules = FrameworkModules();
    options.assets = std::make_shared<engine::json::ConfigAssets>(assets);
    root = std::make_unique<fw::app::AppRoot>(world.Player(), options);
    const std::optional<std::string> error = root->Start();
    ASSERT_TRUE(error.has_value()) << "an invalid asset must stop the start";
    EXPECT_EQ(*error, R"(framework/LevelReward.json: member "Multiplier": must be at least 1, got 0)");
    EXPECT_EQ(world.Player().Scenes().SceneCount(), 0) << "nothing starts";
    EXPECT_EQ(root->Assets().Get<fw::settings::SettingsSO>(fw::settings::kSettingsAsset).ContactUsEmail(),
              "support@example.com");
}

// A module list the root cannot use stops the start with the reason; a module that uses another's
// binding without declaring it comes after it is refused even when the list order would have worked.
TEST_F(SceneFlowTest, ModuleListsThatCannotStartAreNamed) {
    engine::di::Module sneaky;
    sneaky.name = "sneaky";
    // Resolves the container while installing, with the after list left empty. That undeclared use
    // is what the root must report.
    sneaky.installProject = [](engine::di::Container& c) { c.Resolve<fw::data::DataContainer>(); };
    engine::di::Module loopA;
    loopA.name = "a";
    loopA.after = {"b"};
    engine::di::Module loopB;
    loopB.name = "b";
    loopB.after = {"a"};
    // Each row pairs a module list with a part of the expected message: a missing predecessor, a
    // cycle, a duplicate and an undeclared dependency. The text is looked up with find, so the
    // full message may say more around it.
    const struct {
        engine::di::ModuleList modules;
        std::string error;
    } cases[] = {
        {{fw::levels::MakeModule(), fw::settings::MakeModule()},
         R"(module "levels" comes after "profile", which is not in the module list)"},
        {{loopA, loopB}, R"(modules form a cycle: "a" -> "b" -> "a")"},
        {{fw::profile::MakeModule(), fw::profile::MakeModule()}, R"(module "profile" is listed twice)"},
        {{sneaky}, R"(module "sneaky" uses fw::data::DataContainer from module "data" but does not declare)"},
    };
    for (const auto& c : cases) {
        // A new world for each row keeps one failed start from affecting the scene count of the
        // next.
        TestWorld fresh;
        fw::app::AppRootOptions options;
        options.modules = c.modules;
        fw::app::AppRoot app(fresh.Player(), options);
        const std::optional<std::string> error = app.Start();
        ASSERT_TRUE(error.has_value()) << c.error;
        EXPECT_NE(error->find(c.error), std::string::npos) << *error;
        EXPECT_EQ(fresh.Player().Scenes().SceneCount(), 0);
    }
}

// The list given is levels, settings, profile. Since levels comes after profile, profile has to
// move ahead of it, while levels still precedes settings as in the list. The expected order is
// therefore profile, levels, settings.
TEST_F(SceneFlowTest, ModulesInstallAfterWhatTheyNameWhateverTheListOrder) {
    Start();
    std::vector<std::string> names;
    for (const engine::di::Module* m : root->Modules()) {
        names.push_back(m->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"profile", "levels", "settings"}));
}

TEST_F(SceneFlowTest, ShutdownSavesEveryRecord) {
    Start();
    ASSERT_TRUE(world.StepUntil([&] { return InGame(); }, 600));
    root->Context()
        .Project()
        .Resolve<fw::data::DataContainer>()
        .GetData<fw::settings::SettingsData>()
        .musicEnabled = false;
    // Destroying the root is the exit being tested. Focus was never lost after the change to
    // musicEnabled, so the new value can reach the file only through this step.
    root.reset();
    EXPECT_NE(ReadText(SavePath("SettingsData.sav")).find("\"music\": false"), std::string::npos);
}

TEST_F(SceneFlowTest, AGarbledSaveFileDoesNotStopStartUp) {
    // An empty name gives the Saves folder itself. It has to be created by hand because an
    // ofstream does not create missing folders.
    fs::create_directories(SavePath(""));
    // The text breaks off inside a string, so it cannot be parsed. The start is expected to log
    // the file name, write the defaults in its place and keep the bad copy under another name.
    std::ofstream(SavePath("SettingsData.sav")) << "{\"$type\": \"UI.Windows.Settings.Sett";
    Start();
    ASSERT_TRUE(world.StepUntil([&] { return InGame(); }, 600));
    EXPECT_TRUE(world.Log().Contains("SettingsData.sav", engine::LogLevel::Error));
    EXPECT_EQ(ReadText(SavePath("SettingsData.sav")), kDefaultSettings);
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(SavePath(""))) {
        // Looks for the name as a prefix part only, since whatever follows "corrupt" is left open
        // here.
        keptAside |= entry.path().filename().string().find("SettingsData.sav.corrupt") != std::string::npos;
    }
    EXPECT_TRUE(keptAside) << "the bad copy is kept for inspection";
}

}  // namespace
