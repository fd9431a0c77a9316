// Off-screen pictures of the shop screen: two pages of swatches, the highlighted cell's frame, the
// preview of the equipped item and the page dots. Tolerant colour shares, not exact pixels; skips only
// when no GL context can be made.
#include "../profile/save_folder.h"

#include <fw/shop/shop_view.h>

#include <engine/core/game_object.h>
#include <engine/tasks/scheduler.h>
#include <engine/ui/ui.h>
#include <platform/desktop/screenshot.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fw::shop {
namespace {

namespace ui = engine::ui;
using engine::Color;

constexpr int kWidth = 540;
constexpr int kHeight = 960;

platform::headless::TestWorldOptions Portrait() {
    platform::headless::TestWorldOptions options;
    options.screen = {kWidth, kHeight, 160.0f, {0, 0, kWidth, kHeight}};
    return options;
}

// Five red-ish coin items (page 1: four, page 2: one) and three blue reward items (page 3).
const std::map<std::string, Color> kSwatches = {
    {"c1", Color::FromBytes(220, 40, 40)}, {"c2", Color::FromBytes(220, 40, 40)},
    {"c3", Color::FromBytes(220, 40, 40)}, {"c4", Color::FromBytes(220, 40, 40)},
    {"c5", Color::FromBytes(40, 200, 60)}, {"r1", Color::FromBytes(40, 90, 230)},
    {"r2", Color::FromBytes(40, 90, 230)}, {"r3", Color::FromBytes(40, 90, 230)},
};

class ShopPicture : public ::testing::Test {
  protected:
    // Order matters here: the services are bound before Build, and c2 is owned and equipped before
    // the view is built, so the first picture already shows it unlocked and framed.
    ShopPicture() {
        ShopInventory heads;
        heads.categoryId = "heads";
        for (const char* id : {"c1", "c2", "c3", "c4", "c5", "r1", "r2", "r3"}) {
            ShopGoodData good;
            good.inventoryId = id;
            // The first letter of the id decides the kind: c items cost 100 coins, r items cost
            // nothing and unlock as a reward. The currency follows from the category.
            good.category = id[0] == 'c' ? ShopCategory::UnlockForCoins : ShopCategory::UnlockAsReward;
            good.currencyType = std::string(CurrencyFor(good.category));
            good.cost = id[0] == 'c' ? 100 : 0;
            heads.inventory.push_back(good);
        }
        config->Inventories = {heads};
        player_data_test::BindSaveSystem(container, folder);
        container.Install<profile::UserProfileInstaller>();
        BindShopServices(container, config);
        container.Build();
        auto& profile = container.Resolve<profile::BaseUserProfileModel>();
        profile.AddItem("c2", 1);
        profile.EquipItem("heads", "c2");

        world.RegisterScene("Ui", [](engine::Scene&) {});
        engine::Scene* scene = world.LoadScene("Ui");
        engine::GameObject& canvasObject = ui::CreateUiObject(*scene, "Canvas");
        canvasObject.AddComponent<ui::Canvas>().SetReferenceResolution({1080, 1920}, 0.5f);
        engine::GameObject& pool = ui::CreateUiObject("Pool", canvasObject.transform());
        // An inactive parent keeps whatever is parked in the pool out of the pictures.
        pool.SetActive(false);
        parts = BuildShopView(
            canvasObject.transform(), pool.transform(), container.Resolve<ShopController>(),
            [](const IPreviewableItem&, engine::Transform& root) -> engine::GameObject& {
                // Anchors from (0, 0) to (1, 1) stretch the swatch over its root, so the preview
                // area turns nearly white and can be measured as a share.
                engine::GameObject& swatch = ui::CreateUiObject("Swatch", root, {0, 0}, {1, 1});
                swatch.AddComponent<ui::Image>().SetColor(Color::FromBytes(250, 250, 250));
                return swatch;
            },
            "heads",
            [](ShopListElement& cell) {
                // The icon colour is looked up by item id, which lets a picture tell the cells
                // apart; at() throws for an id missing from the table.
                cell.itemIcon.Get()->SetColor(kSwatches.at(cell.Item()->InventoryId()));
            });
        parts.view->Show();
        world.Step(2);
    }

    struct Picture {
        platform::desktop::Image image;
        // Share of pixels in the screen rectangle (origin bottom-left) within `tolerance` of `c`.
        float Share(engine::Rect r, Color c, int tolerance = 40) const {
            int hits = 0, all = 0;
            // Bounds are truncated to whole pixels, and the top and right edges are left out.
            for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
                for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                    // Image rows count from the top while screen rectangles count from the bottom,
                    // so y = 0 reads row 959 of a picture 960 rows high.
                    const auto p = image.At(x, image.height - 1 - y);
                    ++all;
                    // Red, green and blue must each be within the tolerance; alpha is ignored.
                    hits += std::abs(p.r - static_cast<int>(c.r * 255)) <= tolerance &&
                                    std::abs(p.g - static_cast<int>(c.g * 255)) <= tolerance &&
                                    std::abs(p.b - static_cast<int>(c.b * 255)) <= tolerance
                                ? 1
                                : 0;
                }
            }
            // An empty rectangle gives 0 instead of dividing by zero. Such a result fails the
            // lower bounds below but passes the upper ones.
            return all > 0 ? static_cast<float>(hits) / static_cast<float>(all) : 0.0f;
        }
    };

    // Returns false, with the reason in skip_, when no frame could be drawn. The PNG is for
    // looking at; the checks use the picture in memory.
    bool Render(Picture& picture, const std::string& name) {
        std::string error;
        if (!platform::desktop::RenderFrame(world.Scenes(), kWidth, kHeight, picture.image, error)) {
            skip_ = error;
            return false;
        }
        std::string written;
        platform::desktop::WritePng((std::filesystem::current_path() / ("shop_" + name + ".png")).string(),
                                    picture.image, written);
        return true;
    }
    engine::Rect ScreenRect(const engine::Component& c) { return ui::AsRect(c.transform())->ScreenRect(); }

    // Members are destroyed in reverse order: the view parts and the world go before the container
    // that holds their controller, and the scheduler outlives them all.
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler scope{scheduler};
    player_data_test::SaveFolder folder;
    std::shared_ptr<ShopConfiguration> config = std::make_shared<ShopConfiguration>();
    engine::di::Container container;
    platform::headless::TestWorld world{Portrait()};
    ShopViewParts parts;
    std::string skip_;
};

TEST_F(ShopPicture, TwoPagesOfCellsWithTheHighlightPreviewAndDots) {
    Picture first;
    // The first frame decides whether this machine can draw at all. After that a failed render is
    // an error, hence the ASSERT for the third page.
    if (!Render(first, "page1")) {
        GTEST_SKIP() << "no GL context: " << skip_;
    }
    const engine::Rect pager = ScreenRect(*parts.view->scrollPager.Get());
    const engine::Rect preview = ScreenRect(*parts.view->itemPreviewDrawer.Get());
    const engine::Rect dots = ScreenRect(*parts.view->pageIndicator.Get());
    const Color gold = Color(1.0f, 0.78f, 0.2f, 1);
    // Locked cells lie under the lock's shade (55 % black); the owned one shows its colour as it is.
    const auto locked = [](Color c) { return Color(c.r * 0.45f, c.g * 0.45f, c.b * 0.45f, 1); };
    // Shading turns c1 into about (99, 18, 18), against (220, 40, 40) for the owned c2. That is
    // too far apart for a tolerance of 25, so locked and owned cells are counted separately.
    EXPECT_GT(first.Share(pager, locked(kSwatches.at("c1")), 25), 0.04f) << "three locked red swatches";
    EXPECT_GT(first.Share(pager, kSwatches.at("c2"), 25), 0.012f) << "the owned red swatch";
    // The shaded blue is about (18, 40, 103), so it cannot be mistaken for the shaded red; nearly
    // none of it may show on page 1.
    EXPECT_LT(first.Share(pager, locked(kSwatches.at("r1")), 25), 0.005f);
    EXPECT_GT(first.Share(pager, gold, 30), 0.005f) << "the equipped cell's frame";
    EXPECT_GT(first.Share(preview, Color::FromBytes(250, 250, 250), 12), 0.5f) << "the preview";
    EXPECT_GT(first.Share(dots, gold, 30), 0.01f) << "the selected dot";

    // Pages count from zero, so 2 is the third one, with the reward items.
    parts.view->scrollPager.Get()->GoToPage(2, false);
    world.Step();
    Picture third;
    ASSERT_TRUE(Render(third, "page3")) << skip_;
    EXPECT_GT(third.Share(pager, locked(kSwatches.at("r1")), 25), 0.04f) << "three blue swatches, locked";
    EXPECT_LT(third.Share(pager, locked(kSwatches.at("c1")), 25), 0.005f);
    EXPECT_LT(third.Share(pager, kSwatches.at("c2"), 25), 0.005f);
    // The equipped c2 lies on page 1, so the gold share must fall once that page is gone; the
    // first picture serves as the measure.
    EXPECT_LT(third.Share(pager, gold, 30), first.Share(pager, gold, 30)) << "no highlight on this page";
}

}  // namespace
}  // namespace fw::shop
