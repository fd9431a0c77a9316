#pragma once
// The saved records of the user profile: "UserInventory.sav" (counts by item id) and "UserData.sav" (name,
// equipped item per item type, level), plus UserStats, which is declared but registered by no installer.
//
// Read and change them through BaseUserProfileModel. Ownership: the DataContainer they are registered
// with owns them for the whole run.

#include <fw/data/saveable_base.h>
#include <fw/data/serializable_dictionary.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace fw::profile {

class UserInventory final : public data::Saveable<UserInventory> {
  public:
    static constexpr std::string_view kTypeName = "RoradizCommon.UserProfile.UserInventory";

    // Item id -> count. An item is owned when its id is a key, whatever the count.
    data::SerializableDictionary<std::string, double> _inventoryItems;

    void InitDefaultData() override { _inventoryItems.Clear(); }

    template <class V>
    void Fields(V& v) {
        v("_inventoryItems", _inventoryItems);
    }

    // Adds count (negative counts too), creating the item at 0 first.
    void AddItem(const std::string& itemId, double count) { _inventoryItems[itemId] += count; }
    // 0 when the item is not owned.
    double GetItemCount(const std::string& itemId) const {
        const double* count = _inventoryItems.Find(itemId);
        return count != nullptr ? *count : 0.0;
    }
    // Creates the item at 0 when absent (even if the update is then refused); refuses a result below 0.
    bool TryUpdateItem(const std::string& itemId, double amount) {
        double& count = _inventoryItems[itemId];
        if (count + amount < 0.0) {
            return false;
        }
        count += amount;
        return true;
    }
    void ResetItem(const std::string& itemId) { _inventoryItems.Set(itemId, 0.0); }
    bool HasItem(const std::string& itemId) const { return _inventoryItems.ContainsKey(itemId); }
};

class UserData final : public data::Saveable<UserData> {
  public:
    static constexpr std::string_view kTypeName = "RoradizCommon.UserProfile.UserData";

    std::string Name = "Player";
    // Item type -> inventory id of the equipped item.
    data::SerializableDictionary<std::string, std::string> EquippedItemIds;
    std::int32_t Level = 0;

    void InitDefaultData() override {
        Name = "Player";
        EquippedItemIds.Clear();
        Level = 0;
    }

    template <class V>
    void Fields(V& v) {
        v("Name", Name);
        v("EquippedItemIds", EquippedItemIds);
        v("Level", Level);
    }
};

class UserStats final : public data::Saveable<UserStats> {
  public:
    static constexpr std::string_view kTypeName = "RoradizCommon.UserProfile.UserStats";

    std::int64_t TotalScore = 0;

    void InitDefaultData() override { TotalScore = 0; }

    template <class V>
    void Fields(V& v) {
        v("TotalScore", TotalScore);
    }
};

}  // namespace fw::profile
