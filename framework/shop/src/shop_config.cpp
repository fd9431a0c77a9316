/*
 * Checks the shop's configuration and answers lookups in it. Validate walks the sections and their
 * items and reports each problem with its path, going on after a finding so that one run lists
 * them together. It relies on CurrencyFor to tell which currency an item's category demands.
 */
#include <fw/shop/shop_config.h>

#include <fw/profile/currencies.h>

#include <algorithm>

namespace fw::shop {

std::string_view CurrencyFor(ShopCategory category) {
    switch (category) {
        case ShopCategory::UnlockForCoins:
            return profile::Currencies::COINS;
        case ShopCategory::UnlockAsReward:
            return profile::Currencies::REWARD;
        case ShopCategory::UnlockWithKeys:
            return profile::Currencies::KEYS;
    }
    // Reached only by a number outside the enumerators, which a value read from an asset can hold.
    return {};
}

void ShopConfiguration::Validate(engine::json::AssetIssues& issues) const {
    if (maxItemsPerPage < 1) {
        issues.Add("maxItemsPerPage", "must be at least 1, got " + std::to_string(maxItemsPerPage));
    }
    // Views into the strings of Inventories, valid as long as the sections are not changed during
    // the check.
    std::vector<std::string_view> sections;
    for (std::size_t s = 0; s < Inventories.size(); ++s) {
        const ShopInventory& section = Inventories[s];
        const std::string path = "Inventories[" + std::to_string(s) + "]";
        if (section.categoryId.empty()) {
            issues.Add(path + ".categoryId", "must not be empty");
        } else if (std::find(sections.begin(), sections.end(), section.categoryId) != sections.end()) {
            issues.Add(path + ".categoryId",
                       "\"" + section.categoryId + "\" is also an earlier section's id");
        }
        sections.push_back(section.categoryId);
        // Starts afresh for each section, so an id is reported as a duplicate only within its own
        // section.
        std::vector<std::string_view> ids;
        for (std::size_t i = 0; i < section.inventory.size(); ++i) {
            const ShopGoodData& item = section.inventory[i];
            const std::string itemPath = path + ".inventory[" + std::to_string(i) + "]";
            if (item.inventoryId.empty()) {
                issues.Add(itemPath + ".inventoryId", "must not be empty");
            } else if (std::find(ids.begin(), ids.end(), item.inventoryId) != ids.end()) {
                issues.Add(itemPath + ".inventoryId", "\"" + item.inventoryId + "\" is twice in the section");
            }
            ids.push_back(item.inventoryId);
            const auto category = static_cast<std::int32_t>(item.category);
            if (category < 0 || category > 2) {
                issues.Add(itemPath + ".category", "must be 0, 1 or 2, got " + std::to_string(category));
                // Skips the cost and currency checks, as an unknown category has no currency to
                // compare with.
                continue;
            }
            if (item.cost < 0) {
                issues.Add(itemPath + ".cost", "must not be negative, got " + std::to_string(item.cost));
            }
            const std::string_view expected = CurrencyFor(item.category);
            // For example, category 1 with "coins" is reported at a path such as
            // Inventories[0].inventory[2].currencyType, as it must be "reward".
            if (item.currencyType != expected) {
                issues.Add(itemPath + ".currencyType", "must be \"" + std::string(expected) +
                                                           "\" for its category, got \"" + item.currencyType +
                                                           "\"");
            }
        }
    }
}

// The first match wins. The pointer refers into Inventories and ShopModel keeps it between loads,
// so the vector must not change while a shop is open.
const ShopInventory* ShopConfiguration::FindInventory(std::string_view categoryId) const {
    for (const ShopInventory& section : Inventories) {
        if (section.categoryId == categoryId) {
            return &section;
        }
    }
    return nullptr;
}

}  // namespace fw::shop
