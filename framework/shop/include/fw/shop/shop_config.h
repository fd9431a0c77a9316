#pragma once
// The shop's configuration asset: sections ("shop inventories") of items, each item with its unlock
// method, cost and currency, and the number of cells a page of the shop screen holds.

#include <engine/json/asset_reader.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw::shop {

// How an item is unlocked; stored in the asset as its number.
enum class ShopCategory : std::int32_t { UnlockForCoins = 0, UnlockAsReward = 1, UnlockWithKeys = 2 };

struct ShopGoodData {
    static constexpr std::string_view kTypeName = "RoradizCommon.Shop.ShopGoodData";
    std::string inventoryId;
    ShopCategory category = ShopCategory::UnlockForCoins;
    std::int32_t cost = 0;
    bool isLocked = true;
    std::string currencyType = "coins";  // "coins", "keys" or "reward"
    std::string icon;                    // sprite name
    std::string previewPrefab;           // what the preview shows; the host game names its looks

    template <class V>
    void Fields(V& v) {
        v("inventoryId", inventoryId);
        v("category", category);
        v("cost", cost);
        v("isLocked", isLocked);
        v("currencyType", currencyType);
        v("icon", icon);
        v("previewPrefab", previewPrefab);
    }
};

struct ShopInventory {
    static constexpr std::string_view kTypeName = "RoradizCommon.Shop.ShopInventory";
    std::string categoryId;
    std::vector<ShopGoodData> inventory;  // display order

    template <class V>
    void Fields(V& v) {
        v("categoryId", categoryId);
        v("inventory", inventory);
    }
};

class ShopConfiguration {
  public:
    static constexpr std::string_view kTypeName = "RoradizCommon.Shop.ShopConfiguration";
    static constexpr std::string_view kAssetName = "framework/ShopConfiguration";

    std::int32_t maxItemsPerPage = 4;
    std::vector<ShopInventory> Inventories;

    template <class V>
    void Fields(V& v) {
        v("maxItemsPerPage", maxItemsPerPage);
        v("Inventories", Inventories);
    }

    // Refuses what would make the shop misbehave later: a negative cost (an unlock would pay out), a
    // currency that does not match the unlock method (a reward item charged to a wallet), duplicate ids.
    void Validate(engine::json::AssetIssues& issues) const;

    // Null when no section has the id.
    const ShopInventory* FindInventory(std::string_view categoryId) const;
};

// The currency an unlock method pays with: "coins", "reward" or "keys".
std::string_view CurrencyFor(ShopCategory category);

}  // namespace fw::shop
