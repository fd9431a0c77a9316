// The update check by its version rules, the update prompt (opens the store, stays, and can be closed)
// and the no-ads notice (a tap closes only it).
#include <fw/screens/app_update.h>
#include <fw/screens/end_windows.h>

#include <engine/core/scene.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

namespace {

using namespace fw::screens;

// An update is asked for only when both versions parse and the minimal one is higher. Parts
// compare as numbers from the left, so 1.10 is above 1.9.9 and 10.0 is above 2.0. A missing part
// ranks below a zero: 1.2 against 1.2.0 asks for an update, the reverse does not. Empty text,
// letters, a single number, five parts, a negative part, an empty part or a part too large all
// count as invalid and ask for nothing, so a bad remote value cannot prompt players.
TEST(AppVersionCheck, AsksForAnUpdateOnlyWhenTheMinimalVersionIsValidAndHigher) {
    struct Case {
        const char* installed;
        const char* minimal;
        bool update;
    };
    for (const Case c :
         {Case{"1.1.9", "1.2.0", true}, Case{"1.2.0", "1.2.0", false}, Case{"1.2", "1.2.0", true},
          Case{"1.2.0", "1.2", false}, Case{"1.10", "1.9.9", false}, Case{"2.0", "10.0", true},
          Case{"1.2.0", "", false}, Case{"1.2.0", "9.x", false}, Case{"1.2.0", "9", false},
          Case{"1.2.0", "1.2.3.4.5", false}, Case{"1.2.0", "-3.0", false}, Case{"1.2.0", "1..2", false},
          Case{"1.2.0", "99999999999.0", false}, Case{"dev", "9.0", false}}) {
        // The minimal version comes through a callback, not as a text. It captures the loop's case
        // by reference, which holds because the service dies within the same iteration.
        AppVersionComparerService service(c.installed, [&c] { return std::string(c.minimal); });
        EXPECT_EQ(service.IsUpdateApp(), c.update) << c.installed << " vs " << c.minimal;
    }
}

class UpdateWindowsTest : public ::testing::Test {
  protected:
    UpdateWindowsTest() {
        // The builder runs when the scene is loaded, so the view pointers are null until LoadScene
        // below has returned.
        world.RegisterScene("Ui", [this](engine::Scene& scene) {
            engine::GameObject& canvas = engine::ui::CreateUiObject(scene, "Canvas");
            update = &BuildAppUpdateWindow(canvas.transform());
            restart = &BuildRestartWindow(canvas.transform());
            noAds = &BuildNoAdsWindow(canvas.transform());
        });
        world.LoadScene("Ui");
        settings.AndroidStoreUrl = "https://store.example/drillrun";
    }
    platform::headless::TestWorld world;
    AppUpdateWindowView* update = nullptr;
    RestartWindowView* restart = nullptr;
    NoAdsWindowView* noAds = nullptr;
    AppVersionComparerSettings settings;
};

TEST_F(UpdateWindowsTest, UpdateOpensTheStoreEachTimeAndCloseLetsThePlayerIn) {
    std::vector<std::string> opened;
    // The store opener is injected, so the test collects the addresses and no browser or store is
    // started.
    AppUpdateWindowController controller(*update, settings,
                                         [&](std::string_view url) { opened.emplace_back(url); });
    controller.ShowWindow();
    update->updateButton.Get()->Press();
    update->updateButton.Get()->Press();
    EXPECT_EQ(opened, (std::vector<std::string>(2, "https://store.example/drillrun")));
    EXPECT_TRUE(update->gameObject().ActiveSelf()) << "still shown after the store";
    update->closeButton.Get()->Press();
    EXPECT_FALSE(update->gameObject().ActiveSelf());
}

TEST_F(UpdateWindowsTest, ATapOnTheNoAdsNoticeClosesOnlyIt) {
    // Made active by hand, without a controller, only to have a second open window that the tap
    // must leave alone.
    restart->gameObject().SetActive(true);
    NoAdsWindowController controller(*noAds);
    controller.ShowWindow();
    engine::ui::PointerEventData tap;
    noAds->OnPointerClick(tap);
    EXPECT_FALSE(noAds->gameObject().ActiveSelf());
    EXPECT_TRUE(restart->gameObject().ActiveSelf());
}

}  // namespace
