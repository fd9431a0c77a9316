// The coin counter: drawn once with the icon and the count, then following every wallet change; the
// module builds it in its scene and nowhere else.

#include "../analytics/analytics_fixture.h"

#include <fw/app/app_root.h>
#include <fw/hud/hud.h>
#include <fw/levels/levels_module.h>
#include <fw/profile/profile_module.h>
#include <fw/settings/settings_module.h>

#include <engine/core/scene.h>
#include <engine/json/config_assets.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

namespace {

using namespace fw::hud;

// Puts the counter together by hand: the container supplies the data provider, a small scene
// supplies the views, and Show joins them with a model and a controller. A test calls Start before
// Show, because Show resolves the provider from the container.
class HudTest : public analytics_test::AnalyticsFixture {
  protected:
    HudTest() {
        // The lambda reads atlases when it is called, not here, and binds the shared object
        // itself. A test can therefore change the sprites before Start and the container will see
        // the change.
        extraBindings = [this](engine::di::Container& c) {
            c.Bind<SpriteAtlasesContainer>().FromInstance(atlases);
            c.Bind<ResourceWidgetDataProvider>().AsTransient();
        };
        atlases->sprites = {"coins_icon"};
    }
    // The project container goes before the world whose scheduler its services post to.
    ~HudTest() override {
        // The controller was built on the model and the model on the provider, so they go in the
        // reverse order, ahead of the container that resolved the provider.
        controller.reset();
        model.reset();
        // The container is inherited, and base members are destroyed after those of this class.
        // Without this reset it would outlive world.
        container.reset();
    }
    void Show() {
        // The builder runs while the scene loads and sets view on the way, so the controller can
        // be created only after LoadScene has returned.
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
    // Optional because both need objects that exist only once Show has run, and because the
    // destructor has to end them at a chosen moment.
    std::optional<HudModel> model;
    std::optional<HudController> controller;
};

TEST_F(HudTest, ShowsTheRoundedCoinsWithTheirIcon) {
    Start();
    Show();
    EXPECT_EQ(Label(), "0");
    EXPECT_EQ(Icon(), "coins_icon");
    // The wallet holds 7.6 coins after this call and the next one adds 0, so the label must show
    // 7.6 rounded to a whole number, 8.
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
    // The later reward raises the balance to 35, yet the label has to stay at 30: a disposed
    // controller no longer follows the wallet.
    controller->Dispose();
    Get<fw::analytics::TrackedUserProfileModel>().TryUpdateWallet("coins", 5, "level_passed");
    EXPECT_EQ(Label(), "30");
}

TEST_F(HudTest, AnIconTheAtlasesDoNotHoldIsLeftEmpty) {
    // Emptied before Start and Show, so the icon is already missing at the first drawing. The
    // result is an empty sprite name, not a failure.
    atlases->sprites.clear();
    Start();
    Show();
    EXPECT_EQ(Icon(), "");
}

// The whole program's way: the module in a composition, the counter in the scene it names.
class HudModuleTest : public ::testing::Test {
  protected:
    void Start(std::string hudScene) {
        fw::app::AppRootOptions options;
        // The unqualified MakeModule is the one from fw::hud, found through the using directive at
        // the top. It receives the name of the scene that is to hold the counter.
        options.modules = {fw::settings::MakeModule(), fw::profile::MakeModule(), fw::levels::MakeModule(),
                           fw::analytics::MakeModule(false), MakeModule(std::move(hudScene))};
        options.assets = std::make_shared<engine::json::ConfigAssets>(DRILL_ASSETS_DIR);
        options.loadingBarDuration = 0.1f;
        root = std::make_unique<fw::app::AppRoot>(world.Player(), options);
        // An empty optional means the start succeeded. A fatal failure leaves only this function,
        // so the test body would still go on.
        ASSERT_EQ(root->Start(), std::nullopt);
        // The game scene appears some frames after the start, and the limit keeps a broken load
        // from hanging the test. The two further steps let the new scene run its first frames
        // before anything is checked.
        ASSERT_TRUE(world.StepUntil([&] { return world.Player().Scenes().GetSceneByName("Game"); }, 600));
        world.Step(2);
    }
    std::vector<HudView*> Huds() {
        std::vector<HudView*> found;
        world.Player().Scenes().GetSceneByName("Game")->FindObjectsOfType(found, true);
        return found;
    }
    std::string Shown() {
        // Any number of counters other than one gives "?", so a missing or doubled counter fails
        // the text comparison instead of being read through a wrong index.
        const std::vector<HudView*> huds = Huds();
        return huds.size() == 1 ? huds[0]->resourceWidgetView.Get()->label.Get()->GetText() : "?";
    }
    template <class T>
    T& Get() {
        // Resolved from the project container of the running application, so a test changes the
        // same profile models that the counter follows.
        return root->Context().Project().Resolve<T>();
    }

    // Declared before root and therefore destroyed after it, since root was built on this world's
    // player.
    platform::headless::TestWorld world;
    std::unique_ptr<fw::app::AppRoot> root;
};

TEST_F(HudModuleTest, TheNamedSceneShowsOneCounterThatFollowsRewardsSpendsAndAReload) {
    Start("Game");
    ASSERT_EQ(Huds().size(), 1u);
    ResourceWidgetView* widget = Huds()[0]->resourceWidgetView.Get();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->gameObject().Name(), "CoinsWidget");
    EXPECT_EQ(widget->icon.Get()->Sprite(), "coins_icon") << "the shipped atlases hold the coin icon";
    EXPECT_EQ(Shown(), "0");

    // The balance runs 50, then 50 - 20 = 30, then 30 + 15 = 45. Rewards go through the tracked
    // model and the other changes through the base model, and both have to reach the label.
    Get<fw::analytics::TrackedUserProfileModel>().TryUpdateWallet("coins", 50, "level_passed");
    EXPECT_EQ(Shown(), "50");
    Get<fw::profile::BaseUserProfileModel>().TryUpdateWallet("coins", -20.0);  // a shop purchase
    EXPECT_EQ(Shown(), "30");
    Get<fw::profile::BaseUserProfileModel>().TryUpdateWallet("coins", 15.0);  // a quest claim
    EXPECT_EQ(Shown(), "45");

    // The next load builds a new counter (the old one went with its scene) from the current balance.
    world.Player().Scenes().LoadScene("Game");
    ASSERT_TRUE(world.StepUntil([&] { return !Huds().empty(); }, 60));
    world.Step(2);
    // A counter that survived its old scene would make this two.
    EXPECT_EQ(Huds().size(), 1u);
    EXPECT_EQ(Shown(), "45");
    // The 45 above shows that the new counter read the current balance. This further change shows
    // that it also listens: a counter drawn just once would stay at 45.
    Get<fw::analytics::TrackedUserProfileModel>().TryUpdateWallet("coins", 5, "level_passed");
    EXPECT_EQ(Shown(), "50");
}

TEST_F(HudModuleTest, NoCounterOutsideTheNamedScene) {
    // With an empty name the module builds no counter in the game scene. A wallet change must
    // still work when no counter is there to follow it.
    Start("");
    EXPECT_TRUE(Huds().empty());
    EXPECT_NO_THROW(
        Get<fw::analytics::TrackedUserProfileModel>().TryUpdateWallet("coins", 5, "level_passed"));
}

}  // namespace
