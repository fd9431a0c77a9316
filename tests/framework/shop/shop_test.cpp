// The shop model and its unlocking over a real save registry and wallet.
#include "../profile/save_folder.h"

#include <fw/profile/currencies.h>
#include <fw/shop/shop.h>

#include <engine/json/asset_reader.h>
#include <engine/log.h>
#include <engine/tasks/scheduler.h>

#include <gtest/gtest.h>

namespace fw::shop {
namespace {

using profile::BaseUserProfileModel;

// The currency is derived from the category, so an item made here passes the configuration check
// unless a test edits it afterwards.
ShopGoodData Good(std::string id, ShopCategory category, std::int32_t cost, bool locked = true) {
    ShopGoodData good;
    good.inventoryId = std::move(id);
    good.category = category;
    good.cost = cost;
    good.isLocked = locked;
    good.currencyType = std::string(CurrencyFor(category));
    good.previewPrefab = good.inventoryId + "_preview";
    return good;
}

// "heads": five coin items, three reward items, one key item, one item given away; "colours": one item.
std::shared_ptr<ShopConfiguration> Configuration() {
    auto config = std::make_shared<ShopConfiguration>();
    ShopInventory heads;
    heads.categoryId = "heads";
    // The order fixes the indexes the validation cases use: c1 to c5 are 0 to 4, r1 to r3 are 5 to
    // 7, then k1 is 8 and free is 9.
    for (int i = 1; i <= 5; ++i) {
        heads.inventory.push_back(Good("c" + std::to_string(i), ShopCategory::UnlockForCoins, 100));
    }
    for (int i = 1; i <= 3; ++i) {
        heads.inventory.push_back(Good("r" + std::to_string(i), ShopCategory::UnlockAsReward, 0));
    }
    heads.inventory.push_back(Good("k1", ShopCategory::UnlockWithKeys, 2));
    heads.inventory.push_back(Good("free", ShopCategory::UnlockForCoins, 0, false));
    ShopInventory colours;
    colours.categoryId = "colours";
    colours.inventory.push_back(Good("red", ShopCategory::UnlockForCoins, 50));
    config->Inventories = {heads, colours};
    return config;
}

// Stands in for the rewarded ad. The test decides when and how the ad ends by completing pending,
// which leaves time to check the state while it is still playing.
class FakeReward final : public IRewardManager {
  public:
    bool IsRewardAvailable() const override { return available; }
    // Hands out the task of the current pending source. A source can be completed once, so a test
    // puts a new one in place before asking for another ad.
    engine::Task<bool> GetReward() override {
        ++asked;
        return pending.GetTask();
    }
    bool available = true;
    int asked = 0;
    engine::TaskCompletionSource<bool> pending;
};

// Records what the controller tells the view, so tests can compare the selected ids in order.
class FakeView final : public IShopView {
  public:
    std::string ShopInventoryCategory() const override { return category; }
    void FillContentList(const ShopModel&, const ShopItemPtr& selected) override {
        ++fills;
        lastSelected = selected;
    }
    void SelectItem(const IShopItem& item) override { selectedIds.push_back(item.InventoryId()); }
    std::string category = "heads";
    int fills = 0;
    ShopItemPtr lastSelected;
    std::vector<std::string> selectedIds;
};

class ShopTest : public ::testing::Test {
  protected:
    // The body runs after the member initialisers, so the folder, the configuration and the reward
    // fake are ready when Start binds them.
    ShopTest() : scope(scheduler) { Start(); }

    // Builds a complete session over the fixture's folder. Calling it again acts as a restart of
    // the game: saved data is read back and profile points into the new container, while
    // references taken from the old one are dead.
    void Start() {
        container = std::make_unique<engine::di::Container>();
        player_data_test::BindSaveSystem(*container, folder);
        container->Install<profile::UserProfileInstaller>();
        container->Bind<IRewardManager>().FromInstance(reward);
        BindShopServices(*container, config);
        container->Build();
        profile = &container->Resolve<BaseUserProfileModel>();
    }

    // Looks the item up in the model's current list and returns null for an unknown id. Tests call
    // it again after a change, because the list is rebuilt.
    ShopItemPtr Item(const ShopModel& model, std::string_view id) {
        for (const ShopItemPtr& item : model.Inventory()) {
            if (item->InventoryId() == id) {
                return item;
            }
        }
        return nullptr;
    }

    // The outcome a callback reported, or nothing yet.
    struct Outcome {
        // Empty until the callback runs, which tells "no answer yet" from an answer of false.
        std::optional<bool> value;
        // The callback captures this object, so the Outcome must live until the answer has
        // arrived.
        UnlockCallback Callback() {
            return [this](bool unlocked) { value = unlocked; };
        }
    };

    // Declared ahead of the container, which is therefore destroyed first, while the scheduler,
    // the folder and the reward fake still exist.
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler scope;
    player_data_test::SaveFolder folder;
    std::shared_ptr<ShopConfiguration> config = Configuration();
    FakeReward reward;
    std::unique_ptr<engine::di::Container> container;
    BaseUserProfileModel* profile = nullptr;
};

TEST_F(ShopTest, ConfigurationRefusesWhatWouldMisbehave) {
    struct Case {
        const char* name;
        std::function<void(ShopConfiguration&)> edit;
        const char* member;
    };
    // Each edit breaks a single rule, and the text names the member the issue must point at. For
    // duplicates that is the later entry: c2 renamed to c1 is reported at index 1, not 0.
    const Case cases[] = {
        {"negative cost", [](ShopConfiguration& c) { c.Inventories[0].inventory[0].cost = -500; },
         "Inventories[0].inventory[0].cost"},
        {"reward item paid in coins",
         [](ShopConfiguration& c) { c.Inventories[0].inventory[5].currencyType = "coins"; },
         "Inventories[0].inventory[5].currencyType"},
        {"coin item as a reward",
         [](ShopConfiguration& c) { c.Inventories[0].inventory[0].currencyType = "reward"; },
         "Inventories[0].inventory[0].currencyType"},
        {"duplicate item", [](ShopConfiguration& c) { c.Inventories[0].inventory[1].inventoryId = "c1"; },
         "Inventories[0].inventory[1].inventoryId"},
        {"duplicate section", [](ShopConfiguration& c) { c.Inventories[1].categoryId = "heads"; },
         "Inventories[1].categoryId"},
        {"unknown category",
         [](ShopConfiguration& c) { c.Inventories[0].inventory[0].category = static_cast<ShopCategory>(7); },
         "Inventories[0].inventory[0].category"},
        {"empty page", [](ShopConfiguration& c) { c.maxItemsPerPage = 0; }, "maxItemsPerPage"},
    };
    // The unedited configuration must raise nothing, or the issue counts below would prove little.
    engine::json::AssetIssues clean;
    Configuration()->Validate(clean);
    EXPECT_TRUE(clean.Empty());
    for (const Case& c : cases) {
        // Edits go to a new copy, so one case cannot carry over into the next.
        ShopConfiguration edited = *Configuration();
        c.edit(edited);
        engine::json::AssetIssues issues;
        edited.Validate(issues);
        // Exactly one issue is expected, so the unknown category 7 must not also raise a currency
        // mismatch. ASSERT is used because the first issue is read next.
        ASSERT_EQ(issues.All().size(), 1u) << c.name;
        EXPECT_NE(issues.All()[0].find(c.member), std::string::npos) << c.name << ": " << issues.All()[0];
    }
    // Through the asset reader, the file's member names and the check together.
    const char* text = R"({"maxItemsPerPage": 4, "Inventories": [{"categoryId": "heads", "inventory": [
        {"inventoryId": "a", "category": 0, "cost": -5, "isLocked": true, "currencyType": "coins",
         "icon": "", "previewPrefab": ""}]}]})";
    // The negative cost is enough to make reading throw, so a bad asset does not come back as a
    // configuration.
    EXPECT_THROW(engine::json::ReadAsset<ShopConfiguration>(text, "ShopConfiguration.json"),
                 engine::json::AssetError);
}

TEST_F(ShopTest, ModelGroupsBySectionOrderAndFollowsOwnership) {
    profile->AddItem("c2", 1);
    ShopModel& model = container->Resolve<ShopModel>();
    int updates = 0;
    auto connection = model.OnInventoryUpdated().Connect([&] { ++updates; });
    model.Initialize("heads");

    // Coins, reward and keys each form a group, numbered 0, 1 and 2; the given-away item has no
    // group of its own.
    ASSERT_EQ(model.CategorizedInventory().size(), 3u);
    EXPECT_EQ(model.CategorizedInventory()[0].first, 0);
    EXPECT_EQ(model.CategorizedInventory()[0].second.size(), 6u);  // five coin items and the free one
    EXPECT_EQ(model.CategorizedInventory()[1].first, 1);
    EXPECT_EQ(model.CategorizedInventory()[2].first, 2);
    EXPECT_TRUE(Item(model, "c1")->IsLocked());
    EXPECT_FALSE(Item(model, "c2")->IsLocked());
    EXPECT_FALSE(Item(model, "free")->IsLocked());
    EXPECT_EQ(model.LockedForRewardItems().size(), 3u);

    // A category the section has no items of is empty, not a failure.
    model.LoadCategoryInventory("colours");
    // The colours section holds one coin item, so category 1 exists as a number but has nothing in
    // it there.
    EXPECT_TRUE(model.GetCategoryItems(1).empty());
    EXPECT_EQ(model.GetCategoryItems(0).size(), 1u);

    // An unknown section is reported and the shown one kept.
    engine::LogCapture log;
    // The failed load returns false and leaves the current section id as it was.
    EXPECT_FALSE(model.LoadCategoryInventory("hats"));
    EXPECT_TRUE(log.Contains("no section \"hats\"", engine::LogLevel::Error));
    EXPECT_EQ(model.CurrentInventoryCategoryId(), "colours");

    // Every inventory change rebuilds the list; after Dispose none does.
    const int before = updates;
    profile->AddItem("red", 1);
    EXPECT_EQ(updates, before + 1);
    // Ownership of red came after the section was loaded, so an unlocked item shows that the list
    // followed the profile.
    EXPECT_FALSE(Item(model, "red")->IsLocked());
    model.Dispose();
    profile->AddItem("c1", 1);
    EXPECT_EQ(updates, before + 1);
}

// Runs purchases through the controller in a separate container and save folder for each case,
// then checks the wallet, the ownership, the view and the refusal text together.
TEST_F(ShopTest, CoinPurchasesPayOnceAndAreRefusedWhenShortSayingSo) {
    struct Case {
        const char* item;
        double coins;
        double keys;  // < 0: the player never had keys
        bool unlocked;
        double coinsAfter;
        const char* reason;
    };
    // In the first row 250 coins minus 100 leave 150. Equality is enough to buy: 100 coins leave
    // 0, and 99 are refused with the wallet untouched. Key items never draw on coins, as the 500
    // left over show.
    const Case cases[] = {
        {"c1", 250, -1, true, 150, nullptr},
        {"c1", 100, -1, true, 0, nullptr},  // exactly the balance
        {"c1", 99, -1, false, 99, "Not enough coins: costs 100, wallet has 99"},
        {"k1", 500, 1, false, 500, "Not enough keys: costs 2, wallet has 1"},
        {"k1", 500, -1, false, 500, "Not enough keys: costs 2, wallet has 0"},
        {"k1", 0, 2, true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item + std::string(" with ") + std::to_string(c.coins) + " coins");
        // The container built by the fixture is dropped first. The one made below has no reward
        // manager bound, so the shop services must also build without one.
        container.reset();
        player_data_test::SaveFolder fresh;
        container = std::make_unique<engine::di::Container>();
        player_data_test::BindSaveSystem(*container, fresh);
        container->Install<profile::UserProfileInstaller>();
        BindShopServices(*container, config);
        container->Build();
        profile = &container->Resolve<BaseUserProfileModel>();
        profile->TryUpdateWallet(profile::Currencies::COINS, c.coins);
        // Keys are added only for counts from zero up, so that a player who never had any can be
        // told from one holding a number of them.
        if (c.keys >= 0) {
            profile->TryUpdateWallet(profile::Currencies::KEYS, c.keys);
        }
        std::vector<std::string> refusals;
        auto& spend = container->Resolve<BaseUnlockWithSpendableService>();
        auto refused = spend.Refused().Connect(
            [&](const IShopItem&, const std::string& reason) { refusals.push_back(reason); });

        FakeView view;
        auto& controller = container->Resolve<ShopController>();
        // The controller needs an open view before the purchase, since a successful unlock is
        // passed on as a selection.
        controller.Open(view);
        controller.UnlockItem(Item(controller.Model(), c.item));

        EXPECT_EQ(profile->HasItem(c.item), c.unlocked);
        EXPECT_EQ(profile->GetCurrencyCount(profile::Currencies::COINS), c.coinsAfter);
        // The view hears of a selection after a success and nothing after a refusal.
        EXPECT_EQ(view.selectedIds,
                  c.unlocked ? std::vector<std::string>{c.item} : std::vector<std::string>{});
        if (c.reason != nullptr) {
            ASSERT_EQ(refusals.size(), 1u);
            EXPECT_EQ(refusals[0], c.reason);
        } else {
            EXPECT_TRUE(refusals.empty());
        }
        // A refused key purchase does not make "keys" an owned item.
        EXPECT_EQ(profile->HasItem(profile::Currencies::KEYS), c.keys >= 0);
        EXPECT_FALSE(profile->HasItem(profile::Currencies::REWARD));
        // A second unlock of a bought item pays nothing more.
        controller.UnlockItem(Item(controller.Model(), c.item));
        // For a bought item the balance must not drop again: after the first row it stays at 150
        // and does not go to 50. For a refused one the second try is refused as well.
        EXPECT_EQ(profile->GetCurrencyCount(profile::Currencies::COINS), c.coinsAfter);
        // Taken apart in order: the view is closed while it still exists, the connection is
        // released while its service lives, and the container goes before the save folder of this
        // case.
        controller.Close();
        refused = {};
        container.reset();
    }
}

TEST_F(ShopTest, RewardItemsGoToTheRewardedAdWhateverTheServiceOrder) {
    auto& spend = container->Resolve<BaseUnlockWithSpendableService>();
    auto& rewarded = container->Resolve<BaseUnlockWithRewardService>();
    auto& model = container->Resolve<ShopModel>();
    model.Initialize("heads");
    // With 1000 coins in the wallet a spending service has the means to buy, so an unchanged
    // balance shows that it left the reward item alone.
    profile->TryUpdateWallet(profile::Currencies::COINS, 1000);

    for (bool spendFirst : {true, false}) {
        SCOPED_TRACE(spendFirst ? "spend service first" : "reward service first");
        // The managers are built by hand to set the order of the services; the result must be the
        // same both ways.
        UnlockManager manager(*profile, spendFirst ? std::vector<IUnlockService*>{&spend, &rewarded}
                                                   : std::vector<IUnlockService*>{&rewarded, &spend});
        // r1 is owned after the first pass, and an owned item would succeed without an ad, so the
        // second pass needs another one.
        const std::string id = spendFirst ? "r1" : "r2";
        const int asked = reward.asked;
        Outcome outcome;
        EXPECT_TRUE(manager.Unlock(Item(model, id), outcome.Callback()));
        EXPECT_EQ(reward.asked, asked + 1);
        EXPECT_FALSE(outcome.value.has_value());  // the ad is still playing
        EXPECT_TRUE(manager.IsUnlocking(id));
        // A second tap while it plays neither starts another ad nor reports.
        Outcome second;
        // While the first request is open the manager returns false and leaves the second callback
        // uncalled, so a double tap is not shown as a failure.
        EXPECT_FALSE(manager.Unlock(Item(model, id), second.Callback()));
        EXPECT_EQ(reward.asked, asked + 1);

        // The checks follow at once with no scheduler step between, so the unlock must finish
        // inside this call.
        reward.pending.SetResult(true);
        // A new source for the next pass, as the completed one cannot be answered again.
        reward.pending = {};
        EXPECT_EQ(outcome.value, true);
        EXPECT_FALSE(second.value.has_value());
        EXPECT_TRUE(profile->HasItem(id));
        EXPECT_FALSE(manager.IsUnlocking(id));
        EXPECT_EQ(profile->GetCurrencyCount(profile::Currencies::COINS), 1000);
        EXPECT_FALSE(profile->HasItem(profile::Currencies::REWARD));
    }
}

// Covers three ways to get no reward: the ad ends unearned, it fails with an exception, or none is
// on offer. The callback hears false in each.
TEST_F(ShopTest, RewardNotEarnedOrUnavailableUnlocksNothing) {
    auto& manager = container->Resolve<UnlockManager>();
    auto& model = container->Resolve<ShopModel>();
    model.Initialize("heads");

    Outcome skipped;
    manager.Unlock(Item(model, "r1"), skipped.Callback());
    reward.pending.SetResult(false);
    EXPECT_EQ(skipped.value, false);
    EXPECT_FALSE(profile->HasItem("r1"));

    reward.pending = {};
    Outcome failed;
    manager.Unlock(Item(model, "r1"), failed.Callback());
    // The exception must be turned into a plain false; if it escaped, the callback would never
    // report and the item could stay marked as unlocking.
    reward.pending.SetException(std::make_exception_ptr(std::runtime_error("no fill")));
    EXPECT_EQ(failed.value, false);

    reward.available = false;
    // Remembered because the two earlier attempts already raised the count; an unavailable ad must
    // not raise it further.
    const int asked = reward.asked;
    Outcome unavailable;
    manager.Unlock(Item(model, "r1"), unavailable.Callback());
    EXPECT_EQ(unavailable.value, false);  // at once, no ad asked for
    EXPECT_EQ(reward.asked, asked);
    EXPECT_FALSE(profile->HasItem("r1"));
}

TEST_F(ShopTest, OwnedItemsSucceedWithoutAnyService) {
    class Counting final : public IUnlockService {
      public:
        // Declines without calling the callback, so an answer the caller receives must come from
        // the manager itself.
        bool Unlock(const ShopItemPtr&, UnlockCallback) override {
            ++calls;
            return false;
        }
        int calls = 0;
    } counting;
    auto& model = container->Resolve<ShopModel>();
    model.Initialize("heads");
    profile->AddItem("c3", 1);
    UnlockManager manager(*profile, {&counting});
    Outcome owned;
    EXPECT_TRUE(manager.Unlock(Item(model, "c3"), owned.Callback()));
    EXPECT_EQ(owned.value, true);
    // Ownership is settled before any service is asked.
    EXPECT_EQ(counting.calls, 0);
    Outcome nobody;
    // c4 is not owned, so the service is asked once. When it declines, the manager returns false
    // and also reports false, and the caller is not left waiting.
    EXPECT_FALSE(manager.Unlock(Item(model, "c4"), nobody.Callback()));
    EXPECT_EQ(nobody.value, false);
    EXPECT_EQ(counting.calls, 1);
}

TEST_F(ShopTest, SelectionEquipsUnlockedItemsOnceAndComesBackNextSession) {
    profile->AddItem("c2", 1);
    int equips = 0;
    // Connected after the AddItem above, so that change is not counted as an equip.
    auto connection = profile->OnDataUpdated().Connect([&](profile::UserData&) { ++equips; });
    {
        auto& model = container->Resolve<ShopModel>();
        model.Initialize("heads");
        EXPECT_EQ(model.SelectedItem(), nullptr);  // "default_item" is not in the section

        model.SetSelectedItem(Item(model, "c1"));  // locked: highlighted only
        EXPECT_EQ(equips, 0);
        const ShopItemPtr owned = Item(model, "c2");
        model.SetSelectedItem(owned);
        // Selecting the item that is already equipped must not write the profile again, so the
        // count stays at 1.
        model.SetSelectedItem(owned);
        EXPECT_EQ(equips, 1);
        EXPECT_EQ(model.SelectedItem(), owned);
        // The profile does not own this item; it can be equipped because its configuration is not
        // locked.
        model.SetSelectedItem(Item(model, "free"));  // given away by the configuration
        EXPECT_EQ(profile->GetEquippedItemId("heads"), "free");
        // Puts c2 back, so that the next session can be told from one that kept the last new
        // choice, free.
        model.SetSelectedItem(owned);
    }
    // The choice has to reach the folder before the container goes, because the next session
    // starts from the saved files.
    ASSERT_TRUE(container->Resolve<data::DataContainer>().Save());
    // Releases the connection while the profile that owns the signal still exists.
    connection = {};
    container.reset();
    // Uses the same folder again, so the equipped item has to come from the save. This also
    // repoints profile, which dangled after the reset.
    Start();
    auto& model = container->Resolve<ShopModel>();
    model.Initialize("heads");
    ASSERT_NE(model.SelectedItem(), nullptr);
    EXPECT_EQ(model.SelectedItem()->InventoryId(), "c2");
    // Equipping in heads leaves the other section at its default.
    EXPECT_EQ(profile->GetEquippedItemId("colours"), "default_item");
}

TEST_F(ShopTest, RandomRewardUnlockPicksALockedRewardItem) {
    FakeView view;
    auto& controller = container->Resolve<ShopController>();
    controller.Open(view);
    // With r1 and r2 owned, r3 is the last locked reward item, which makes the random pick
    // predictable.
    profile->AddItem("r1", 1);
    profile->AddItem("r2", 1);
    controller.UnlockRandomWithReward();
    EXPECT_EQ(reward.asked, 1);
    reward.pending.SetResult(true);
    EXPECT_TRUE(profile->HasItem("r3"));
    EXPECT_EQ(view.selectedIds, std::vector<std::string>{"r3"});

    reward.pending = {};
    // With no candidate left the call returns quietly and asks for no ad, so the count stays at 1.
    controller.UnlockRandomWithReward();  // none left locked
    EXPECT_EQ(reward.asked, 1);
}

TEST_F(ShopTest, AnAdAnsweringAfterTheShopClosedStillUnlocksWithoutTouchingTheView) {
    // Held by pointer so that it can be destroyed before the ad answers; a late call into it would
    // then touch freed memory.
    auto view = std::make_unique<FakeView>();
    auto& controller = container->Resolve<ShopController>();
    controller.Open(*view);
    controller.UnlockItem(Item(controller.Model(), "r1"));
    // Closing detaches the view but does not cancel the ad, so a reward earned after this point
    // still reaches the profile.
    controller.Close();
    view.reset();
    reward.pending.SetResult(true);
    EXPECT_TRUE(profile->HasItem("r1"));
}

}  // namespace
}  // namespace fw::shop
