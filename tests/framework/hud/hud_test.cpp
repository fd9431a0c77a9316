// The coin counter: drawn once with the icon and the count, then following every wallet change.

#include "../analytics/analytics_fixture.h"

#include <fw/hud/hud.h>

#include <engine/core/scene.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

namespace {

using namespace fw::hud;

class HudTest : public analytics_test::AnalyticsFixture {
  protected:
    HudTest() {
        extraBindings = [this](engine::di::Container& c) {
            c.Bind<SpriteAtlasesContainer>().FromInstance(atlases);
            c.Bind<ResourceWidgetDataProvider>().AsTransient();
        };
        atlases->sprites = {"coins_icon"};
    }
    // The project container goes before the world whose scheduler its services post to.
    ~HudTest() override {
        controller.reset();
        model.reset();
        container.reset();
    }
    void Show() {
        world.RegisterScene("Ui", [this](engine::Scene& scene) {
            engine::GameObject& widget = engine::ui::CreateUiObject(scene, "CoinCounter");
            view = &widget.AddComponent<HudView>();
            auto& resource = widget.AddComponent<ResourceWidgetView>();
            resource.label =
                &engine::ui::CreateUiObject("Label", widget.transform()).AddComponent<engine::ui::Text>();
            resource.icon =
                &engine::ui::CreateUiObject("Icon", widget.transform()).AddComponent<engine::ui::Image>();
            view->resourceWidgetView = &resource;
        });
        world.LoadScene("Ui");
        provider = &Get<ResourceWidgetDataProvider>();
        model.emplace(*provider);
        controller.emplace(*view, *model);
        controller->Initialize();
    }
    std::string Label() { return view->resourceWidgetView.Get()->label.Get()->GetText(); }
    std::string Icon() { return view->resourceWidgetView.Get()->icon.Get()->Sprite(); }

    std::shared_ptr<SpriteAtlasesContainer> atlases = std::make_shared<SpriteAtlasesContainer>();
    platform::headless::TestWorld world;
    HudView* view = nullptr;
    ResourceWidgetDataProvider* provider = nullptr;
    std::optional<HudModel> model;
    std::optional<HudController> controller;
};

TEST_F(HudTest, ShowsTheRoundedCoinsWithTheirIcon) {
    Start();
    Show();
    EXPECT_EQ(Label(), "0");
    EXPECT_EQ(Icon(), "coins_icon");
    Get<fw::profile::BaseUserProfileModel>().AddItem("coins", 7.6);
    Get<fw::analytics::TrackedUserProfileModel>().TryUpdateWallet("coins", 0, "level_passed");
    EXPECT_EQ(Label(), "8");
}

TEST_F(HudTest, FollowsTrackedRewardsAndBaseModelSpendsAlike) {
    Start();
    Show();
    Get<fw::analytics::TrackedUserProfileModel>().TryUpdateWallet("coins", 50, "level_passed");
    EXPECT_EQ(Label(), "50");
    // A shop spend through the base model: the counter must not keep the old balance.
    Get<fw::profile::BaseUserProfileModel>().TryUpdateWallet("coins", -20.0);
    EXPECT_EQ(Label(), "30");
    controller->Dispose();
    Get<fw::analytics::TrackedUserProfileModel>().TryUpdateWallet("coins", 5, "level_passed");
    EXPECT_EQ(Label(), "30");
}

TEST_F(HudTest, AnIconTheAtlasesDoNotHoldIsLeftEmpty) {
    atlases->sprites.clear();
    Start();
    Show();
    EXPECT_EQ(Icon(), "");
}

}  // namespace
