#pragma once
// The records the crash-consistency test saves, and what step n of its saving loop puts in them. Every
// record holds n (or something made from it), and a reward moves between two records the way the game
// pays one: odd steps leave 50 coins pending in the level progress, even steps pay them into the wallet.
// So a start that sees records from two different saves, an older save than the last completed one, or
// a reward paid twice or lost, sees numbers that disagree.

#include <fw/data/data_container.h>
#include <fw/levels/level_progress.h>
#include <fw/profile/user_records.h>
#include <fw/settings/settings_data.h>

#include <cstdint>
#include <memory>
#include <string>

namespace drill_reliability {

inline constexpr int kReward = 50;

inline void RegisterSaveSet(fw::data::DataContainer& c) {
    c.RegisterSaveable<fw::levels::LevelProgressData>()
        .RegisterSaveable<fw::profile::UserInventory>()
        .RegisterSaveable<fw::profile::UserData>()
        .RegisterSaveable<fw::settings::SettingsData>();
}

// The step the records are at (the user level counts the steps).
inline std::int64_t StepOf(const fw::data::DataContainer& c) {
    return c.GetData<fw::profile::UserData>().Level;
}

// Step 0 is every record's defaults.
inline std::string NameAt(std::int32_t n) {
    return n == 0 ? "Player" : "step-" + std::to_string(n);
}
inline bool SoundAt(std::int32_t n) {
    return n % 3 != 1;
}

inline void ApplyStep(fw::data::DataContainer& c, std::int32_t n) {
    auto& progress = c.GetData<fw::levels::LevelProgressData>();
    auto& wallet = c.GetData<fw::profile::UserInventory>();
    c.GetData<fw::profile::UserData>().Level = n;
    c.GetData<fw::profile::UserData>().Name = NameAt(n);
    progress.currentAbsoluteLevel = n;
    if (n % 2 == 1) {
        progress.lastLevelCompleted = true;
        progress.lastRewardData =
            std::make_shared<fw::levels::LevelRewardData>(fw::levels::LevelRewardData{"coins", kReward, 1});
    } else {
        wallet.AddItem("coins", kReward);
        progress.lastLevelCompleted = false;
        progress.lastRewardData.reset();
    }
    c.GetData<fw::settings::SettingsData>().soundEnabled = SoundAt(n);
}

// Empty when the records agree with step n; otherwise what disagrees.
inline std::string Disagreement(const fw::data::DataContainer& c, std::int32_t n) {
    const auto& progress = c.GetData<fw::levels::LevelProgressData>();
    const auto& wallet = c.GetData<fw::profile::UserInventory>();
    const double* coins = wallet._inventoryItems.Find("coins");
    const double expectedCoins = static_cast<double>(kReward) * (n / 2);
    if ((coins == nullptr ? 0.0 : *coins) != expectedCoins) {
        return "wallet holds " + std::to_string(coins == nullptr ? 0.0 : *coins) + " coins at step " +
               std::to_string(n);
    }
    if (progress.currentAbsoluteLevel != n) {
        return "level progress is at " + std::to_string(progress.currentAbsoluteLevel) + ", user at " +
               std::to_string(n);
    }
    const bool pending = n % 2 == 1;
    if (progress.lastLevelCompleted != pending ||
        (pending && (progress.lastRewardData == nullptr || progress.lastRewardData->Count != kReward)) ||
        (!pending && progress.lastRewardData != nullptr)) {
        return "pending reward does not match step " + std::to_string(n);
    }
    if (c.GetData<fw::profile::UserData>().Name != NameAt(n)) {
        return "user name does not match step " + std::to_string(n);
    }
    if (c.GetData<fw::settings::SettingsData>().soundEnabled != SoundAt(n)) {
        return "settings do not match step " + std::to_string(n);
    }
    return {};
}

}  // namespace drill_reliability
