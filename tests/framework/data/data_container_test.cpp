/*
 * Tests how DataContainer keeps records in files, with a new temporary folder for each test.
 * Registering a record loads its file at once, or writes the defaults if there is none, and Save
 * later writes all records as one set and moves the previous content to .bak files. Most tests put
 * damaged files in place, open a container on them, and check three things: what the live records
 * hold, what is on disk, and what was logged. Damaged files are renamed, not deleted, and records
 * come back together from one earlier save.
 */
#include "records.h"

#include <fw/data/data_container.h>

#include <engine/services/file_io.h>

#include <engine/log.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using fw::data::DataContainer;
using namespace fw_data_test;
namespace fs = std::filesystem;

const char* const kDefaultSettings = R"({
  "$type": "UI.Windows.Settings.SettingsData, DrillRun",
  "sound": true,
  "music": true,
  "haptic": true
})";

class DataContainerTest : public ::testing::Test {
  protected:
    fs::path Saves() const { return folder.Path() / "data" / "Saves"; }
    // The stem is the last part of a record's type name: UI.Windows.Settings.SettingsData is kept
    // in SettingsData.sav.
    fs::path File(const std::string& stem) const { return Saves() / (stem + ".sav"); }
    // Files in the Saves folder whose names start with the prefix.
    std::vector<fs::path> FilesStartingWith(const std::string& prefix) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(Saves())) {
            if (entry.path().filename().string().starts_with(prefix)) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    TempFolder folder;
    // Declared before the container so that it also captures what is logged while the container is
    // built.
    engine::LogCapture log;
    DataContainer container{folder.Path() / "data"};
};

TEST_F(DataContainerTest, FirstStartWritesEveryRecordWithItsDefaults) {
    // Save is not called in this test, so the files compared below were written by the
    // registration itself.
    container.RegisterSaveable<SettingsData>().RegisterSaveable<LevelProgressData>();

    EXPECT_EQ(ReadText(File("SettingsData")), kDefaultSettings);
    EXPECT_EQ(ReadText(File("LevelProgressData")), R"({
  "$type": "Core.LevelSystem.Saves.LevelProgressData, DrillRun",
  "current_level": 0,
  "current_level_id": "",
  "load_last_level": false,
  "last_level_completed": false,
  "last_level_reward_data": null
})");
    EXPECT_TRUE(container.GetData<SettingsData>().sound);
    EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty());
}

TEST_F(DataContainerTest, LoadMergesTheFileOverDefaultsAndTheNextSaveDropsUnknownMembers) {
    WriteText(File("LevelProgressData"), R"({
  "$type": "Core.LevelSystem.Saves.LevelProgressData, DrillRun",
  "current_level": 12,
  "last_level_completed": true,
  "last_level_reward_data": {"$type": "Core.LevelSystem.Saves.LevelRewardData, DrillRun", "ItemId": "coins", "Count": 50},
  "removed_in_this_version": 3
})");
    // Passing a shared pointer registers this very object, so GetData must return its address. The
    // stale id set on it shows that loading resets old values before it reads the file.
    auto record = std::make_shared<LevelProgressData>();
    record->currentLevelId = "stale";
    container.RegisterSaveable(record);

    auto& progress = container.GetData<LevelProgressData>();
    EXPECT_EQ(&progress, record.get());
    EXPECT_EQ(progress.currentAbsoluteLevel, 12);
    EXPECT_EQ(progress.currentLevelId, "");  // absent: InitDefaultData ran before the merge
    EXPECT_TRUE(progress.lastLevelCompleted);
    ASSERT_NE(progress.lastRewardData, nullptr);
    EXPECT_EQ(progress.lastRewardData->Count, 50);
    // The stored reward has no multiplier, so the member keeps its default of 1.
    EXPECT_EQ(progress.lastRewardData->Multiplier, 1);

    // A save writes the members the record knows, not the text that was loaded, so the unknown one
    // disappears.
    ASSERT_TRUE(container.Save());
    const std::string saved = ReadText(File("LevelProgressData"));
    EXPECT_EQ(saved.find("removed_in_this_version"), std::string::npos);
    EXPECT_NE(saved.find("\"current_level_id\": \"\""), std::string::npos);
}

TEST_F(DataContainerTest, SavesWriteTheLiveObjectAndRepeatIdentically) {
    container.RegisterSaveable<SettingsData>().RegisterSaveable<UserInventory>();
    container.GetData<UserInventory>()._inventoryItems.Set("coins", 12.5);
    container.GetData<SettingsData>().music = false;

    ASSERT_TRUE(container.Save());
    const std::string first = ReadText(File("UserInventory"));
    EXPECT_EQ(first, R"({
  "$type": "RoradizCommon.UserProfile.UserInventory, DrillRun",
  "_inventoryItems": {
    "$type": "Framework.Data.SerializableDictionary<string,double>, DrillRun",
    "coins": 12.5
  }
})");
    // The first save moved the empty inventory from registration into the backup. This second one
    // moves the 12.5 coins there, which is why the backup is then equal to first.
    ASSERT_TRUE(container.Save());
    EXPECT_EQ(ReadText(File("UserInventory")), first);
    EXPECT_NE(ReadText(File("SettingsData")).find("\"music\": false"), std::string::npos);
    // The replaced content is the backup.
    EXPECT_EQ(ReadText(fs::path(File("UserInventory")) += ".bak"), first);
}

// The messages are compared whole and carry the full type name. A null record is refused with a
// different exception type from a duplicate or an unknown one.
TEST_F(DataContainerTest, RegistryErrorsNameTheRecord) {
    container.RegisterSaveable<SettingsData>();
    try {
        container.RegisterSaveable<SettingsData>();
        FAIL() << "second registration accepted";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "UI.Windows.Settings.SettingsData already exist in container.");
    }
    try {
        container.GetData<LevelProgressData>();
        FAIL() << "unregistered record returned";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "not found Core.LevelSystem.Saves.LevelProgressData in container");
    }
    EXPECT_THROW(container.RegisterSaveable(std::shared_ptr<UserInventory>()), std::invalid_argument);
}

TEST_F(DataContainerTest, UnparsableFileIsKeptAsideAndTheRecordFallsBackToBackupOrDefaults) {
    // Sound is false here and true in the defaults, so that one member tells which of the two
    // sources a record was loaded from.
    const std::string good = R"({"sound": false, "music": true, "haptic": false})";
    const std::string truncated = std::string(kDefaultSettings).substr(0, 40);
    struct Case {
        std::string main;
        bool withBackup;
        bool expectSound;  // false: came from the backup; true: defaults
    };
    // An empty file and a bare array count as damage, not as a missing file. Two documents in one
    // file do so too, even when the first is valid. The last row gives its length because a plain
    // literal would end at the embedded zero byte and leave a valid "{}".
    const Case cases[] = {
        {"\x01garbage\xFF", true, false},
        {truncated, true, false},
        {"", false, true},
        {"[]", false, true},
        {"{}\n{}", true, false},
        {std::string("{}\0{\"sound\": 5}", 16), true, false},
    };
    for (const Case& c : cases) {
        TempFolder scratch;
        const fs::path saves = scratch.Path() / "Saves";
        const fs::path main = saves / "SettingsData.sav";
        WriteText(main, c.main);
        if (c.withBackup) {
            WriteText(fs::path(main) += ".bak", good);
        }
        engine::LogCapture capture;
        DataContainer registry(scratch.Path());
        ASSERT_NO_THROW(registry.RegisterSaveable<SettingsData>());

        EXPECT_EQ(registry.GetData<SettingsData>().sound, c.expectSound);
        EXPECT_TRUE(
            capture.Contains("Save file '" + main.string() + "' is unusable", engine::LogLevel::Error));
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(saves)) {
            if (entry.path().filename().string().starts_with("SettingsData.sav.corrupt-")) {
                aside.push_back(entry.path());
            }
        }
        // Exactly one copy: a damaged file must be set aside once, and not again when the repaired
        // file is written.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadText(aside[0]), c.main);  // kept byte for byte for inspection
        // The main file is whole again and holds what was loaded.
        SettingsData reread;
        // Reads the file into a separate record, which shows that the repair reached the disk and
        // not just the live object.
        ASSERT_TRUE(reread.MergeData(ReadText(main)).Ok());
        EXPECT_EQ(reread.sound, c.expectSound);
    }
}

TEST_F(DataContainerTest, MissingFileResetsTheRecordAndABrokenBackupIsSetAside) {
    // Deleting a save file resets that record, whatever the backup holds.
    WriteText(fs::path(File("SettingsData")) += ".bak", R"({"haptic": false})");
    // The backup says haptic is false, so true proves that it was not consulted. A missing file is
    // taken as a wish to reset, unlike a damaged one.
    container.RegisterSaveable<SettingsData>();
    EXPECT_TRUE(container.GetData<SettingsData>().haptic);
    EXPECT_EQ(ReadText(File("SettingsData")), kDefaultSettings);

    TempFolder scratch;
    // Now both copies are damaged, which leaves the defaults as the last resort. Each broken file
    // is reported, and so is the fall to defaults.
    WriteText(scratch.Path() / "Saves" / "SettingsData.sav", "{");
    WriteText(scratch.Path() / "Saves" / "SettingsData.sav.bak", "{{");
    engine::LogCapture capture;
    DataContainer registry(scratch.Path());
    registry.RegisterSaveable<SettingsData>();
    EXPECT_TRUE(registry.GetData<SettingsData>().haptic);
    EXPECT_TRUE(capture.Contains("SettingsData.sav.bak' is unusable", engine::LogLevel::Error));
    EXPECT_TRUE(capture.Contains("SettingsData has no usable save; it starts from its defaults"));
    EXPECT_EQ(ReadText(scratch.Path() / "Saves" / "SettingsData.sav"), kDefaultSettings);
    // The broken backup is gone from its place, so it can never come back as the last good copy.
    EXPECT_FALSE(fs::exists(scratch.Path() / "Saves" / "SettingsData.sav.bak"));
}

// A file that parses but does not merge cleanly is damage too: kept aside, never rotated into the backup.
TEST_F(DataContainerTest, MembersOfTheWrongTypeOrRangeAreDamageAndTheBackupSurvives) {
    struct Case {
        std::string stem;
        std::string damaged;
    };
    // Each row is valid JSON that still cannot be merged: text for a boolean, a number for a
    // dictionary, text for a number, and 4294967296, which is 2 to the power 32 and fits no 32-bit
    // integer.
    const Case cases[] = {
        {"SettingsData", R"({"sound": "loud", "music": false})"},
        {"UserInventory", R"({"_inventoryItems": 5})"},
        {"UserInventory", R"({"_inventoryItems": {"coins": "100"}})"},
        {"LevelProgressData", R"({"current_level": 4294967296})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged);
        TempFolder scratch;
        const fs::path main = scratch.Path() / "Saves" / (c.stem + ".sav");
        std::string good;
        {
            DataContainer first(scratch.Path());
            first.RegisterSaveable<SettingsData>()
                .RegisterSaveable<UserInventory>()
                .RegisterSaveable<LevelProgressData>();
            first.GetData<SettingsData>().sound = false;
            first.GetData<UserInventory>()._inventoryItems.Set("coins", 100.0);
            first.GetData<LevelProgressData>().currentAbsoluteLevel = 7;
            // Saved twice, so that the backups hold this data too.
            ASSERT_TRUE(first.Save());
            ASSERT_TRUE(first.Save());
            // Reads the undamaged text of the file this row will damage. It is the content that
            // the backup must hold at the end.
            good = ReadText(main);
        }
        WriteText(main, c.damaged);
        engine::LogCapture capture;
        DataContainer registry(scratch.Path());
        registry.RegisterSaveable<SettingsData>()
            .RegisterSaveable<UserInventory>()
            .RegisterSaveable<LevelProgressData>();
        // All three records are registered before anything is checked, since restoring one earlier
        // save concerns the whole set and not just the damaged file.
        EXPECT_TRUE(
            capture.Contains("Save file '" + main.string() + "' is unusable", engine::LogLevel::Error));
        bool keptAside = false;
        for (const auto& entry : fs::directory_iterator(main.parent_path())) {
            keptAside =
                keptAside || (entry.path().filename().string().starts_with(c.stem + ".sav.corrupt-") &&
                              ReadText(entry.path()) == c.damaged);
        }
        EXPECT_TRUE(keptAside);
        // Every record comes back from the last save, not a mix of defaults and data.
        EXPECT_FALSE(registry.GetData<SettingsData>().sound);
        EXPECT_EQ(registry.GetData<UserInventory>()._inventoryItems.At("coins"), 100.0);
        EXPECT_EQ(registry.GetData<LevelProgressData>().currentAbsoluteLevel, 7);
        // This save moves the current main file into the backup. Finding good there shows that the
        // main file had been repaired first and that the damaged text never took the backup's
        // place.
        ASSERT_TRUE(registry.Save());
        EXPECT_EQ(ReadText(fs::path(main) += ".bak"), good);
    }
}

TEST_F(DataContainerTest, ABackupThatCannotBeKeptNeverBlocksTheSave) {
    container.RegisterSaveable<SettingsData>().RegisterSaveable<LevelProgressData>();
    // These are the defaults written at registration. The coming save replaces them, so they are
    // what its backup must contain.
    const std::string oldSettings = ReadText(File("SettingsData"));
    // A folder where the backup must go cannot be replaced, whoever runs the test.
    fs::create_directories(fs::path(File("SettingsData")) += ".bak/blocker");
    container.GetData<SettingsData>().sound = false;
    container.GetData<LevelProgressData>().currentAbsoluteLevel = 5;

    EXPECT_TRUE(container.Save());
    EXPECT_NE(ReadText(File("SettingsData")).find("\"sound\": false"), std::string::npos);
    EXPECT_NE(ReadText(File("LevelProgressData")).find("\"current_level\": 5"), std::string::npos);
    // The folder is moved out of the way for good, and this save's backup is made after all.
    EXPECT_EQ(ReadText(fs::path(File("SettingsData")) += ".bak"), oldSettings);
    // The obstacle is renamed with its contents, so nothing a user may have put there is lost.
    ASSERT_EQ(FilesStartingWith("SettingsData.sav.bak.blocked-").size(), 1u);
    EXPECT_TRUE(fs::is_directory(FilesStartingWith("SettingsData.sav.bak.blocked-")[0] / "blocker"));
    EXPECT_TRUE(FilesStartingWith("SettingsData.sav.tmp").empty());
}

// A record that cannot be written: the save is abandoned whole, so no record moves to a newer save alone.
class FailingRecord final : public fw::data::Saveable<FailingRecord> {
  public:
    static constexpr std::string_view kTypeName = "Tests.FailingRecord";
    // Off at first so that registration can write the record. The test turns it on for one save
    // and off again for the next.
    bool fail = false;
    int value = 0;
    template <class V>
    void Fields(V& v) {
        // Throws before the first member is visited, so the failure happens while the record is
        // being written out.
        if (fail) {
            throw std::runtime_error("refused on purpose");
        }
        v("value", value);
    }
};

TEST_F(DataContainerTest, AFailedWriteAbandonsTheWholeSave) {
    container.RegisterSaveable<SettingsData>().RegisterSaveable<FailingRecord>();
    const std::string oldSettings = ReadText(File("SettingsData"));
    container.GetData<SettingsData>().sound = false;
    container.GetData<FailingRecord>().fail = true;

    EXPECT_FALSE(container.Save());
    // The settings change could have been written by itself. The old text shows that one failing
    // record holds back the others too.
    EXPECT_EQ(ReadText(File("SettingsData")), oldSettings);
    EXPECT_TRUE(log.Contains("FailingRecord cannot be written: refused on purpose", engine::LogLevel::Error));
    // The writes made at registration do not count as a generation, and neither does an abandoned
    // save. The first complete save below makes it 1.
    EXPECT_EQ(container.Generation(), 0u);
    // The failed save must also clear away the temporary files it had made by then.
    for (const auto& entry : fs::directory_iterator(Saves())) {
        EXPECT_FALSE(engine::IsTemporaryName(entry.path().filename().string())) << entry.path();
    }

    container.GetData<FailingRecord>().fail = false;
    EXPECT_TRUE(container.Save());
    EXPECT_NE(ReadText(File("SettingsData")).find("\"sound\": false"), std::string::npos);
    EXPECT_EQ(container.Generation(), 1u);
}

// The reward case: one save pays a pending reward (progress cleared, coins added). When the progress file
// is damaged afterwards, both records come back from the save before it, so the reward is still pending
// and the coins not yet added: it is paid once, never twice and never lost.
TEST_F(DataContainerTest, DamageRestoresEveryRecordFromOneSave) {
    container.RegisterSaveable<LevelProgressData>().RegisterSaveable<UserInventory>();
    auto& progress = container.GetData<LevelProgressData>();
    auto& wallet = container.GetData<UserInventory>();
    progress.lastLevelCompleted = true;
    progress.lastRewardData = std::make_shared<LevelRewardData>(LevelRewardData{"coins", 50, 1});
    wallet._inventoryItems.Set("coins", 50.0);
    // First of two saves: the reward is pending and the wallet holds 50. The second has no reward
    // and 100 coins, so after it the backups describe the unpaid state and the main files the paid
    // one.
    ASSERT_TRUE(container.Save());
    progress.lastLevelCompleted = false;
    progress.lastRewardData.reset();
    wallet._inventoryItems.Set("coins", 100.0);
    ASSERT_TRUE(container.Save());
    const std::string paidWallet = ReadText(File("UserInventory"));

    // The 29 bytes are 20 of valid JSON, a zero byte and "trailing". Without the length the text
    // would end at the zero byte and be a valid file for level 1, and nothing would be restored.
    WriteText(File("LevelProgressData"), std::string("{\"current_level\": 1}\0trailing", 29));
    DataContainer next(folder.Path() / "data");
    next.RegisterSaveable<LevelProgressData>().RegisterSaveable<UserInventory>();
    // The pending reward and the 50 coins belong together. Taking the reward from the backup but
    // the 100 coins from the intact wallet file would pay it twice.
    EXPECT_TRUE(next.GetData<LevelProgressData>().lastLevelCompleted);
    EXPECT_EQ(next.GetData<UserInventory>()._inventoryItems.At("coins"), 50.0);
    EXPECT_TRUE(log.Contains("Restored every record from the earlier save", engine::LogLevel::Error));
    // The newer good file it replaced is kept, not lost.
    ASSERT_EQ(FilesStartingWith("UserInventory.sav.superseded-").size(), 1u);
    EXPECT_EQ(ReadText(FilesStartingWith("UserInventory.sav.superseded-")[0]), paidWallet);

    // The restored set is itself a completed save: a start after it sees the same.
    DataContainer again(folder.Path() / "data");
    again.RegisterSaveable<LevelProgressData>().RegisterSaveable<UserInventory>();
    EXPECT_TRUE(again.GetData<LevelProgressData>().lastLevelCompleted);
    EXPECT_EQ(again.GetData<UserInventory>()._inventoryItems.At("coins"), 50.0);
}

TEST_F(DataContainerTest, StartRemovesTemporariesOfSavesThatNeverFinished) {
    container.RegisterSaveable<SettingsData>();
    ASSERT_TRUE(container.Save());
    WriteText(Saves() / "SettingsData.sav.tmp-4242-7", "half");
    WriteText(Saves() / "UserData.sav.tmp-1-0", "");
    // Has ".tmp-" but no ".sav" before it, so it must be left alone. The UserData file above is
    // removed although that record is not registered, so the cleanup goes by the name's form and
    // not by the registry.
    WriteText(Saves() / "notes.tmp-x", "not ours");

    DataContainer next(folder.Path() / "data");
    next.RegisterSaveable<SettingsData>();
    EXPECT_FALSE(fs::exists(Saves() / "SettingsData.sav.tmp-4242-7"));
    EXPECT_FALSE(fs::exists(Saves() / "UserData.sav.tmp-1-0"));
    EXPECT_TRUE(fs::exists(Saves() / "notes.tmp-x"));
    EXPECT_EQ(ReadText(File("SettingsData")), kDefaultSettings);
}

TEST_F(DataContainerTest, DataFolderThatCannotExistStillStartsWithDefaults) {
    WriteText(folder.Path() / "file", "not a folder");
    // A regular file stands where a parent folder is needed, so the data folder cannot be created.
    // Registration must log this and go on with the defaults in memory, while Save reports the
    // failure through its return value.
    DataContainer registry(folder.Path() / "file" / "data");
    ASSERT_NO_THROW(registry.RegisterSaveable<SettingsData>());
    EXPECT_TRUE(registry.GetData<SettingsData>().sound);
    EXPECT_TRUE(log.Contains("Cannot save SettingsData", engine::LogLevel::Error));
    EXPECT_FALSE(registry.Save());
    EXPECT_TRUE(log.Contains("Cannot save any record", engine::LogLevel::Error));
}

TEST_F(DataContainerTest, DeletedFilesAndFolderAreWrittenAgainAndLoadAllRereads) {
    container.RegisterSaveable<SettingsData>().RegisterSaveable<LevelProgressData>();
    fs::remove(File("SettingsData"));
    ASSERT_TRUE(container.Save());
    EXPECT_EQ(ReadText(File("SettingsData")), kDefaultSettings);

    // Removes the folder as well as the files, so Save has to create it again and cannot rely on
    // what was done at registration.
    fs::remove_all(Saves());
    ASSERT_TRUE(container.Save());
    EXPECT_EQ(ReadText(File("SettingsData")), kDefaultSettings);

    WriteText(File("LevelProgressData"), R"({"current_level": 9})");
    // This change is not saved, so LoadAll must discard it in favour of the file, while the level
    // edited on disk is picked up.
    container.GetData<SettingsData>().sound = false;
    container.LoadAll();
    EXPECT_EQ(container.GetData<LevelProgressData>().currentAbsoluteLevel, 9);
    EXPECT_TRUE(container.GetData<SettingsData>().sound);  // reloaded from its file
}

}  // namespace
