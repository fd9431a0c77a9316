// The shop screen over a real model and wallet in a headless UI world: pages per unlock method, dots that
// follow the pages, pooled pages and cells, in-place updates, previews.
#include "../profile/save_folder.h"

#include <fw/profile/currencies.h>
#include <fw/shop/shop_view.h>

#include <engine/core/game_object.h>
#include <engine/log.h>
#include <engine/tasks/scheduler.h>
#include <engine/ui/ui.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

namespace fw::shop {
namespace {

namespace ui = engine::ui;

// Derives the currency from the category through CurrencyFor, so an item's price and its unlock
// method agree in every test. Fields not set here keep the defaults of ShopGoodData.
ShopGoodData Good(std::string id, ShopCategory category, std::int32_t cost) {
    ShopGoodData good;
    good.inventoryId = std::move(id);
    good.category = category;
    good.cost = cost;
    good.currencyType = std::string(CurrencyFor(category));
    return good;
}

// Keeps the reported (page, category) pairs in call order, so a test can compare a whole series of
// page changes at once, and still forwards each call to the base listener.
class RecordingListener final : public ShopViewListener {
  public:
    void OnPageChanged(int page, int category) override {
        pages.push_back({page, category});
        ShopViewListener::OnPageChanged(page, category);
    }
    std::vector<std::pair<int, int>> pages;
};

// Grants the reward at once: the task is already completed with true, so a rewarded unlock can be
// checked right after the call, without stepping the world.
class FakeReward final : public IRewardManager {
  public:
    bool IsRewardAvailable() const override { return true; }
    engine::Task<bool> GetReward() override { return engine::FromResult(true); }
};

class ShopViewTest : public ::testing::Test {
  protected:
    // The order matters. Bindings go in before Build and services are resolved after it; the
    // scene, canvas and inactive holder must exist before BuildShopView hangs the view and its
    // pools on them. The view is not shown here, so each test can prepare the profile first.
    ShopViewTest() {
        // Five coin items and three reward items, four to a page; an empty section.
        ShopInventory heads;
        heads.categoryId = "heads";
        for (int i = 1; i <= 5; ++i) {
            heads.inventory.push_back(Good("c" + std::to_string(i), ShopCategory::UnlockForCoins, 100));
        }
        for (int i = 1; i <= 3; ++i) {
            heads.inventory.push_back(Good("r" + std::to_string(i), ShopCategory::UnlockAsReward, 0));
        }
        ShopInventory empty;
        empty.categoryId = "empty";
        // The section order and item order set here decide the pages: c1 to c4 fill page 0, c5
        // sits alone on page 1 and r1 to r3 take page 2.
        config->Inventories = {heads, empty};

        player_data_test::BindSaveSystem(container, folder);
        container.Install<profile::UserProfileInstaller>();
        container.Bind<IRewardManager>().FromInstance(reward);
        BindShopServices(container, config);
        container.Build();
        profile = &container.Resolve<profile::BaseUserProfileModel>();

        world.RegisterScene("Ui", [](engine::Scene&) {});
        scene = world.LoadScene("Ui");
        events = std::make_unique<ui::EventSystem>(world.Player());
        // The screen and the canvas below share the size 1080 by 1920; Centre relies on this when
        // it uses world corners as touch points.
        events->System().SetScreenSize({1080, 1920});
        GameObject& canvasObject = ui::CreateUiObject(*scene, "Canvas");
        auto& canvas = canvasObject.AddComponent<ui::Canvas>();
        static_cast<ui::RectTransform&>(canvas.transform()).SetSizeDelta({1080, 1920});
        holder = &ui::CreateUiObject("Pool", canvasObject.transform());
        // An inactive parent keeps whatever is parked under it out of sight and out of input,
        // whatever the parked object's own active flag says.
        holder->SetActive(false);
        controller = &container.Resolve<ShopController>();
        parts = BuildShopView(
            canvasObject.transform(), holder->transform(), *controller,
            [this](const IPreviewableItem&, engine::Transform& root) -> GameObject& {
                // Counts factory calls, which lets tests tell a newly made preview from one that
                // was kept.
                ++previewsMade;
                return ui::CreateUiObject("PreviewOf", root);
            },
            "heads");
        view = parts.view;
        view->shopViewListener = &listener;
    }

    using GameObject = engine::GameObject;

    // Searches the pages the view holds now and returns null when none has the id. Cells are
    // pooled, so a pointer from an earlier call may stand for another item after a rebuild; look
    // it up again.
    ShopListElement* Cell(std::string_view id) {
        for (ShopShowroomPage* page : view->Pages()) {
            if (ShopListElement* cell = page->TryGet(id)) {
                return cell;
            }
        }
        return nullptr;
    }
    // Corners 0 and 2 are diagonal opposites, so their average is the middle of the rectangle
    // wherever its pivot lies.
    engine::Vector2 Centre(const engine::Component& c) {
        const auto corners = static_cast<const ui::RectTransform&>(c.transform()).GetWorldCorners();
        return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    }
    // Drags one finger sideways from x = 800 in eight equal moves, one per frame. Swipe(-500)
    // moves 62.5 units a frame and ends at x = 300, which brings in the next page; a positive dx
    // goes back.
    void Swipe(float dx) {
        const engine::Vector2 from{800, 700};
        world.Touch(1, from, engine::TouchPhase::Began);
        world.Step();
        for (int i = 1; i <= 8; ++i) {
            world.Touch(1, {from.x + dx * static_cast<float>(i) / 8.0f, from.y}, engine::TouchPhase::Moved);
            world.Step();
        }
        world.Touch(1, {from.x + dx, from.y}, engine::TouchPhase::Ended);
        // The release is followed by 60 frames so that the pager has come to rest before a test
        // reads its page or starts another swipe.
        world.Step(60);
    }

    // Members are built in this order and destroyed in reverse. The scheduler must precede the
    // scope that refers to it, and the save folder, configuration and reward precede the container
    // that is bound to them.
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler scope{scheduler};
    player_data_test::SaveFolder folder;
    std::shared_ptr<ShopConfiguration> config = std::make_shared<ShopConfiguration>();
    FakeReward reward;
    engine::di::Container container;
    profile::BaseUserProfileModel* profile = nullptr;
    platform::headless::TestWorld world;
    engine::Scene* scene = nullptr;
    std::unique_ptr<ui::EventSystem> events;
    GameObject* holder = nullptr;
    ShopController* controller = nullptr;
    ShopViewParts parts;
    ShopView* view = nullptr;
    RecordingListener listener;
    int previewsMade = 0;
};

// The item is granted and equipped before Show, so the opening page has to come from the profile:
// r3 is on page 2, past both coin pages.
TEST_F(ShopViewTest, EachUnlockMethodStartsAPageAndTheEquippedItemsPageIsShown) {
    profile->AddItem("r3", 1);
    profile->EquipItem("heads", "r3");
    view->Show();
    world.Step();

    ASSERT_EQ(view->Pages().size(), 3u);  // 4 + 1 coin items, then 3 reward items
    EXPECT_EQ(view->Pages()[0]->Elements().size(), 4u);
    EXPECT_EQ(view->Pages()[1]->Elements().size(), 1u);
    EXPECT_EQ(view->Pages()[2]->CategoryId(), 1);
    EXPECT_EQ(view->pageIndicator.Get()->Count(), 3);
    EXPECT_EQ(view->SelectedPage(), 2);
    EXPECT_EQ(view->scrollPager.Get()->CurrentPage(), 2);
    EXPECT_EQ(view->SelectedElement(), Cell("r3"));
    EXPECT_TRUE(Cell("r3")->IsSelected());
    // Only the equipped item is previewed on opening, not one item per page.
    EXPECT_EQ(previewsMade, 1);
    // Prices show on locked coin items only.
    EXPECT_TRUE(Cell("c1")->priceHolder.Get()->ActiveSelf());
    EXPECT_FALSE(Cell("r1")->priceHolder.Get()->ActiveSelf());
    EXPECT_TRUE(Cell("r1")->lockState.Get()->ActiveSelf());
    EXPECT_FALSE(Cell("r3")->lockState.Get()->ActiveSelf());
}

// Two swipes left go 0 to 1 to 2 and one swipe right returns to 1. Page 1 holds c5, a coin item,
// so it reports category 0 both times, while page 2 reports category 1.
TEST_F(ShopViewTest, SwipesMoveTheDotsAndReportTheShownPagesCategory) {
    view->Show();
    world.Step();
    ASSERT_EQ(view->scrollPager.Get()->CurrentPage(), 0);
    Swipe(-500);
    Swipe(-500);
    EXPECT_EQ(view->scrollPager.Get()->CurrentPage(), 2);
    EXPECT_EQ(view->SelectedPage(), 2);
    EXPECT_EQ(view->CurrentCategory(), 1);
    Swipe(500);
    // Looked up by page index: page 2 is the reward page even though category 2 does not exist.
    EXPECT_EQ(listener.pages, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {1, 0}}));
    EXPECT_EQ(view->SelectedPage(), 1);
}

TEST_F(ShopViewTest, TappingCellsHighlightsLockedOnesAndEquipsOwnedOnes) {
    profile->AddItem("c2", 1);
    view->Show();
    world.Step(2);
    int equips = 0;
    // Connected after AddItem, so the grant is not counted and the counter starts from the taps
    // alone. The connection is kept in a local for the length of the test.
    auto connection = profile->OnDataUpdated().Connect([&](profile::UserData&) { ++equips; });

    world.Click(Centre(*Cell("c1")));
    EXPECT_EQ(view->SelectedElement(), Cell("c1"));
    EXPECT_EQ(view->itemPreviewDrawer.Get()->CurrentItem()->InventoryId(), "c1");
    EXPECT_EQ(equips, 0);  // locked: shown, not equipped

    world.Click(Centre(*Cell("c2")));
    EXPECT_FALSE(Cell("c1")->IsSelected());
    EXPECT_EQ(profile->GetEquippedItemId("heads"), "c2");
    // A second tap on the item already equipped must not write the profile again, so the count
    // stays at 1.
    world.Click(Centre(*Cell("c2")));
    EXPECT_EQ(equips, 1);
}

// With 150 coins and a price of 100, the first unlock leaves 50, which is too little for the
// second.
TEST_F(ShopViewTest, AnUnlockUpdatesTheCellsInPlaceAndEquipsTheItem) {
    profile->TryUpdateWallet(profile::Currencies::COINS, 150);
    view->Show();
    world.Step(2);
    // Both counters are read after the view has opened, so any later growth comes from the unlock
    // itself.
    const int rebuilds = view->Rebuilds();
    const std::size_t cellsMade = parts.cellPool->Created();
    ShopListElement* cell = Cell("c1");
    // OnUnlockClicked takes no item: it acts on the selected element, so the selection has to come
    // first.
    view->SelectItem(*cell);
    view->OnUnlockClicked();

    EXPECT_EQ(profile->GetCurrencyCount(profile::Currencies::COINS), 50);
    EXPECT_EQ(view->Rebuilds(), rebuilds);  // no page retaken for an inventory change
    // The same pointer shows that the cell was refreshed where it stood, not returned and taken
    // again.
    EXPECT_EQ(Cell("c1"), cell);
    EXPECT_FALSE(cell->lockState.Get()->ActiveSelf());
    EXPECT_FALSE(cell->priceHolder.Get()->ActiveSelf());
    EXPECT_TRUE(cell->IsSelected());
    EXPECT_EQ(profile->GetEquippedItemId("heads"), "c1");
    EXPECT_EQ(parts.cellPool->Created(), cellsMade);

    // Short of coins: refused, nothing changes.
    view->SelectItem(*Cell("c2"));
    view->OnUnlockClicked();
    EXPECT_TRUE(profile->HasItem("c1"));
    EXPECT_FALSE(profile->HasItem("c2"));
    EXPECT_EQ(profile->GetCurrencyCount(profile::Currencies::COINS), 50);

    // A rewarded unlock of a random reward item.
    view->OnUnlockRandomWithReward();
    // The pick is random, so the test counts the owned reward items and expects exactly one,
    // whichever it is.
    int rewarded = 0;
    for (const char* id : {"r1", "r2", "r3"}) {
        rewarded += profile->HasItem(id) ? 1 : 0;
    }
    EXPECT_EQ(rewarded, 1);
}

TEST_F(ShopViewTest, HidingReturnsEverythingToThePoolsAndReopeningTakesThemBack) {
    profile->AddItem("c4", 1);
    profile->EquipItem("heads", "c4");
    view->Show();
    world.Step();
    // Created counts every object a pool has ever made. Inactive equal to it after Hide means that
    // none was left behind in the view.
    const std::size_t pagesMade = parts.pagePool->Created();
    const std::size_t cellsMade = parts.cellPool->Created();
    view->Hide();
    world.Step();
    EXPECT_EQ(parts.pagePool->Inactive(), pagesMade);
    EXPECT_EQ(parts.cellPool->Inactive(), cellsMade);
    // Both pools park their objects under the one holder, hence the sum.
    EXPECT_EQ(holder->transform().ChildCount(), pagesMade + cellsMade);
    EXPECT_EQ(view->itemPreviewDrawer.Get()->CurrentView(), nullptr);
    EXPECT_FALSE(view->gameObject().ActiveSelf());

    view->Show();
    world.Step();
    // Unchanged totals show that reopening was served wholly from the pools. The preview is not
    // pooled: Hide drops it and the second Show makes another, so previewsMade reaches 2.
    EXPECT_EQ(parts.pagePool->Created(), pagesMade);
    EXPECT_EQ(parts.cellPool->Created(), cellsMade);
    EXPECT_EQ(view->SelectedElement(), Cell("c4"));
    EXPECT_NE(view->itemPreviewDrawer.Get()->CurrentView(), nullptr);
    EXPECT_EQ(previewsMade, 2);

    // An empty section: no pages, no dots; the same section again does nothing.
    view->OnInventoryCategorySelected("empty");
    EXPECT_TRUE(view->Pages().empty());
    EXPECT_EQ(view->pageIndicator.Get()->Count(), 0);
    // Read after the first switch to the empty section, so only the repeated selection could raise
    // it.
    const int rebuilds = view->Rebuilds();
    view->OnInventoryCategorySelected("empty");
    EXPECT_EQ(view->Rebuilds(), rebuilds);
}

}  // namespace
}  // namespace fw::shop
