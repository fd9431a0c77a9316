// The shop screen's costs: filling a page of 200 cells from the pools (and the heap allocations of a fill
// once the pools are warm), the in-place update an inventory change gets instead (the floor a refill is
// compared with), an unlock from the click to the redrawn cells, and a frame of a swipe's settling.
#include "framework/profile/save_folder.h"

#include <fw/profile/currencies.h>
#include <fw/shop/shop_view.h>

#include <engine/core/game_object.h>
#include <engine/tasks/scheduler.h>
#include <engine/ui/ui.h>
#include <platform/headless/test_world.h>

#include <benchmark/benchmark.h>

#include <bench_support/ratios.h>
#include <test_support/alloc_counter.h>

namespace {

using namespace fw::shop;
namespace ui = engine::ui;

// Two sections of `count` coin items each, all on one page.
std::shared_ptr<ShopConfiguration> Configuration(int count) {
    auto config = std::make_shared<ShopConfiguration>();
    config->maxItemsPerPage = count;
    for (const char* section : {"a", "b"}) {
        ShopInventory inventory;
        inventory.categoryId = section;
        for (int i = 0; i < count; ++i) {
            ShopGoodData good;
            good.inventoryId = std::string(section) + std::to_string(i);
            good.cost = 10;
            inventory.inventory.push_back(good);
        }
        config->Inventories.push_back(std::move(inventory));
    }
    return config;
}

struct Shop {
    explicit Shop(int count, int perPage = 0) : config(Configuration(count)) {
        if (perPage > 0) {
            config->maxItemsPerPage = perPage;
        }
        player_data_test::BindSaveSystem(container, folder);
        container.Install<fw::profile::UserProfileInstaller>();
        BindShopServices(container, config);
        container.Build();
        profile = &container.Resolve<fw::profile::BaseUserProfileModel>();
        world.RegisterScene("Ui", [](engine::Scene&) {});
        engine::Scene* scene = world.LoadScene("Ui");
        engine::GameObject& canvas = ui::CreateUiObject(*scene, "Canvas");
        canvas.AddComponent<ui::Canvas>();
        engine::GameObject& pool = ui::CreateUiObject("Pool", canvas.transform());
        pool.SetActive(false);
        parts = BuildShopView(
            canvas.transform(), pool.transform(), container.Resolve<ShopController>(),
            [](const IPreviewableItem&, engine::Transform& root) -> engine::GameObject& {
                return ui::CreateUiObject("Preview", root);
            },
            "a");
        modelA = std::make_unique<ShopModel>(*profile, *config);
        modelB = std::make_unique<ShopModel>(*profile, *config);
        modelA->Initialize("a");
        modelB->Initialize("b");
    }
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler scope{scheduler};
    player_data_test::SaveFolder folder;
    std::shared_ptr<ShopConfiguration> config;
    engine::di::Container container;
    fw::profile::BaseUserProfileModel* profile = nullptr;
    platform::headless::TestWorld world;
    ShopViewParts parts;
    std::unique_ptr<ShopModel> modelA;
    std::unique_ptr<ShopModel> modelB;
};

// A whole refill: every page and cell back to the pools and taken again for the other section.
void BM_FillPage(benchmark::State& state) {
    Shop shop(static_cast<int>(state.range(0)));
    ShopView& view = *shop.parts.view;
    view.FillContentList(*shop.modelA, nullptr);
    view.FillContentList(*shop.modelB, nullptr);  // both sections' cells exist: the pools are warm
    const std::uint64_t before = test_support::AllocationCount();
    std::int64_t fills = 0;
    for (auto _ : state) {
        view.FillContentList((fills++ % 2) == 0 ? *shop.modelA : *shop.modelB, nullptr);
    }
    state.counters["allocs/fill"] =
        static_cast<double>(test_support::AllocationCount() - before) / static_cast<double>(fills);
    state.counters["cells made"] = static_cast<double>(shop.parts.cellPool->Created());
}
BENCHMARK(BM_FillPage)->Arg(200);

// What an inventory change that keeps the items costs: the cells redrawn where they are.
void BM_RedrawInPlace(benchmark::State& state) {
    Shop shop(static_cast<int>(state.range(0)));
    ShopView& view = *shop.parts.view;
    view.FillContentList(*shop.modelA, nullptr);
    const std::uint64_t before = test_support::AllocationCount();
    std::int64_t fills = 0;
    for (auto _ : state) {
        view.FillContentList(*shop.modelA, nullptr);
        ++fills;
    }
    state.counters["allocs/fill"] =
        static_cast<double>(test_support::AllocationCount() - before) / static_cast<double>(fills);
    state.counters["rebuilds"] = view.Rebuilds();
}
BENCHMARK(BM_RedrawInPlace)->Arg(200);

// One coin unlock: the wallet, the inventory event, the model's rebuild and the cells redrawn.
void BM_UnlockToRefilledView(benchmark::State& state) {
    Shop shop(200, 20);
    ShopView& view = *shop.parts.view;
    view.Show();
    shop.profile->TryUpdateWallet(fw::profile::Currencies::COINS, 1e9);
    int next = 0;
    for (auto _ : state) {
        if (next == 200) {
            state.SkipWithError("ran out of items to unlock");
            break;
        }
        const std::string id = "a" + std::to_string(next++);
        ShopListElement* cell = nullptr;
        for (ShopShowroomPage* page : view.Pages()) {
            if ((cell = page->TryGet(id)) != nullptr) {
                break;
            }
        }
        view.SelectItem(*cell);
        view.OnUnlockClicked();
    }
    state.counters["rebuilds"] = view.Rebuilds();
}
BENCHMARK(BM_UnlockToRefilledView)->Iterations(200);

// A frame while the pages ease to the next one after a swipe (10 pages of 20 cells).
void BM_SwipeFrame(benchmark::State& state) {
    Shop shop(200, 20);
    ShopView& view = *shop.parts.view;
    view.Show();
    ui::PageScroller& pager = *view.scrollPager.Get();
    shop.world.Step(2);
    int page = 0;
    const std::uint64_t before = test_support::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (pager.IsSettled()) {
            page = (page + 1) % pager.PageCount();
            pager.GoToPage(page);
        }
        shop.world.Step();
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(test_support::AllocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_SwipeFrame);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::RunWithRatios(argc, argv, {{"BM_FillPage/200", "BM_RedrawInPlace/200", 0}});
}
