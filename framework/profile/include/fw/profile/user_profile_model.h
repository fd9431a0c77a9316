#pragma once
// The only way the rest of the game reads and changes the wallet, the inventory and the equipped items.
//
// The model keeps no copy: every call fetches the live UserInventory or UserData from the DataContainer
// and changes it in place; the change reaches disk at the registry's next Save(). Two models may work on
// the same records (a tracked subclass reports wallet changes to analytics); each raises only its own
// events, synchronously inside the changing call. Refusals (a spend below zero) return false and log
// nothing: callers log their own failures.
//
// Ownership: bound single by UserProfileInstaller; it refers to the DataContainer, which outlives it.
// Main thread only.

#include <fw/data/data_container.h>
#include <fw/profile/user_records.h>

#include <engine/di/container.h>
#include <engine/di/installer.h>
#include <engine/signal.h>

#include <string>
#include <string_view>

namespace fw::profile {

class BaseUserProfileModel {
  public:
    static constexpr std::string_view DEFAULT_ITEM_ID = "default_item";
    static constexpr std::string_view CURRENT_ITEM_CATEGORY = "current_item";

    using Inject = engine::di::Ctor<data::DataContainer&>;
    explicit BaseUserProfileModel(data::DataContainer& dataContainer) : _dataContainer(&dataContainer) {}
    virtual ~BaseUserProfileModel() = default;
    BaseUserProfileModel(const BaseUserProfileModel&) = delete;
    BaseUserProfileModel& operator=(const BaseUserProfileModel&) = delete;

    // The item equipped under "current_item".
    std::string CurrentItemId() const { return GetEquippedItemId(CURRENT_ITEM_CATEGORY); }
    void SetCurrentItemId(std::string_view inventoryId) { EquipItem(CURRENT_ITEM_CATEGORY, inventoryId); }

    // The id equipped for the type, or "default_item" when none is.
    std::string GetEquippedItemId(std::string_view itemType) const;
    // Equips (adding or replacing; ownership is not checked) and raises OnDataUpdated.
    void EquipItem(std::string_view itemType, std::string_view inventoryId);

    // True for "default_item", which every player owns; otherwise whether the inventory has the id.
    bool HasItem(std::string_view itemId) const;
    // Adds count (no lower bound) and raises OnInventoryUpdated.
    void AddItem(std::string_view itemId, double count);
    // 0 when the item is absent.
    double GetCurrencyCount(std::string_view currency) const;
    // Adds amount unless the balance would go below 0. The currency becomes owned either way. Raises
    // OnWalletUpdated only on success.
    bool TryUpdateWallet(std::string_view currency, double amount);
    // Sets the balance to 0 (creating the currency) and raises OnWalletUpdated.
    void ResetWallet(std::string_view currency);

    engine::Sink<UserData&> OnDataUpdated() const { return dataUpdated_; }
    // No operation of the base model raises it.
    engine::Sink<UserStats&> OnStatsUpdated() const { return statsUpdated_; }
    engine::Sink<> OnInventoryUpdated() const { return inventoryUpdated_; }
    engine::Sink<> OnWalletUpdated() const { return walletUpdated_; }

  protected:
    // Protected, so a model that extends the base can raise them too.
    engine::Signal<UserData&> dataUpdated_;
    engine::Signal<UserStats&> statsUpdated_;
    engine::Signal<> inventoryUpdated_;
    engine::Signal<> walletUpdated_;

    UserInventory& Inventory() const { return _dataContainer->GetData<UserInventory>(); }
    UserData& Data() const { return _dataContainer->GetData<UserData>(); }

    data::DataContainer* _dataContainer;
};

// Binds one BaseUserProfileModel single and registers a fresh UserInventory, then a fresh UserData, with
// the DataContainer (resolved at once, so a save-system installer must have run before).
class UserProfileInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

}  // namespace fw::profile
