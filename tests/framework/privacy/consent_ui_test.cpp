/*
 * Plays the consent dialog and the settings window through simulated pointer clicks on a headless
 * world, checking labels, visibility, announced events, stored preferences and opened links. A
 * test scripts the consent server's answer, builds a Start, hands its controller to a GdprRoot in
 * the "Game" scene and steps frames until the dialog exists. Clicks are aimed from a component's
 * screen rectangle, so layout and the event system take part in the result. Some effects are
 * checked right after a click and others after one more frame, so the Step calls belong to the
 * order.
 */
#include "privacy_fixture.h"

#include <fw/privacy/analytics_hooks.h>
#include <fw/privacy/gdpr_root.h>

#include <engine/json/config_assets.h>
#include <engine/ui/event_system.h>
#include <engine/ui/rect_transform.h>

namespace {

using privacy_test::PrivacyTest;
using privacy_test::Start;

// The cast is unchecked, so the component must sit on an object whose transform is a
// RectTransform. A rectangle at x 100 that is 200 wide gives x 200.
engine::Vector2 CentreOf(const engine::Component& component) {
    const engine::Rect r = static_cast<const engine::ui::RectTransform&>(component.transform()).ScreenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// The consent dialog and the settings window on the headless backend, driven by clicks.
class ConsentUiTest : public PrivacyTest {
  protected:
    // The event system is built on the world's player and told the screen size before the scene
    // exists; "Game" has to be registered before LoadScene can name it.
    ConsentUiTest() : assets(DRILL_ASSETS_DIR) {
        links.PrivacyPolicyURL = "https://drillrun.example/privacy";
        links.AdvertisementPartnersURLs = {{"Ads partner", "https://ads.example/privacy"}};
        links.AnalyticsAndSupportPartnersURLs = {{"Stats partner", "https://stats.example/privacy"}};
        links.PrivacyPolicyDescription = "I am <age> or older and accept the privacy policy.";
        events = std::make_unique<engine::ui::EventSystem>(world.Player());
        events->System().SetScreenSize({1080, 1920});
        world.RegisterScene("Game", [](engine::Scene&) {});
        scene = world.LoadScene("Game");
    }
    fw::privacy::GdprRoot& MakeRoot(Start& start) {
        fw::privacy::GdprRoot& root = fw::privacy::AddGdprRoot(*scene);
        root.Construct(start.controller, links, limits());
        return root;
    }
    fw::privacy::OfflineCountryLimitations& limits() {
        // The cast drops const because this helper returns a mutable reference; a write through it
        // would reach the object that assets handed out.
        return const_cast<fw::privacy::OfflineCountryLimitations&>(
            assets.Get<fw::privacy::OfflineCountryLimitations>(
                fw::privacy::OfflineCountryLimitations::kAssetName));
    }
    void Click(const engine::Component& component) { world.Click(CentreOf(component)); }
    // A screen point over the label's first link.
    std::optional<engine::Vector2> LinkPoint(const engine::ui::Text& label) {
        const engine::Rect r = static_cast<const engine::ui::RectTransform&>(label.transform()).ScreenRect();
        // Scans a grid from the rectangle's high-y edge down, 4 units apart and 2 in from the
        // edges: y 100 with height 40 tries 138, 134 and so on to 102. A link smaller than the
        // grid step can be missed, and a label without a hit gives nullopt.
        for (float y = r.y + r.height - 2; y > r.y; y -= 4) {
            for (float x = r.x + 2; x < r.x + r.width; x += 4) {
                if (!label.LinkAtScreenPoint({x, y}).empty()) {
                    return engine::Vector2{x, y};
                }
            }
        }
        return std::nullopt;
    }

    engine::json::ConfigAssets assets;
    // As a member of the derived class it is destroyed before the base's world, whose player it
    // was built on.
    std::unique_ptr<engine::ui::EventSystem> events;
    engine::Scene* scene = nullptr;
};

TEST_F(ConsentUiTest, TheDialogIsCompletedWithThePointer) {
    // The 16 in this answer is what replaces <age> in the policy text checked below.
    server.SetConsent({"gdpr", 16, "DE"});
    Start start(world, links);
    fw::privacy::GdprRoot& root = MakeRoot(start);
    ASSERT_TRUE(RunUntil([&] { return root.Dialog() != nullptr; }));
    // The reference dies with the dialog, so after the confirm click the test goes through
    // root.Dialog() and leaves view alone.
    fw::privacy::GdprInterfaceView& view = *root.Dialog();

    EXPECT_EQ(view.privacyPolicyText->GetText(), "I am 16 or older and accept the privacy policy.");
    EXPECT_EQ(view.welcomeText->GetText(), "Welcome to\n<color=#4CD964><size=80>Drill Run");
    EXPECT_FALSE(view.confirmButton->IsInteractable()) << "confirm waits for the policy switch";

    // The partner list: a tap on a link opens it.
    Click(*view.openAdvertisementsPartners.Get());
    ASSERT_TRUE(view.partnersLinks->ActiveSelf());
    EXPECT_FALSE(view.checkMarks->ActiveSelf());
    const auto linkAt = LinkPoint(*view.advertisementPartnersLinks.Get());
    ASSERT_TRUE(linkAt.has_value());
    world.Click(*linkAt);
    // A fatal check, because back() on an empty list is undefined.
    ASSERT_FALSE(world.Backend().OpenedUrls().empty());
    EXPECT_EQ(world.Backend().OpenedUrls().back(), "https://ads.example/privacy");
    Click(*view.closePartnersLinks.Get());
    ASSERT_TRUE(view.checkMarks->ActiveSelf());

    // The advertising switch is left untouched, which is why ads are expected as false and 0 below
    // while analytics are true and 1.
    Click(*view.shareAnalyticsData.Get());
    Click(*view.acceptPrivacyPolicy.Get());
    EXPECT_TRUE(view.confirmButton->IsInteractable());
    EXPECT_TRUE(start.recorded.events.empty()) << "nothing is announced before confirming";
    Click(*view.confirmButton.Get());
    // The dialog's removal is checked after a further frame, not straight after the click.
    world.Step(1);
    EXPECT_EQ(root.Dialog(), nullptr) << "the dialog destroys itself on confirm";
    EXPECT_EQ(start.recorded.events, (std::vector<std::string>{"accepted", "ads:false", "analytics:true"}));
    // The default of -1 tells a stored refusal (0) from a key that was not written at all.
    EXPECT_EQ(world.App().GetPrefs().GetInt("ShareAdvertisementData", -1), 0);
    EXPECT_EQ(world.App().GetPrefs().GetInt("ShareAnalyticsAndSupportData", -1), 1);
    EXPECT_TRUE(root.GdprSettingButtonAvailable());

    // From the game: the corner button opens the settings window, and hides while it is open.
    world.Step(1);
    ASSERT_NE(root.SettingsButton(), nullptr);
    ASSERT_TRUE(root.SettingsButton()->gameObject().ActiveSelf());
    Click(*root.SettingsButton());
    ASSERT_NE(root.SettingsWindow(), nullptr);
    EXPECT_TRUE(root.SettingsWindow()->gameObject().ActiveSelf());
    world.Step(1);
    EXPECT_FALSE(root.SettingsButton()->gameObject().ActiveSelf());
}

TEST_F(ConsentUiTest, TheSettingsWindowConfirmsASwitchTurnedOffAndSendsTheSettingsHook) {
    server.SetConsent({"gdpr", 16, "DE"});
    Start start(world, links);
    fw::privacy::GdprRoot& root = MakeRoot(start);
    ASSERT_TRUE(RunUntil([&] { return root.Dialog() != nullptr; }));
    // Accepts through the controller instead of the dialog, with both choices on, so the window's
    // advertising toggle starts on and one click turns it off.
    start.controller.AcceptPrivacyPolicy(true, true);

    std::vector<std::string> hooks;
    // Declared after hooks, so the connection is destroyed before the vector its callback writes
    // to.
    engine::ScopedConnection saved = fw::privacy::AnalyticsEventDispatcher::PrivacySettingsSaved().Connect(
        [&](const std::string& type, const std::string& source, bool ads, bool analytics) {
            // Ads off and analytics on, for type "gdpr" and source "settings", gives
            // "gdpr:settings:01".
            hooks.push_back(type + ":" + source + ":" + (ads ? "1" : "0") + (analytics ? "1" : "0"));
        });
    root.ShowPrivacySettings();
    world.Step(1);
    fw::privacy::PrivacySettingsWindowView& window = *root.SettingsWindow();
    ASSERT_TRUE(window.gameObject().ActiveSelf());
    EXPECT_TRUE(window.shareAdvertisementDataToggle->IsOn());

    Click(*window.shareAdvertisementDataToggle.Get());
    Click(*window.saveMyChoicesButton.Get());
    ASSERT_TRUE(window.confirmationScreen->ActiveSelf()) << "a switch off asks for confirmation";
    Click(*window.backToChoicesButton.Get());
    EXPECT_FALSE(window.confirmationScreen->ActiveSelf());
    EXPECT_TRUE(start.model.ShareAdvertisementData()) << "nothing applied yet";

    // Going back kept the switch off, so saving again reaches the confirmation screen without
    // another toggle click; the model changes once that screen is confirmed.
    Click(*window.saveMyChoicesButton.Get());
    Click(*window.confirmChangesButton.Get());
    EXPECT_FALSE(window.gameObject().ActiveSelf());
    EXPECT_FALSE(start.model.ShareAdvertisementData());
    EXPECT_FALSE(start.consent.AdsAllowed());
    EXPECT_EQ(hooks, (std::vector<std::string>{"gdpr:settings:01"}));

    // Reopened, it shows the stored choices; back closes without applying.
    root.ShowPrivacySettings();
    world.Step(1);
    EXPECT_FALSE(window.shareAdvertisementDataToggle->IsOn());
    // Turns the switch on again, then leaves by the back button: the model must stay at false and
    // the hook count at 1.
    Click(*window.shareAdvertisementDataToggle.Get());
    Click(*window.backToSettingsButton.Get());
    EXPECT_FALSE(start.model.ShareAdvertisementData());
    EXPECT_EQ(hooks.size(), 1u);
}

}  // namespace
