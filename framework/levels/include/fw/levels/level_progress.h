#pragma once
// Level progress: which level the player is on, and whether the last one was completed with a reward
// still to pay. One saved record ("LevelProgressData.sav") plus a few values that hold only for the
// current run of the application (stage, stage count, stage-bar flag, revive flags).
//
// Levels are numbered from 0; LevelForView is the number shown to the player (Level + 1). Every change
// is in memory until the DataContainer's next Save(). Ownership: the record belongs to the DataContainer
// it is registered with; LevelProgressDataProvider refers to it and must not outlive that container.

#include <fw/data/data_container.h>
#include <fw/data/saveable_base.h>

#include <engine/di/container.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace fw::levels {

// The reward of one level: Count of the item (or currency) ItemId, times Multiplier when paid boosted.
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

class ILevelProgressSaveable {
  public:
    virtual ~ILevelProgressSaveable() = default;

    virtual int Level() const = 0;
    virtual int LevelForView() const = 0;
    virtual const std::string& LevelId() const = 0;
    virtual bool LoadLastLevel() const = 0;
    virtual int Stage() const = 0;
    virtual int TotalStagesCount() const = 0;
    virtual bool ShouldShowStagesBar() const = 0;
    virtual bool LastLevelCompleted() const = 0;
    // The reward of the last completed level; null when none was recorded.
    virtual const std::shared_ptr<LevelRewardData>& RewardData() const = 0;
    virtual bool ReviveAvailable() const = 0;
    virtual bool ReviveByAds() const = 0;

    virtual void SetStagesCount(int count) = 0;
    virtual void SetStage(int stage) = 0;
    // Clears the completed flag, then advances the level by one.
    virtual void IncreaseLevel() = 0;
    // No lower bound: callers must not decrease from 0.
    virtual void DecreaseLevel() = 0;
    virtual void SaveLevelNumber(int levelNumber) = 0;
    virtual void SaveLevelId(std::string_view levelId) = 0;
    virtual void SaveLoadLastLevel(bool loadLast) = 0;
    virtual void IncreaseStage() = 0;
    virtual void ShowStagesBar(bool status) = 0;
    virtual void SetLevelCompleted(bool status) = 0;
    // Keeps the given object (shared, not copied).
    virtual void SetLevelRewardData(std::shared_ptr<LevelRewardData> rewardData) = 0;
    virtual void SaveReviveData(bool available, bool byAds) = 0;
};

class LevelProgressData final : public data::Saveable<LevelProgressData>, public ILevelProgressSaveable {
  public:
    static constexpr std::string_view kTypeName = "Core.LevelSystem.Saves.LevelProgressData";

    std::int32_t currentAbsoluteLevel = 0;
    std::string currentLevelId;
    bool loadLastLevel = false;
    bool lastLevelCompleted = false;
    std::shared_ptr<LevelRewardData> lastRewardData;

    // The completed flag and the reward are left alone: a pending reward must survive into the load.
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

    int Level() const override { return currentAbsoluteLevel; }
    int LevelForView() const override { return currentAbsoluteLevel + 1; }
    const std::string& LevelId() const override { return currentLevelId; }
    bool LoadLastLevel() const override { return loadLastLevel; }
    int Stage() const override { return stage_; }
    int TotalStagesCount() const override { return totalStagesCount_; }
    bool ShouldShowStagesBar() const override { return shouldShowStagesBar_; }
    bool LastLevelCompleted() const override { return lastLevelCompleted; }
    const std::shared_ptr<LevelRewardData>& RewardData() const override { return lastRewardData; }
    bool ReviveAvailable() const override { return reviveAvailable_; }
    bool ReviveByAds() const override { return reviveByAds_; }

    void SetStagesCount(int count) override { totalStagesCount_ = count; }
    void SetStage(int stage) override { stage_ = stage; }
    void IncreaseLevel() override {
        lastLevelCompleted = false;
        ++currentAbsoluteLevel;
    }
    void DecreaseLevel() override { --currentAbsoluteLevel; }
    void SaveLevelNumber(int levelNumber) override { currentAbsoluteLevel = levelNumber; }
    void SaveLevelId(std::string_view levelId) override { currentLevelId = levelId; }
    void SaveLoadLastLevel(bool loadLast) override { loadLastLevel = loadLast; }
    void IncreaseStage() override { ++stage_; }
    void ShowStagesBar(bool status) override { shouldShowStagesBar_ = status; }
    void SetLevelCompleted(bool status) override { lastLevelCompleted = status; }
    void SetLevelRewardData(std::shared_ptr<LevelRewardData> rewardData) override {
        lastRewardData = std::move(rewardData);
    }
    void SaveReviveData(bool available, bool byAds) override {
        reviveAvailable_ = available;
        reviveByAds_ = byAds;
    }

  private:
    // In memory only: back to these values at every application start.
    int stage_ = 0;
    int totalStagesCount_ = 1;
    bool shouldShowStagesBar_ = false;
    bool reviveAvailable_ = false;
    bool reviveByAds_ = false;
};

// The service face of the progress record: fetches the registered LevelProgressData once and forwards
// every operation to it. Construction fails with the registry's "not found ... in container" error when
// the record was not registered first.
class LevelProgressDataProvider final : public ILevelProgressSaveable {
  public:
    using Inject = engine::di::Ctor<data::DataContainer&>;
    explicit LevelProgressDataProvider(data::DataContainer& dataContainer)
        : data_(&dataContainer.GetData<LevelProgressData>()) {}

    int Level() const override { return data_->Level(); }
    int LevelForView() const override { return data_->LevelForView(); }
    const std::string& LevelId() const override { return data_->LevelId(); }
    bool LoadLastLevel() const override { return data_->LoadLastLevel(); }
    int Stage() const override { return data_->Stage(); }
    int TotalStagesCount() const override { return data_->TotalStagesCount(); }
    bool ShouldShowStagesBar() const override { return data_->ShouldShowStagesBar(); }
    bool LastLevelCompleted() const override { return data_->LastLevelCompleted(); }
    const std::shared_ptr<LevelRewardData>& RewardData() const override { return data_->RewardData(); }
    bool ReviveAvailable() const override { return data_->ReviveAvailable(); }
    bool ReviveByAds() const override { return data_->ReviveByAds(); }

    void SetStagesCount(int count) override { data_->SetStagesCount(count); }
    void SetStage(int stage) override { data_->SetStage(stage); }
    void IncreaseLevel() override { data_->IncreaseLevel(); }
    void DecreaseLevel() override { data_->DecreaseLevel(); }
    void SaveLevelNumber(int levelNumber) override { data_->SaveLevelNumber(levelNumber); }
    void SaveLevelId(std::string_view levelId) override { data_->SaveLevelId(levelId); }
    void SaveLoadLastLevel(bool loadLast) override { data_->SaveLoadLastLevel(loadLast); }
    void IncreaseStage() override { data_->IncreaseStage(); }
    void ShowStagesBar(bool status) override { data_->ShowStagesBar(status); }
    void SetLevelCompleted(bool status) override { data_->SetLevelCompleted(status); }
    void SetLevelRewardData(std::shared_ptr<LevelRewardData> rewardData) override {
        data_->SetLevelRewardData(std::move(rewardData));
    }
    void SaveReviveData(bool available, bool byAds) override { data_->SaveReviveData(available, byAds); }

  private:
    LevelProgressData* data_;
};

}  // namespace fw::levels
