// Every kind of damage against every file the game reads at start: a save, a backup (behind a damaged
// save, so that it is read), the preferences and a configuration asset. Whatever the damage, the start
// neither crashes nor hangs (a fifo, a device), names the file, keeps the damaged copy aside where it can,
// and the player's data comes back from the last good copy: the records from one save, preferences from
// their backup. A broken asset is an AssetError naming it.
#include "save_set.h"

#include <drill/game_config.h>

#include <engine/json/asset_reader.h>
#include <engine/log.h>
#include <engine/services/file_io.h>
#include <engine/services/prefs.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// What one damage makes of the file at `path`, given its good text and texts that parse but hold a member
// of the wrong type or out of range (empty when that damage means nothing for the file).
struct Damage {
    const char* name;
    std::function<void(const fs::path& path, const std::string& good)> apply;
    bool needsTexts = false;
    int textIndex = 0;  // 0: wrong type, 1: out of range
};

void Replace(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

const std::vector<Damage>& Damages() {
    static const std::vector<Damage> damages = {
        {"garbage", [](const fs::path& p, const std::string&) { WriteText(p, "\x01garbage{\xff"); }},
        {"truncated",
         [](const fs::path& p, const std::string& g) { WriteText(p, g.substr(0, g.size() / 2)); }},
        {"empty", [](const fs::path& p, const std::string&) { WriteText(p, ""); }},
        {"a second value after the first",
         [](const fs::path& p, const std::string& g) { WriteText(p, g + "{}"); }},
        {"text after a NUL byte",
         [](const fs::path& p, const std::string& g) {
             WriteText(p, g + std::string(1, '\0') + "{\"x\": 1}");
         }},
        {"a member of the wrong type", nullptr, true, 0},
        {"a member out of range", nullptr, true, 1},
        {"a directory",
         [](const fs::path& p, const std::string&) {
             Replace(p);
             fs::create_directories(p / "inside");
         }},
        {"a fifo",
         [](const fs::path& p, const std::string&) {
             Replace(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
         }},
        {"a link to /dev/zero",
         [](const fs::path& p, const std::string&) {
             Replace(p);
             fs::create_symlink("/dev/zero", p);
         }},
        {"a link to /dev/urandom",
         [](const fs::path& p, const std::string&) {
             Replace(p);
             fs::create_symlink("/dev/urandom", p);
         }},
        {"larger than any real file",
         [](const fs::path& p, const std::string& g) {
             std::string big = g;
             big.insert(big.find('{') + 1,
                        "\"padding\": \"" + std::string(std::size_t{17} << 20, 'x') + "\",");
             WriteText(p, big);
         }},
    };
    return damages;
}

void ApplyDamage(const Damage& d, const fs::path& path, const std::string& good,
                 const std::string (&texts)[2]) {
    if (d.needsTexts) {
        WriteText(path, texts[d.textIndex]);
    } else {
        d.apply(path, good);
    }
}

class DamagedInput : public ::testing::Test {
  protected:
    DamagedInput() {
        root_ = fs::temp_directory_path() / ("drill-damage-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~DamagedInput() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // A data folder whose records are at step 4 (100 coins paid, level 4), saved twice so that the
    // backups hold the same save.
    fs::path SavedData(const std::string& name) {
        const fs::path data = root_ / name;
        fw::data::DataContainer c(data);
        drill_reliability::RegisterSaveSet(c);
        for (std::int32_t n = 1; n <= 4; ++n) {
            drill_reliability::ApplyStep(c, n);
        }
        EXPECT_TRUE(c.Save());
        EXPECT_TRUE(c.Save());
        return data;
    }
    static bool KeptAside(const fs::path& folder, const std::string& prefix) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(prefix + ".corrupt-") || name.starts_with(prefix + ".blocked-")) {
                return true;
            }
        }
        return false;
    }

    fs::path root_;
};

const std::string kInventoryTexts[2] = {
    R"({"_inventoryItems": {"coins": "100"}})",
    R"({"_inventoryItems": {"coins": 1e999}})",
};

TEST_F(DamagedInput, ADamagedSaveComesBackFromTheLastGoodSave) {
    int row = 0;
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.name);
        const fs::path data = SavedData("save-" + std::to_string(row++));
        const fs::path file = data / "Saves" / "UserInventory.sav";
        const std::string good = ReadText(file);
        ApplyDamage(d, file, good, kInventoryTexts);

        engine::LogCapture log;
        fw::data::DataContainer c(data);
        drill_reliability::RegisterSaveSet(c);
        EXPECT_EQ(drill_reliability::Disagreement(c, 4), "");
        EXPECT_TRUE(log.Contains(file.string(), engine::LogLevel::Error));
        EXPECT_TRUE(KeptAside(file.parent_path(), "UserInventory.sav"));
        EXPECT_EQ(ReadText(file), good);  // a regular file again, with the good content
        ASSERT_TRUE(c.Save());
        EXPECT_EQ(ReadText(engine::BackupPathFor(file)), good);  // the damage never became the backup
    }
}

TEST_F(DamagedInput, ADamagedBackupBehindADamagedSaveNeverStopsTheStart) {
    int row = 0;
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.name);
        const fs::path data = SavedData("backup-" + std::to_string(row++));
        const fs::path file = data / "Saves" / "UserInventory.sav";
        const fs::path backup = engine::BackupPathFor(file);
        const std::string good = ReadText(file);
        WriteText(file, "{broken");
        ApplyDamage(d, backup, good, kInventoryTexts);

        engine::LogCapture log;
        fw::data::DataContainer c(data);
        drill_reliability::RegisterSaveSet(c);
        // No good copy of the wallet is left: it starts empty, and the other records keep their save.
        EXPECT_EQ(c.GetData<fw::profile::UserInventory>()._inventoryItems.Count(), 0u);
        EXPECT_EQ(drill_reliability::StepOf(c), 4);
        EXPECT_TRUE(log.Contains(backup.string(), engine::LogLevel::Error));
        EXPECT_TRUE(KeptAside(file.parent_path(), "UserInventory.sav.bak"));
        EXPECT_TRUE(fs::is_regular_file(file));
        ASSERT_TRUE(c.Save());
        EXPECT_TRUE(fs::is_regular_file(backup));
        fw::profile::UserInventory reread;
        EXPECT_TRUE(reread.MergeData(ReadText(backup)).Ok());
    }
}

TEST_F(DamagedInput, DamagedPreferencesComeBackFromTheirBackup) {
    int row = 0;
    for (const Damage& d : Damages()) {
        if (d.needsTexts) {
            continue;  // preferences skip members they cannot use, one by one (their own test)
        }
        SCOPED_TRACE(d.name);
        const fs::path folder = root_ / ("prefs-" + std::to_string(row++));
        fs::create_directories(folder);
        const fs::path file = folder / "prefs.json";
        {
            engine::Prefs prefs(file);
            prefs.SetInt("counter", 3);
            ASSERT_TRUE(prefs.Save());
            prefs.SetInt("counter", 4);
            ASSERT_TRUE(prefs.Save());  // the backup holds 3
        }
        const std::string good = ReadText(file);
        d.apply(file, good);

        engine::LogCapture log;
        engine::Prefs prefs(file);
        EXPECT_EQ(prefs.GetInt("counter"), 3);
        EXPECT_TRUE(log.Contains(file.string(), engine::LogLevel::Error));
        EXPECT_TRUE(KeptAside(folder, "prefs.json"));
        ASSERT_TRUE(prefs.Save());
        EXPECT_EQ(engine::Prefs(file).GetInt("counter"), 3);
    }
}

TEST_F(DamagedInput, ADamagedAssetIsAnErrorNamingIt) {
    const std::string texts[2] = {
        R"({"MoverConfig": {"SpeedCoeff": "fast", "Distance": 300.0}, "LevelHolderConfig": {"OffsetZ": -60.0}})",
        R"({"MoverConfig": {"SpeedCoeff": 1e999, "Distance": 300.0}, "LevelHolderConfig": {"OffsetZ": -60.0}})",
    };
    int row = 0;
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.name);
        const fs::path assets = root_ / ("assets-" + std::to_string(row++));
        fs::copy(drill::DefaultAssetsDir(), assets, fs::copy_options::recursive);
        const fs::path file = assets / "CoreGameplayConfigs.json";
        ApplyDamage(d, file, ReadText(file), texts);
        try {
            drill::LoadGameConfig(assets);
            ADD_FAILURE() << "the damaged asset was accepted";
        } catch (const engine::json::AssetError& error) {
            EXPECT_NE(std::string(error.what()).find("CoreGameplayConfigs.json"), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
