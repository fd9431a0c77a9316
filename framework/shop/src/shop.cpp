/*
 * Turns a shop section of the configuration into items on screen and pays for unlocking them.
 * ShopController opens a view, has ShopModel load the view's section, and passes the list on again
 * whenever the model raises an update, which a profile inventory change also triggers. An unlock
 * goes from the controller through UnlockManager to the first service that accepts the item's
 * currency, and its result comes back through a callback, possibly much later for a reward. Work
 * that can finish late holds weak handles, so it may outlive the shop.
 */
#include <fw/shop/shop.h>

#include <fw/profile/currencies.h>

#include <engine/json/config_assets.h>
#include <engine/log.h>
#include <engine/services/random.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace fw::shop {

namespace {

// Rounds down so that a refusal never overstates the wallet: with 99.9 against a cost of 100 the
// message says 99, not 100.
std::string FormatCount(double value) {
    return std::to_string(static_cast<long long>(std::floor(value)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Unlock services

bool BaseUnlockWithSpendableService::Unlock(const ShopItemPtr& item, UnlockCallback callback) {
    // The return value only says whether this service handles the currency; success or refusal
    // goes to the callback. False here lets the manager try the next service, and the callback
    // must stay uncalled in that case.
    const std::string currency = item->CurrencyType();
    if (currency == profile::Currencies::REWARD) {
        return false;
    }
    std::string reason;
    const double balance = UserProfileModel().GetCurrencyCount(currency);
    // Tested first because the cost is negated for the wallet below: a cost of -5 would pass the
    // balance test and add 5.
    if (item->Cost() < 0) {
        reason = "Refusing a negative cost of " + std::to_string(item->Cost()) + " " + currency;
    } else if (balance < item->Cost()) {
        // Checked before the wallet is asked, which would leave the currency "owned" even when refusing.
        reason = "Not enough " + currency + ": costs " + std::to_string(item->Cost()) + ", wallet has " +
                 FormatCount(balance);
    } else if (!UserProfileModel().TryUpdateWallet(currency, -static_cast<double>(item->Cost()))) {
        reason = "The wallet refused " + std::to_string(item->Cost()) + " " + currency;
    }
    if (!reason.empty()) {
        engine::log::Info("Shop: cannot unlock " + item->InventoryId() + ". " + reason);
        refused_.Raise(*item, reason);
        callback(false);
        return true;
    }
    // Reached only once the wallet has accepted the charge. The callback comes last, so its
    // receiver runs after the item has been processed.
    UnlockInternal(*item);
    callback(true);
    return true;
}

bool BaseUnlockWithRewardService::Unlock(const ShopItemPtr& item, UnlockCallback callback) {
    if (item->CurrencyType() != profile::Currencies::REWARD) {
        return false;
    }
    // Having no reward to offer is still a handled request: the callback gets false and the
    // manager stops looking for another service.
    if (rewardManager_ == nullptr || !rewardManager_->IsRewardAvailable()) {
        engine::log::Info("Shop: no reward available for " + item->InventoryId());
        callback(false);
        return true;
    }
    engine::Forget(AwaitReward(rewardManager_->GetReward(), self_, item, std::move(callback)));
    return true;
}

// Gets everything it needs as parameters, because the service may be destroyed while the reward is
// awaited. A reward that throws a std::exception is logged and counts as not earned.
engine::Task<void> BaseUnlockWithRewardService::AwaitReward(engine::Task<bool> reward,
                                                            std::weak_ptr<BaseUnlockWithRewardService*> self,
                                                            ShopItemPtr item, UnlockCallback callback) {
    bool earned = false;
    try {
        earned = co_await reward;
    } catch (const std::exception& error) {
        engine::log::Error("Shop: the reward for " + item->InventoryId() + " failed: " + error.what());
    }
    // Locked only after the wait, since that is when the service may have gone. Without it neither
    // the unlock nor the callback runs.
    auto service = self.lock();
    if (service == nullptr) {
        co_return;  // the shop went away while the ad played
    }
    if (earned) {
        (*service)->UnlockInternal(*item);
    }
    callback(earned);
}

// ---------------------------------------------------------------------------------------------------------
// UnlockManager

bool UnlockManager::IsUnlocking(std::string_view inventoryId) const {
    return std::find(pending_->begin(), pending_->end(), inventoryId) != pending_->end();
}

// True means the request was taken, with the result coming through the callback now or later.
// False means either that the same id is already being unlocked, where the callback is not called,
// or that no service accepts the currency, where it is called with false.
bool UnlockManager::Unlock(const ShopItemPtr& item, UnlockCallback callback) {
    if (!IsLocked(*item)) {
        callback(true);
        return true;
    }
    const std::string id = item->InventoryId();
    if (IsUnlocking(id)) {
        return false;
    }
    // Must precede the service loop: the spendable service calls back before it returns, and an id
    // added after that would stay pending and block later attempts.
    pending_->push_back(id);
    std::weak_ptr<std::vector<std::string>> pending = pending_;
    // Wraps the caller's callback so that the id leaves the pending list before the caller hears
    // the result, which lets the callback start another unlock of the same item. The weak pointer
    // covers a late reward that arrives after the list is gone.
    auto finish = [pending, id, callback = std::move(callback)](bool unlocked) {
        if (auto list = pending.lock()) {
            std::erase(*list, id);
        }
        callback(unlocked);
    };
    for (IUnlockService* service : unlockServices_) {
        if (service->Unlock(item, finish)) {
            return true;
        }
    }
    std::erase(*pending_, id);
    engine::log::Info("Shop: no unlock service takes " + id + " (" + item->CurrencyType() + ")");
    finish(false);
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// ShopModel

void ShopModel::Initialize(std::string_view categoryInventoryId) {
    LoadCategoryInventory(categoryInventoryId);
    // Connected after the first load. From here on a profile inventory change rebuilds the items
    // and reaches the view through inventoryUpdated_.
    profileConnection_ = userProfileModel_->OnInventoryUpdated().Connect([this] { LoadInventory(); });
}

void ShopModel::Dispose() {
    inventoryUpdated_.Clear();
    profileConnection_ = {};
    // Without this reset, initializing again with the same section would take the early return in
    // LoadCategoryInventory and load nothing.
    currentInventoryCategoryId_.reset();
    currentShopInventory_ = nullptr;
}

bool ShopModel::LoadCategoryInventory(std::string_view inventoryCategoryId) {
    if (currentInventoryCategoryId_ == inventoryCategoryId) {
        return true;
    }
    const ShopInventory* section = configuration_->FindInventory(inventoryCategoryId);
    // An unknown id leaves the current section and its items as they were.
    if (section == nullptr) {
        engine::log::Error("Shop: no section \"" + std::string(inventoryCategoryId) +
                           "\" in the configuration");
        return false;
    }
    currentInventoryCategoryId_ = std::string(inventoryCategoryId);
    currentShopInventory_ = section;
    LoadInventory();
    return true;
}

// Builds new item objects each time, so code that compares items across updates must use ids, not
// pointers. Both lists share the same objects. Groups follow the first appearance of their
// category: categories 0, 2, 0 give group 0 with the first and third items, then group 2 with the
// second.
void ShopModel::LoadInventory() {
    std::vector<ShopItemPtr> flat;
    std::vector<std::pair<std::int32_t, std::vector<ShopItemPtr>>> byCategory;
    if (currentShopInventory_ != nullptr) {
        flat.reserve(currentShopInventory_->inventory.size());
        for (const ShopGoodData& data : currentShopInventory_->inventory) {
            // Locked needs both: the configuration locks the item and the profile does not own it.
            const bool locked = data.isLocked && !userProfileModel_->HasItem(data.inventoryId);
            auto good = std::make_shared<const InventoryGood>(data, locked);
            auto list = std::find_if(byCategory.begin(), byCategory.end(),
                                     [&](const auto& entry) { return entry.first == good->CategoryId(); });
            if (list == byCategory.end()) {
                byCategory.emplace_back(good->CategoryId(), std::vector<ShopItemPtr>{});
                list = byCategory.end() - 1;
            }
            list->second.push_back(good);
            flat.push_back(std::move(good));
        }
    }
    // Both lists are replaced before the signal, so listeners read a consistent pair. References
    // from GetCategoryItems do not survive this.
    inventory_ = std::move(flat);
    categorizedInventory_ = std::move(byCategory);
    inventoryUpdated_.Raise();
}

// Finds what the profile has equipped for this section, not the last SetSelectedItem. Null when no
// section is loaded or the equipped id is not in it.
ShopItemPtr ShopModel::SelectedItem() const {
    if (!currentInventoryCategoryId_) {
        return nullptr;
    }
    const std::string equipped = userProfileModel_->GetEquippedItemId(*currentInventoryCategoryId_);
    for (const ShopItemPtr& item : inventory_) {
        if (item->InventoryId() == equipped) {
            return item;
        }
    }
    return nullptr;
}

void ShopModel::SetSelectedItem(const ShopItemPtr& item) {
    if (item == selectedShopItem_) {
        return;
    }
    // A locked item is remembered as the selection but not equipped.
    selectedShopItem_ = item;
    if (item == nullptr || item->IsLocked() || !currentInventoryCategoryId_) {
        return;
    }
    // An item the configuration gives away (not locked) is equipped like an owned one: it is shown as
    // unlocked, so refusing it silently would leave the player's choice without effect.
    userProfileModel_->EquipItem(*currentInventoryCategoryId_, item->InventoryId());
}

std::vector<ShopItemPtr> ShopModel::LockedForRewardItems() const {
    std::vector<ShopItemPtr> items;
    for (const ShopItemPtr& item : inventory_) {
        if (item->CategoryId() == static_cast<std::int32_t>(ShopCategory::UnlockAsReward) &&
            item->IsLocked()) {
            items.push_back(item);
        }
    }
    return items;
}

const std::vector<ShopItemPtr>& ShopModel::GetCategoryItems(std::int32_t category) const {
    // Static so that an unknown category can also be answered with a reference.
    static const std::vector<ShopItemPtr> kNone;
    for (const auto& [number, items] : categorizedInventory_) {
        if (number == category) {
            return items;
        }
    }
    return kNone;
}

// ---------------------------------------------------------------------------------------------------------
// ShopController

ShopController::~ShopController() {
    if (shopView_ != nullptr) {
        Close();
    }
}

void ShopController::Open(IShopView& view) {
    shopView_ = &view;
    shopModel_->Initialize(view.ShopInventoryCategory());
    modelConnection_ = shopModel_->OnInventoryUpdated().Connect([this] { ListShopItems(); });
    // The load inside Initialize raised its update before the connection above existed, so the
    // first fill is made by hand.
    ListShopItems();
}

void ShopController::Close() {
    shopView_ = nullptr;
    modelConnection_ = {};
    shopModel_->Dispose();
}

void ShopController::ListShopItems() {
    if (shopView_ != nullptr) {
        shopView_->FillContentList(*shopModel_, shopModel_->SelectedItem());
    }
}

void ShopController::UnlockItem(const ShopItemPtr& item) {
    if (item == nullptr || !item->IsLocked()) {
        return;
    }
    // A reward may finish after the controller is destroyed or its view closed; both are checked
    // before selecting. The captured item keeps the object alive even if the model has rebuilt its
    // list.
    std::weak_ptr<ShopController*> self = self_;
    unlockManager_->Unlock(item, [self, item](bool unlocked) {
        auto controller = self.lock();
        if (unlocked && controller != nullptr && (*controller)->shopView_ != nullptr) {
            (*controller)->shopView_->SelectItem(*item);
        }
    });
}

void ShopController::UnlockRandomWithReward() {
    const std::vector<ShopItemPtr> items = shopModel_->LockedForRewardItems();
    // Keeps an empty range from the random pick below.
    if (items.empty()) {
        return;
    }
    engine::Random& random = random_ != nullptr ? *random_ : engine::Random::Default();
    UnlockItem(items[static_cast<std::size_t>(random.Range(0, static_cast<int>(items.size())))]);
}

// ---------------------------------------------------------------------------------------------------------
// Bindings

void BindShopServices(engine::di::Container& container,
                      std::shared_ptr<const ShopConfiguration> configuration) {
    // The container binds the non-const type, hence the cast; the asset stays shared and must not
    // be modified through it.
    container.Bind<ShopConfiguration>().FromInstance(
        std::const_pointer_cast<ShopConfiguration>(configuration));
    container.Bind<IUnlockService>().To<BaseUnlockWithSpendableService>().AndSelf().AsSingle();
    container.Bind<IUnlockService>().To<BaseUnlockWithRewardService>().AndSelf().AsSingle();
    // A single manager means a single pending list, so two controllers cannot both start unlocking
    // the same id. Models and controllers are transient and keep their own state.
    container.Bind<UnlockManager>().AsSingle();
    container.Bind<ShopModel>().AsTransient();
    container.Bind<ShopController>().AsTransient();
}

engine::di::Module MakeModule(std::string assetName) {
    engine::di::Module module;
    module.name = "shop";
    module.after = {"profile"};
    module.assets = {engine::di::AssetUse::Of<ShopConfiguration>(assetName)};
    // Captures the name by value because the function runs after MakeModule has returned.
    module.installProject = [assetName](engine::di::Container& c) {
        auto& assets = c.Resolve<engine::json::ConfigAssets>();
        BindShopServices(c, assets.GetShared<ShopConfiguration>(assetName));
    };
    return module;
}

}  // namespace fw::shop
