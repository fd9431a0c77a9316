/*
 * Loads the whole game configuration from an assets folder, once as shipped and then once for each
 * way of breaking it. Every broken case gets its own temporary copy of the folder in which one
 * file is replaced or removed, and the loader must throw an error whose text starts with the
 * expected message. The broken texts are made by editing the shipped files, so the fragments
 * searched for must match those files character for character, and a change to a shipped value may
 * need the same change here.
 */
#include <drill/game_config.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace drill {
namespace {

namespace fs = std::filesystem;

TEST(GameConfig, ShippedAssetsLoadAndPlayWell) {
    const GameConfig config = LoadGameConfig(DefaultAssetsDir());
    // At full lever (the slider's top) a run of the default distance takes 20 to 40 seconds.
    const float fullLeverSeconds = config.core.MoverConfig.Distance /
                                   (config.core.MoverConfig.SpeedCoeff * config.windows.speedMaxValue);
    // The time is distance / (coefficient * slider maximum). With the shipped 300, 10 and 1 that
    // is 30 seconds, so changing one of the three alone can push a run out of the range.
    EXPECT_GE(fullLeverSeconds, 20.0f);
    EXPECT_LE(fullLeverSeconds, 40.0f);
    // One head of each kind.
    ASSERT_EQ(config.rig.heads.size(), 3u);
    // The order counts as well as the kinds: a broken case below edits the MachineDrill entry and
    // expects the error to name Heads[1].
    EXPECT_EQ(config.rig.heads[0].kind, DrillKind::Standart);
    EXPECT_EQ(config.rig.heads[1].kind, DrillKind::Machine);
    EXPECT_EQ(config.rig.heads[2].kind, DrillKind::Custom);
    EXPECT_EQ(config.carLauncher.cars.size(), 2u);
}

// A copy of the shipped assets with one file replaced, in a fresh folder.
class BrokenAssets {
  public:
    // The process id keeps test processes running side by side apart, and the counter separates
    // the folders made within one process. Only regular files directly in the assets folder are
    // copied, not subfolders.
    BrokenAssets(const std::string& file, const std::string& text) {
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("drill_assets_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(dir_);
        for (const auto& entry : fs::directory_iterator(DefaultAssetsDir())) {
            if (entry.is_regular_file()) {
                fs::copy_file(entry.path(), dir_ / entry.path().filename());
            }
        }
        // Empty text stands for a missing file, so the copy is deleted; a case with an empty but
        // present file can't be expressed this way.
        if (text.empty()) {
            fs::remove(dir_ / file);
        } else {
            // The temporary stream is closed at the end of this statement, so the text is on disk
            // before the loader opens the file.
            std::ofstream(dir_ / file, std::ios::trunc) << text;
        }
    }
    ~BrokenAssets() { fs::remove_all(dir_); }
    const fs::path& Dir() const { return dir_; }

  private:
    fs::path dir_;
};

// A file that can't be opened yields an empty string and no error. Edited() then fails to find its
// fragment and reports that.
std::string Read(const std::string& file) {
    std::ifstream in(DefaultAssetsDir() / file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped file with one piece of text replaced.
std::string Edited(const std::string& file, const std::string& from, const std::string& to) {
    // Only the first match is replaced, so the fragment must be unique or come first in the file.
    // An empty replacement cuts the fragment out. If it isn't found, the failure is recorded and
    // the text comes back unchanged.
    std::string text = Read(file);
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " not in " << file;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(GameConfig, BrokenAssetsFailNamingFileFieldAndReason) {
    struct Case {
        std::string file;
        std::string text;  // empty: the file is missing
        std::string message;
    };
    const std::string core = "CoreGameplayConfigs.json";
    const std::string rig = "DrillRig.json";
    const std::string cars = "CarLauncher.json";
    const std::string windows = "RunWindows.json";
    // Each message is only the beginning of the error, so some stop before a part that varies,
    // such as a path. The two OffsetZ cases reach different rules: 60 is refused for its sign,
    // while -50 has the right sign but is not the required -60.
    const Case cases[] = {
        {core, "", "CoreGameplayConfigs.json: missing (looked for "},
        {core, "{ \"MoverConfig\": ", "CoreGameplayConfigs.json: not valid JSON: "},
        {core, "[1, 2]", "CoreGameplayConfigs.json: the document is array, not an object"},
        {core, Edited(core, "\"Distance\": 300.0", "\"Distance\": 0"),
         "CoreGameplayConfigs.json: member \"MoverConfig.Distance\": must be greater than 0 (got 0)"},
        {core, Edited(core, "\"SpeedCoeff\": 10.0,", ""),
         "CoreGameplayConfigs.json: member \"MoverConfig.SpeedCoeff\": is missing"},
        {core, Edited(core, "\"Distance\": 300.0", "\"Distance\": \"far\""),
         "CoreGameplayConfigs.json: member \"MoverConfig.Distance\": expected number, got string"},
        {core, Edited(core, "\"Distance\": 300.0", "\"Distance\": 300.0, \"Distanse\": 1"),
         "CoreGameplayConfigs.json: member \"MoverConfig.Distanse\": is not a member of MoverConfig"},
        {core, Edited(core, "\"OffsetZ\": -60.0", "\"OffsetZ\": -50.0"),
         "CoreGameplayConfigs.json: member \"LevelHolderConfig.OffsetZ\": must be -60"},
        {core, Edited(core, "\"OffsetZ\": -60.0", "\"OffsetZ\": 60.0"),
         "CoreGameplayConfigs.json: member \"LevelHolderConfig.OffsetZ\": must be negative"},
        {rig, Edited(rig, "\"Kind\": \"MachineDrill\"", "\"Kind\": \"Hammer\""),
         "DrillRig.json: member \"Heads[1].Kind\": must be \"StandartDrill\", \"MachineDrill\" or "
         "\"CustomDrill\" "
         "(got \"Hammer\")"},
        {rig, Edited(rig, "\"StartPosition\": [0.0, 0.0, 0.0]", "\"StartPosition\": [0.0, 0.0]"),
         "DrillRig.json: member \"StartPosition\": must be an array of three numbers"},
        {rig, Edited(rig, "\"EarthParticleSystems\": 2", "\"EarthParticleSystems\": 2.5"),
         "DrillRig.json: member \"EarthParticleSystems\": expected an integer, got 2.5"},
        {cars, Edited(cars, "\"MaxTimeCreate\": 2.5", "\"MaxTimeCreate\": 0.5"),
         "CarLauncher.json: member \"MaxTimeCreate\": must not be below MinTimeCreate (got 0.5)"},
        {cars, Edited(cars, "{ \"Name\": \"Truck\", \"Speed\": 10.5, \"Size\": [2.0, 1.9, 5.0] },", ""),
         "CarLauncher.json: member \"Cars\": must hold exactly 2 entries"},
        {windows, Edited(windows, "\"MaxValue\": 1.0", "\"MaxValue\": 0.0"),
         "RunWindows.json: member \"SpeedSlider.MaxValue\": must be greater than MinValue (got 0)"},
    };
    for (const Case& c : cases) {
        // Lives for one turn of the loop, so its folder is removed before the next case makes a
        // new one, also when loading throws.
        BrokenAssets assets(c.file, c.text);
        try {
            LoadGameConfig(assets.Dir());
            // Records the failure and carries on, so one wrongly accepted case does not hide the
            // results of the rest.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const engine::json::AssetError& error) {
            // Searching backwards from position 0 can match only at the start, so a result of 0
            // means that the error begins with the message.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

}  // namespace
}  // namespace drill
