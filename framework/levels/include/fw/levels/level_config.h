#pragma once
// Level configuration assets: one AbstractLevelConfig per level, and AbstractLevelContainer<TConfig>
// holding the levels one generator chooses from, in play order.
//
// A game derives its configuration and container, names them and extends their Fields, and reads them
// from JSON with ReadAsset (<fw/levels/asset_reader.h>):
//
//     struct RoadLevelConfig : fw::levels::AbstractLevelConfig {
//         static constexpr std::string_view kTypeName = "Game.Levels.RoadLevelConfig";
//         float length = 100.0f;
//         template <class V> void Fields(V& v) { AbstractLevelConfig::Fields(v); v("length", length); }
//     };
//     struct RoadLevelContainer : fw::levels::AbstractLevelContainer<RoadLevelConfig> {
//         static constexpr std::string_view kTypeName = "Game.Levels.RoadLevelContainer";
//     };
//     auto levels = fw::levels::ReadAsset<RoadLevelContainer>(text, "assets/levels.json");
//
// A null entry in "levels" is an empty slot: it is kept in Levels() and left out by CleanLevels().
// Ownership: a container owns its configurations (shared, so a chosen level can outlive a reload).

#include <fw/levels/asset_reader.h>
#include <fw/levels/level_progress.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fw::levels {

enum class LevelGenerationType : std::int32_t { Random = 0, Loop = 1 };

// Checks a reward as designers set it: a count that is not negative and a multiplier of at least 1.
inline void ValidateReward(const LevelRewardData& reward, std::string_view path, AssetIssues& issues) {
    const std::string prefix = path.empty() ? std::string() : std::string(path) + ".";
    if (reward.Count < 0) {
        issues.Add(prefix + "Count", "must not be negative, got " + std::to_string(reward.Count));
    }
    if (reward.Multiplier < 1) {
        issues.Add(prefix + "Multiplier", "must be at least 1, got " + std::to_string(reward.Multiplier));
    }
    if (reward.Count > 0 && reward.ItemId.empty()) {
        issues.Add(prefix + "ItemId", "is empty but the reward pays " + std::to_string(reward.Count));
    }
}

class AbstractLevelConfig {
  public:
    virtual ~AbstractLevelConfig() = default;

    const std::string& LevelId() const { return levelId; }
    bool ReviveAvailable() const { return reviveAvailable; }
    bool ReviveByRewarded() const { return reviveByRewarded; }
    const LevelRewardData& RewardData() const { return rewardData; }

    template <class V>
    void Fields(V& v) {
        v("levelId", levelId);
        v("reviveAvailable", reviveAvailable);
        v("reviveByRewarded", reviveByRewarded);
        v("rewardData", rewardData);
    }
    void Validate(AssetIssues& issues, std::string_view path = {}) const {
        ValidateReward(rewardData, (path.empty() ? std::string() : std::string(path) + ".") + "rewardData",
                       issues);
    }

    std::string levelId;
    bool reviveAvailable = false;
    bool reviveByRewarded = false;
    LevelRewardData rewardData;

  protected:
    AbstractLevelConfig() = default;
    AbstractLevelConfig(const AbstractLevelConfig&) = default;
    AbstractLevelConfig& operator=(const AbstractLevelConfig&) = default;
};

template <class TConfig>
class AbstractLevelContainer {
  public:
    using ConfigPtr = std::shared_ptr<TConfig>;

    virtual ~AbstractLevelContainer() = default;

    bool LoadDebug() const { return loadDebugLevel; }
    const ConfigPtr& DebugLevel() const { return debugLevel; }
    fw::levels::LevelGenerationType LevelGenerationType() const { return levelGenerationType; }
    const std::vector<ConfigPtr>& Levels() const { return levels; }
    const std::vector<ConfigPtr>& ExcludeForRandom() const { return excludeForRandom; }

    // The entries of levels, in order, without the empty ones.
    std::vector<ConfigPtr> CleanLevels() const {
        std::vector<ConfigPtr> clean;
        clean.reserve(levels.size());
        for (const ConfigPtr& config : levels) {
            if (!IsConfigEmpty(config)) {
                clean.push_back(config);
            }
        }
        return clean;
    }
    // True for an empty slot; a container may also treat placeholder entries as empty.
    virtual bool IsConfigEmpty(const ConfigPtr& config) const { return config == nullptr; }
    std::size_t LevelsCount() const {
        std::size_t count = 0;
        for (const ConfigPtr& config : levels) {
            count += IsConfigEmpty(config) ? 0 : 1;
        }
        return count;
    }

    template <class V>
    void Fields(V& v) {
        v("loadDebugLevel", loadDebugLevel);
        v("debugLevel", debugLevel);
        v("levelGenerationType", levelGenerationType);
        v("levels", levels);
        v("excludeForRandom", excludeForRandom);
    }
    void Validate(AssetIssues& issues) const {
        if (levelGenerationType != fw::levels::LevelGenerationType::Random &&
            levelGenerationType != fw::levels::LevelGenerationType::Loop) {
            issues.Add("levelGenerationType",
                       "must be 0 (Random) or 1 (Loop), got " +
                           std::to_string(static_cast<std::int32_t>(levelGenerationType)));
        }
        if (loadDebugLevel && debugLevel == nullptr) {
            issues.Add("debugLevel", "is empty but loadDebugLevel is set");
        }
        if (debugLevel != nullptr) {
            debugLevel->Validate(issues, "debugLevel");
        }
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (levels[i] != nullptr) {
                levels[i]->Validate(issues, "levels[" + std::to_string(i) + "]");
            }
        }
    }

    bool loadDebugLevel = false;
    ConfigPtr debugLevel;
    fw::levels::LevelGenerationType levelGenerationType = fw::levels::LevelGenerationType::Random;
    std::vector<ConfigPtr> levels;
    std::vector<ConfigPtr> excludeForRandom;
};

// The reward asset the settings installer binds: a reward pair and its multiplier.
class LevelReward {
  public:
    static constexpr std::string_view kTypeName = "Core.LevelSystem.LevelReward";

    struct Reward {
        static constexpr std::string_view kTypeName = "Core.LevelSystem.LevelReward.Reward";
        std::string ItemId;
        std::int32_t Count = 0;
        template <class V>
        void Fields(V& v) {
            v("ItemId", ItemId);
            v("Count", Count);
        }
    };

    // Reads {"RewardData": {"ItemId": "coins", "Count": 50}, "Multiplier": 2}; throws AssetError naming
    // `source` and the member when a member is unknown, mistyped or out of range.
    static LevelReward FromJson(std::string_view text, std::string_view source = "LevelReward") {
        return ReadAsset<LevelReward>(text, source);
    }

    Reward RewardData;
    std::int32_t Multiplier = 1;

    template <class V>
    void Fields(V& v) {
        v("RewardData", RewardData);
        v("Multiplier", Multiplier);
    }
    void Validate(AssetIssues& issues) const {
        if (RewardData.Count < 0) {
            issues.Add("RewardData.Count", "must not be negative, got " + std::to_string(RewardData.Count));
        }
        if (RewardData.Count > 0 && RewardData.ItemId.empty()) {
            issues.Add("RewardData.ItemId",
                       "is empty but the reward pays " + std::to_string(RewardData.Count));
        }
        if (Multiplier < 1) {
            issues.Add("Multiplier", "must be at least 1, got " + std::to_string(Multiplier));
        }
    }
};

}  // namespace fw::levels
