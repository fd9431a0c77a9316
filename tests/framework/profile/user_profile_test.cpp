/*
 * Runs the user profile model over a real save folder and checks balances, equipped items, update
 * signals and the exact text of the two saved records. Start builds a container, resolves the
 * model from it and hooks counters to its wallet and inventory signals; a test then calls the
 * model and compares getters, counters or file contents. The folder outlives the container, so a
 * test can drop the container, call Start again and see what was really stored. The last test
 * skips Start and tries the installer alone.
 */
#include "save_folder.h"

#include <fw/profile/currencies.h>
#include <fw/profile/user_profile_model.h>

#include <engine/di/container.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using fw::profile::BaseUserProfileModel;
using fw::profile::Currencies;
using fw::profile::UserData;
using fw::profile::UserInventory;
using player_data_test::SaveFolder;

class UserProfileTest : public ::testing::Test {
  protected:
    // Called by each test that needs a model, not by the fixture's constructor, so that a test can
    // run it twice. The save system is bound before the profile installer because the installer
    // fails without a DataContainer.
    void Start() {
        container = std::make_unique<engine::di::Container>();
        player_data_test::BindSaveSystem(*container, folder);
        container->Install<fw::profile::UserProfileInstaller>();
        container->Build();
        model = &container->Resolve<BaseUserProfileModel>();
        walletConnection = model->OnWalletUpdated().Connect([this] { ++walletEvents; });
        inventoryConnection = model->OnInventoryUpdated().Connect([this] { ++inventoryEvents; });
    }
    fw::data::DataContainer& Data() { return container->Resolve<fw::data::DataContainer>(); }

    SaveFolder folder;
    std::unique_ptr<engine::di::Container> container;
    BaseUserProfileModel* model = nullptr;
    int walletEvents = 0;
    int inventoryEvents = 0;
    // Declared after the container, so the connections are dropped before the container and its
    // model are destroyed.
    engine::ScopedConnection walletConnection;
    engine::ScopedConnection inventoryConnection;
};

TEST_F(UserProfileTest, NewProfileOwnsOnlyTheDefaultItemAndWritesBothRecordsInOrder) {
    Start();
    EXPECT_EQ(model->GetCurrencyCount(Currencies::COINS), 0.0);
    EXPECT_FALSE(model->HasItem(Currencies::COINS));
    EXPECT_TRUE(model->HasItem(BaseUserProfileModel::DEFAULT_ITEM_ID));
    EXPECT_EQ(model->CurrentItemId(), "default_item");
    EXPECT_EQ(model->GetEquippedItemId("hat"), "default_item");

    // The test makes no Save call, so the record must already be on disk after Start. The whole
    // text is compared, including type names and key order.
    EXPECT_EQ(folder.Read("UserInventory"), R"({
  "$type": "RoradizCommon.UserProfile.UserInventory, DrillRun",
  "_inventoryItems": {
    "$type": "Framework.Data.SerializableDictionary<string,double>, DrillRun"
  }
})");
    EXPECT_EQ(folder.Read("UserData"), R"({
  "$type": "RoradizCommon.UserProfile.UserData, DrillRun",
  "Name": "Player",
  "EquippedItemIds": {
    "$type": "Framework.Data.SerializableDictionary<string,string>, DrillRun"
  },
  "Level": 0
})");
}

TEST_F(UserProfileTest, WalletUpdateRefusesToGoBelowZero) {
    struct Case {
        const char* name;
        double start;  // negative: the currency was never touched
        double amount;
        bool accepted;
        double balance;
    };
    const Case cases[] = {
        {"spend more than held", 5, -10, false, 5},
        {"spend exactly what is held", 3, -3, true, 0},
        {"earn", 2, 0.5, true, 2.5},
        {"spend from an untouched currency", -1, -1, false, 0},
        {"zero on an untouched currency", -1, 0, true, 0},
    };
    // One model serves all the cases, so each case gets a currency of its own name and starts from
    // an untouched balance.
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string currency = std::string("currency ") + c.name;
        if (c.start >= 0) {
            model->AddItem(currency, c.start);
        }
        // Clears what earlier cases counted. For "spend more than held", 5 - 10 would give -5, so
        // the call returns false, the balance stays 5 and the counter stays 0.
        walletEvents = 0;
        EXPECT_EQ(model->TryUpdateWallet(currency, c.amount), c.accepted);
        EXPECT_EQ(model->GetCurrencyCount(currency), c.balance);
        EXPECT_EQ(walletEvents, c.accepted ? 1 : 0);
        // Even a refused update leaves the currency owned.
        EXPECT_TRUE(model->HasItem(currency));
    }
}

TEST_F(UserProfileTest, AddItemHasNoLowerBoundAndResetWalletZeroesIt) {
    Start();
    // Unlike TryUpdateWallet, this goes from 0 to -2 without a refusal, and it raises the
    // inventory signal rather than the wallet one.
    model->AddItem("x", -2);
    EXPECT_EQ(model->GetCurrencyCount("x"), -2.0);
    EXPECT_TRUE(model->HasItem("x"));
    EXPECT_EQ(inventoryEvents, 1);
    EXPECT_EQ(walletEvents, 0);

    // KEYS was not touched before, so the reset has to create the entry as well as set it to zero.
    model->ResetWallet(Currencies::KEYS);
    EXPECT_TRUE(model->HasItem(Currencies::KEYS));
    EXPECT_EQ(model->GetCurrencyCount(Currencies::KEYS), 0.0);
    EXPECT_EQ(walletEvents, 1);
}

TEST_F(UserProfileTest, EquippingRaisesDataUpdatedAndReachesTheFileAtTheNextSave) {
    Start();
    const UserData* raised = nullptr;
    const engine::ScopedConnection onDataUpdated =
        model->OnDataUpdated().Connect([&](UserData& data) { raised = &data; });

    model->SetCurrentItemId("drill_gold");
    model->EquipItem("hat", "cap");
    model->EquipItem("hat", "helmet");  // replaces, keeps its place

    // Compares addresses: the signal must hand out the stored record itself, not a copy.
    EXPECT_EQ(raised, &Data().GetData<UserData>());
    EXPECT_EQ(model->CurrentItemId(), "drill_gold");
    EXPECT_EQ(model->GetEquippedItemId("hat"), "helmet");
    EXPECT_FALSE(model->HasItem("drill_gold"));  // equipping does not check ownership

    ASSERT_TRUE(Data().Save());
    // The current item lives in the same map as the equipped slots, under "current_item". "hat"
    // occurs once, with the later value.
    EXPECT_EQ(folder.Read("UserData"), R"({
  "$type": "RoradizCommon.UserProfile.UserData, DrillRun",
  "Name": "Player",
  "EquippedItemIds": {
    "$type": "Framework.Data.SerializableDictionary<string,string>, DrillRun",
    "current_item": "drill_gold",
    "hat": "helmet"
  },
  "Level": 0
})");
}

TEST_F(UserProfileTest, BalancesSurviveARestartAndTwoModelsShareTheRecordsButNotTheirEvents) {
    Start();
    BaseUserProfileModel second(Data());
    int secondWalletEvents = 0;
    const engine::ScopedConnection onWalletUpdated2 =
        second.OnWalletUpdated().Connect([&] { ++secondWalletEvents; });

    ASSERT_TRUE(second.TryUpdateWallet(Currencies::COINS, 0.1));
    ASSERT_TRUE(model->TryUpdateWallet(Currencies::COINS, 0.2));
    EXPECT_EQ(secondWalletEvents, 1);
    EXPECT_EQ(walletEvents, 1);
    // Both sides add the same two doubles in the same order, so exact equality holds. It shows
    // that both models write to one balance.
    EXPECT_EQ(second.GetCurrencyCount(Currencies::COINS), 0.1 + 0.2);

    ASSERT_TRUE(Data().Save());
    // The old container goes first, so the balance read after the second Start has to come from
    // the file. The saved number must keep every bit of the double for the exact comparison to
    // hold.
    container.reset();
    Start();
    EXPECT_EQ(model->GetCurrencyCount(Currencies::COINS), 0.1 + 0.2);
}

TEST_F(UserProfileTest, InstallerNeedsTheSaveSystemFirst) {
    engine::di::Container bare;
    try {
        bare.Install<fw::profile::UserProfileInstaller>();
        FAIL() << "installed without a DataContainer";
    } catch (const engine::di::ResolveError& e) {
        // The message has to name the missing type, so that a wrong installation order can be
        // recognised from the error alone.
        EXPECT_NE(std::string(e.what()).find("DataContainer"), std::string::npos) << e.what();
    }
}

}  // namespace
