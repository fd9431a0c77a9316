/*
 * Provides save records and scratch file helpers for data tests. Each record passes its stored
 * names and members by reference to a visitor in Fields, so one list can serve both writing and
 * reading, and its kTypeName identifies it in the JSON. TempFolder owns a directory for as long as
 * the object lives, and WriteText and ReadText move whole files in and out without altering bytes.
 */
#pragma once
// Small records shaped like the game's, and a scratch data folder per test.

#include <fw/data/saveable_base.h>
#include <fw/data/serializable_dictionary.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace fw_data_test {

class SettingsData final : public fw::data::Saveable<SettingsData> {
  public:
    static constexpr std::string_view kTypeName = "UI.Windows.Settings.SettingsData";
    bool sound = false;
    bool music = false;
    bool haptic = false;
    void InitDefaultData() override { sound = music = haptic = true; }
    template <class V>
    void Fields(V& v) {
        v("sound", sound);
        v("music", music);
        v("haptic", haptic);
    }
};

// An aggregate, so tests can fill it with braces such as {"coins", 5, 1}. Reordering the members
// would change what those braces mean. It has no Saveable base because it is stored inside other
// records.
struct LevelRewardData {
    static constexpr std::string_view kTypeName = "Core.LevelSystem.Saves.LevelRewardData";
    std::string ItemId;
    std::int32_t Count = 0;
    std::int32_t Multiplier = 1;
    template <class V>
    void Fields(V& v) {
        v("ItemId", ItemId);
        v("Count", Count);
        v("Multiplier", Multiplier);
    }
};

class LevelProgressData final : public fw::data::Saveable<LevelProgressData> {
  public:
    static constexpr std::string_view kTypeName = "Core.LevelSystem.Saves.LevelProgressData";
    std::int32_t currentAbsoluteLevel = 0;
    std::string currentLevelId;
    bool loadLastLevel = false;
    bool lastLevelCompleted = false;
    // Null until a reward is assigned, so a new record has a field with no object behind it.
    std::shared_ptr<LevelRewardData> lastRewardData;
    int Stage = 0;  // in memory only
    void InitDefaultData() override {
        currentAbsoluteLevel = 0;
        currentLevelId.clear();
        loadLastLevel = false;
    }
    template <class V>
    void Fields(V& v) {
        v("current_level", currentAbsoluteLevel);
        v("current_level_id", currentLevelId);
        v("load_last_level", loadLastLevel);
        v("last_level_completed", lastLevelCompleted);
        v("last_level_reward_data", lastRewardData);
    }
};

class UserInventory final : public fw::data::Saveable<UserInventory> {
  public:
    static constexpr std::string_view kTypeName = "RoradizCommon.UserProfile.UserInventory";
    fw::data::SerializableDictionary<std::string, double> _inventoryItems;
    void InitDefaultData() override { _inventoryItems.Clear(); }
    template <class V>
    void Fields(V& v) {
        v("_inventoryItems", _inventoryItems);
    }
};

class TempFolder {
  public:
    TempFolder() {
        // Shared by every instance in the process. The process id separates parallel test runs and
        // the counter separates folders within one run, for example drill-data-1234-0 and then
        // drill-data-1234-1.
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("drill-data-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids get reused, so a folder left by a run that ended early could have the same
        // name. Clearing it first ensures the test starts empty.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The error_code overload reports failure without throwing a filesystem error, which would
        // end the program if it left a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would hold the same path, and whichever object was destroyed first would delete the
    // folder under the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Replaces any earlier content and creates the parent folders, so a test can write straight to a
// nested path.
inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, the same result as an empty file.
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace fw_data_test
