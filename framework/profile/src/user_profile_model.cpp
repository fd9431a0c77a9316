/*
 * Implements the profile model as a thin layer over the saved records: each call fetches the live
 * record, applies the change there and only then raises the matching signal, so listeners read the
 * new state.
 */
#include <fw/profile/user_profile_model.h>

namespace fw::profile {

std::string BaseUserProfileModel::GetEquippedItemId(std::string_view itemType) const {
    const std::string* equipped = Data().EquippedItemIds.Find(std::string(itemType));
    return equipped != nullptr ? *equipped : std::string(DEFAULT_ITEM_ID);
}

void BaseUserProfileModel::EquipItem(std::string_view itemType, std::string_view inventoryId) {
    UserData& data = Data();
    data.EquippedItemIds.Set(std::string(itemType), std::string(inventoryId));
    dataUpdated_.Raise(data);
}

bool BaseUserProfileModel::HasItem(std::string_view itemId) const {
    return itemId == DEFAULT_ITEM_ID || Inventory().HasItem(std::string(itemId));
}

void BaseUserProfileModel::AddItem(std::string_view itemId, double count) {
    Inventory().AddItem(std::string(itemId), count);
    inventoryUpdated_.Raise();
}

double BaseUserProfileModel::GetCurrencyCount(std::string_view currency) const {
    return Inventory().GetItemCount(std::string(currency));
}

bool BaseUserProfileModel::TryUpdateWallet(std::string_view currency, double amount) {
    // With a balance of 5, an amount of -7 would give -2, so the record refuses it and no event is
    // raised; -5 gives 0 and passes.
    if (!Inventory().TryUpdateItem(std::string(currency), amount)) {
        return false;
    }
    walletUpdated_.Raise();
    return true;
}

void BaseUserProfileModel::ResetWallet(std::string_view currency) {
    Inventory().ResetItem(std::string(currency));
    walletUpdated_.Raise();
}

void UserProfileInstaller::InstallBindings(engine::di::Container& container) {
    container.Bind<BaseUserProfileModel>().AsSingle();
    // Registration happens during installation, so the records exist before the model is first
    // used.
    container.Resolve<data::DataContainer>().RegisterSaveable<UserInventory>().RegisterSaveable<UserData>();
}

}  // namespace fw::profile
