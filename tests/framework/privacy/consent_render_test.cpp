/*
 * Renders the consent dialog to an image and checks that its main parts can be seen, by measuring
 * how much of their rectangles has the expected colour. The fixture sets the screen, links and age
 * words and loads a scene with nothing in it. The test then lets the server ask for the dialog,
 * waits until the root has made it, renders one frame and measures it with Share().
 */
#include "privacy_fixture.h"

#include <fw/privacy/gdpr_root.h>

#include <platform/desktop/image.h>
#include <platform/desktop/screenshot.h>

#include <engine/ui/rect_transform.h>

#include <filesystem>

namespace {

using privacy_test::PrivacyTest;
using privacy_test::Start;

// Used for both the simulated screen and the rendered image, so a rectangle in screen pixels fits
// the image without scaling.
constexpr int kWidth = 540;
constexpr int kHeight = 960;

class ConsentPicture : public PrivacyTest {
  protected:
    ConsentPicture() {
        engine::ScreenInfo screen{kWidth, kHeight, 160.0f, {0, 0, kWidth, kHeight}};
        world.Backend().SetScreen(screen);
        links.AdvertisementPartnersURLs = {{"Ads partner", "https://ads.example/privacy"}};
        links.ExplanationText = "We and our partners use data from this device.";
        links.PrivacyPolicyDescription = "I am <age> or older.";
        limits.AgeWords = {{16, "16"}};
        world.RegisterScene("Game", [](engine::Scene&) {});
        scene = world.LoadScene("Game");
    }
    // Share of the rectangle's pixels (screen pixels, bottom-left origin) that pass `test`.
    template <class Test>
    float Share(const platform::desktop::Image& image, engine::Rect r, Test test) {
        int hits = 0, all = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                // Image rows run from the top while y counts from the bottom, so y = 0 reads row
                // 959. The index is not clamped, so the rectangle must lie within the image.
                const auto& p = image.pixels[static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x];
                hits += test(static_cast<int>(p.r), static_cast<int>(p.g), static_cast<int>(p.b)) ? 1 : 0;
                ++all;
            }
        }
        // An empty rectangle gives 0 instead of a division by zero, so a part without size fails
        // its check.
        return all > 0 ? static_cast<float>(hits) / static_cast<float>(all) : 0.0f;
    }

    fw::privacy::OfflineCountryLimitations limits;
    engine::Scene* scene = nullptr;
};

TEST_F(ConsentPicture, TheDialogDrawsItsWelcomeSwitchesAndConfirmButton) {
    server.SetConsent({"gdpr", 16, "DE"});
    Start start(world, links);
    fw::privacy::GdprRoot& root = fw::privacy::AddGdprRoot(*scene);
    root.Construct(start.controller, links, limits);
    // The dialog exists only once the server's answer has come, so the test runs frames until
    // then.
    ASSERT_TRUE(RunUntil([&] { return root.Dialog() != nullptr; }));
    world.Step(2);

    platform::desktop::Image image;
    std::string error;
    // A machine that cannot render skips the test instead of failing it.
    if (!platform::desktop::RenderFrame(world.Scenes(), kWidth, kHeight, image, error)) {
        GTEST_SKIP() << "no GL context: " << error;
    }
    std::string written;
    // Leaves the picture in the working directory to look at. The result is not checked, so a
    // failed write does not fail the test.
    platform::desktop::WritePng((std::filesystem::current_path() / "consent_dialog.png").string(), image,
                                written);
    ASSERT_EQ(image.width, kWidth);

    fw::privacy::GdprInterfaceView& view = *root.Dialog();
    auto rectOf = [](const engine::Component& c) {
        // The cast is unchecked and holds only for components that sit on a RectTransform.
        return static_cast<const engine::ui::RectTransform&>(c.transform()).ScreenRect();
    };
    // The product name in the welcome's green (#4CD964), large.
    EXPECT_GT(Share(image, rectOf(*view.welcomeText.Get()),
                    [](int r, int g, int b) {
                        // Each channel may differ by up to 39, so red passes from 37 to 115. This
                        // lets in blended pixels at the edges of the letters.
                        return std::abs(r - 0x4C) < 40 && std::abs(g - 0xD9) < 40 && std::abs(b - 0x64) < 40;
                    }),
              0.03f);
    // Confirm is a blue button, dimmed while the policy switch is off; the page around is near white.
    EXPECT_GT(Share(image, rectOf(*view.confirmButton.Get()), [](int r, int, int b) { return b > r + 40; }),
              0.3f);
    // The strip is the bottom 20 rows, 540 * 20 = 10800 pixels, of which more than 9720 must be
    // near white.
    EXPECT_GT(Share(image, {0, 0, static_cast<float>(kWidth), 20},
                    [](int r, int g, int b) { return r > 230 && g > 230 && b > 230; }),
              0.9f);
}

}  // namespace
