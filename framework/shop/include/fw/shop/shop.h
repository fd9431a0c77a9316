#pragma once
// The shop model and its unlocking.
//
// Ownership and equipping live in the user profile: an unlocked item is an inventory id (unlocking adds
// it with count 1) and a section's equipped item is stored under the section's id in UserData, so the
// selection comes back with the saved profile at the next start.
//
// ShopModel (one per open shop view) holds the current section's items with this player's lock state and
// follows every inventory change. UnlockManager asks its unlock services in turn; each service takes only
// the items it is for (a wallet currency, or "reward" for a rewarded ad), so their order never decides how
// an item is paid. ShopController ties a model, the manager and a view together.
//
// Main thread only. Reward answers arrive later, during a scheduler Pump.

#include <fw/profile/inventory_item.h>
#include <fw/profile/user_profile_model.h>
#include <fw/shop/shop_config.h>

#include <engine/di/container.h>
#include <engine/di/module.h>
#include <engine/signal.h>
#include <engine/tasks/task.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Random;
}

namespace fw::shop {

class IShopInventoryItem : public profile::IInventoryItem {
  public:
    virtual std::int32_t CategoryId() const = 0;
    virtual std::int32_t Cost() const = 0;
    virtual std::string CurrencyType() const = 0;
};

class IPreviewableItem {
  public:
    virtual ~IPreviewableItem() = default;
    virtual const std::string& PreviewPrefab() const = 0;
};

class IShopItem : public IShopInventoryItem, public IPreviewableItem {
  public:
    virtual const std::string& Icon() const = 0;
    virtual bool IsLocked() const = 0;
};

using ShopItemPtr = std::shared_ptr<const IShopItem>;
using UnlockCallback = std::function<void(bool unlocked)>;

// The model's per-player copy of a configured item.
class InventoryGood final : public IShopItem {
  public:
    InventoryGood(const ShopGoodData& data, bool locked) : data_(&data), locked_(locked) {}
    std::string InventoryId() const override { return data_->inventoryId; }
    std::int32_t CategoryId() const override { return static_cast<std::int32_t>(data_->category); }
    std::int32_t Cost() const override { return data_->cost; }
    std::string CurrencyType() const override { return data_->currencyType; }
    const std::string& Icon() const override { return data_->icon; }
    const std::string& PreviewPrefab() const override { return data_->previewPrefab; }
    bool IsLocked() const override { return locked_; }

  private:
    const ShopGoodData* data_;
    bool locked_;
};

// The source of rewards for "reward" items, typically a rewarded ad. GetReward finishes with whether the
// player earned it.
class IRewardManager {
  public:
    virtual ~IRewardManager() = default;
    virtual bool IsRewardAvailable() const = 0;
    virtual engine::Task<bool> GetReward() = 0;
};

class IUnlockService {
  public:
    virtual ~IUnlockService() = default;
    // True when this service takes charge of the item (the callback then reports the outcome, possibly
    // later); false when the item is not for it (the callback is not called).
    virtual bool Unlock(const ShopItemPtr& item, UnlockCallback callback) = 0;
};

class BaseUnlockService : public IUnlockService {
  public:
    explicit BaseUnlockService(profile::BaseUserProfileModel& profile) : userProfileModel_(&profile) {}

  protected:
    profile::BaseUserProfileModel& UserProfileModel() const { return *userProfileModel_; }
    // Adds the item to the inventory, which rebuilds every open shop model's list.
    void UnlockInternal(const IShopItem& item) { userProfileModel_->AddItem(item.InventoryId(), 1.0); }

  private:
    profile::BaseUserProfileModel* userProfileModel_;
};

// Pays with a wallet currency ("coins", "keys"). Never takes a "reward" item. A spend the wallet cannot
// cover (or a negative cost) is refused before the wallet is touched and says why in the log and through
// Refused().
class BaseUnlockWithSpendableService : public BaseUnlockService {
  public:
    using Inject = engine::di::Ctor<profile::BaseUserProfileModel&>;
    using BaseUnlockService::BaseUnlockService;
    bool Unlock(const ShopItemPtr& item, UnlockCallback callback) override;

    // (item, reason) for every refused purchase, e.g. "Not enough coins: costs 300, wallet has 120".
    engine::Sink<const IShopItem&, const std::string&> Refused() const { return refused_; }

  private:
    engine::Signal<const IShopItem&, const std::string&> refused_;
};

// Unlocks "reward" items when the reward manager pays out. Without a manager, or with no reward
// available, the callback reports false at once.
class BaseUnlockWithRewardService : public BaseUnlockService {
  public:
    using Inject = engine::di::Ctor<profile::BaseUserProfileModel&, IRewardManager*>;
    BaseUnlockWithRewardService(profile::BaseUserProfileModel& profile, IRewardManager* rewardManager)
        : BaseUnlockService(profile), rewardManager_(rewardManager) {}
    bool Unlock(const ShopItemPtr& item, UnlockCallback callback) override;

  private:
    static engine::Task<void> AwaitReward(engine::Task<bool> reward,
                                          std::weak_ptr<BaseUnlockWithRewardService*> self, ShopItemPtr item,
                                          UnlockCallback callback);
    IRewardManager* rewardManager_;
    std::shared_ptr<BaseUnlockWithRewardService*> self_ =
        std::make_shared<BaseUnlockWithRewardService*>(this);
};

class UnlockManager {
  public:
    using Inject = engine::di::Ctor<profile::BaseUserProfileModel&, std::vector<IUnlockService*>>;
    UnlockManager(profile::BaseUserProfileModel& profile, std::vector<IUnlockService*> services)
        : profileModel_(&profile), unlockServices_(std::move(services)) {}

    bool IsLocked(const IShopItem& item) const { return !profileModel_->HasItem(item.InventoryId()); }
    // Owned: success at once. Otherwise the first service that takes the item decides; none: failure at
    // once. A second request for an item whose unlock is still running is refused (false, no callback
    // of its own), so a double tap during an ad never pays twice.
    bool Unlock(const ShopItemPtr& item, UnlockCallback callback);
    bool IsUnlocking(std::string_view inventoryId) const;

  private:
    profile::BaseUserProfileModel* profileModel_;
    std::vector<IUnlockService*> unlockServices_;
    std::shared_ptr<std::vector<std::string>> pending_ = std::make_shared<std::vector<std::string>>();
};

class ShopModel {
  public:
    using Inject = engine::di::Ctor<profile::BaseUserProfileModel&, const ShopConfiguration&>;
    ShopModel(profile::BaseUserProfileModel& profile, const ShopConfiguration& configuration)
        : userProfileModel_(&profile), configuration_(&configuration) {}
    ShopModel(const ShopModel&) = delete;
    ShopModel& operator=(const ShopModel&) = delete;

    // Loads the section, then follows the profile's inventory changes.
    void Initialize(std::string_view categoryInventoryId);
    void Dispose();

    // False (logged, the current section kept) when no section has the id.
    bool LoadCategoryInventory(std::string_view inventoryCategoryId);
    void LoadInventory();

    // The current section's equipped item, or null.
    ShopItemPtr SelectedItem() const;
    // Remembers the item; an unlocked one (owned, or configured unlocked) becomes the section's equipped
    // item. The same object twice equips once.
    void SetSelectedItem(const ShopItemPtr& item);

    std::vector<ShopItemPtr> LockedForRewardItems() const;
    // The category's items in configuration order; empty for a category the section does not use.
    const std::vector<ShopItemPtr>& GetCategoryItems(std::int32_t category) const;

    const std::vector<ShopItemPtr>& Inventory() const { return inventory_; }
    // Category number -> items, in the order the categories first appear in the section.
    const std::vector<std::pair<std::int32_t, std::vector<ShopItemPtr>>>& CategorizedInventory() const {
        return categorizedInventory_;
    }
    const std::optional<std::string>& CurrentInventoryCategoryId() const {
        return currentInventoryCategoryId_;
    }
    std::int32_t MaxItemsPerPage() const { return configuration_->maxItemsPerPage; }
    const ShopConfiguration& Configuration() const { return *configuration_; }

    engine::Sink<> OnInventoryUpdated() const { return inventoryUpdated_; }

  private:
    profile::BaseUserProfileModel* userProfileModel_;
    const ShopConfiguration* configuration_;
    std::vector<ShopItemPtr> inventory_;
    std::vector<std::pair<std::int32_t, std::vector<ShopItemPtr>>> categorizedInventory_;
    engine::Signal<> inventoryUpdated_;
    engine::ScopedConnection profileConnection_;
    const ShopInventory* currentShopInventory_ = nullptr;
    std::optional<std::string> currentInventoryCategoryId_;
    ShopItemPtr selectedShopItem_;
};

// What the controller needs of a shop screen.
class IShopView {
  public:
    virtual ~IShopView() = default;
    virtual std::string ShopInventoryCategory() const = 0;
    virtual void FillContentList(const ShopModel& model, const ShopItemPtr& selectedItem) = 0;
    virtual void SelectItem(const IShopItem& item) = 0;
};

class ShopController {
  public:
    using Inject = engine::di::Ctor<ShopModel&, UnlockManager&, engine::Random*>;
    ShopController(ShopModel& model, UnlockManager& unlockManager, engine::Random* random)
        : shopModel_(&model), unlockManager_(&unlockManager), random_(random) {}
    ~ShopController();
    ShopController(const ShopController&) = delete;
    ShopController& operator=(const ShopController&) = delete;

    void Open(IShopView& view);
    void Close();
    bool IsOpen() const { return shopView_ != nullptr; }

    // Nothing for a missing or unlocked item; on success the view selects (and so equips) it.
    void UnlockItem(const ShopItemPtr& item);
    void UnlockRandomWithReward();
    void OnItemSelected(const ShopItemPtr& item) { shopModel_->SetSelectedItem(item); }
    void SelectInventoryCategory(std::string_view id) { shopModel_->LoadCategoryInventory(id); }
    void ListShopItems();

    ShopModel& Model() { return *shopModel_; }

  private:
    ShopModel* shopModel_;
    UnlockManager* unlockManager_;
    engine::Random* random_;
    IShopView* shopView_ = nullptr;
    engine::ScopedConnection modelConnection_;
    std::shared_ptr<ShopController*> self_ = std::make_shared<ShopController*>(this);
};

// Binds the configuration (read from `assetName`), the two unlock services (coins/keys, then rewarded
// ads: any order gives the same result), UnlockManager single, and ShopModel and ShopController
// transient. A host binds an IRewardManager for reward items.
void BindShopServices(engine::di::Container& container,
                      std::shared_ptr<const ShopConfiguration> configuration);

// The "shop" module; comes after "profile".
engine::di::Module MakeModule(std::string assetName = std::string(ShopConfiguration::kAssetName));

}  // namespace fw::shop
