// Off-screen pictures of the daily window, the achievements window and a notification (skipped without a
// GL context). Colours are compared by share of pixels in a part's rectangle, so font and filtering
// differences do not matter.
#include "quest_windows_fixture.h"

#include <platform/desktop/image.h>
#include <platform/desktop/screenshot.h>

#include <filesystem>

namespace {

using namespace quest_ui_test;

class QuestPicture : public QuestWindowsTest {
  protected:
    // Renders, writes `file` beside the test and returns false (test skipped) without a GL context.
    bool Render(const std::string& file) {
        world.Step(2);
        std::string error;
        if (!platform::desktop::RenderFrame(world.Scenes(), kWidth, kHeight, image, error)) {
            return false;
        }
        std::string written;
        // The picture is there to be looked at; the checks read the image in memory.
        platform::desktop::WritePng((std::filesystem::current_path() / file).string(), image, written);
        return true;
    }
    // Returns the fraction of pixels in the part's screen rectangle that pass the colour test. The
    // rectangle is clipped to the screen, and one that is empty or wholly outside gives 0, so a
    // greater-than check on it fails.
    template <class Test>
    float Share(const engine::Component& part, Test test) const {
        const engine::Rect r = static_cast<const engine::ui::RectTransform&>(part.transform()).ScreenRect();
        int hits = 0, all = 0;
        for (int y = std::max(0, static_cast<int>(r.y));
             y < std::min(kHeight, static_cast<int>(r.y + r.height)); ++y) {
            for (int x = std::max(0, static_cast<int>(r.x));
                 x < std::min(kWidth, static_cast<int>(r.x + r.width)); ++x) {
                // Screen rectangles count y from the bottom and image rows run from the top: with
                // a height of 960, y = 0 reads row 959 and y = 959 reads row 0.
                const auto& p = image.pixels[static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x];
                hits += test(static_cast<int>(p.r), static_cast<int>(p.g), static_cast<int>(p.b)) ? 1 : 0;
                ++all;
            }
        }
        return all > 0 ? static_cast<float>(hits) / static_cast<float>(all) : 0.0f;
    }
    // Green must lead both other channels by more than 60, so white and grey pixels do not count
    // however bright they are.
    static bool Green(int r, int g, int b) { return g > r + 60 && g > b + 60; }
    // Neighbouring channels may differ by at most 11, and red must lie from 151 to 214, which
    // leaves out white and dark text.
    static bool Grey(int r, int g, int b) {
        return std::abs(r - g) < 12 && std::abs(g - b) < 12 && r > 150 && r < 215;
    }
    static bool Gold(int r, int g, int b) { return r > 200 && g > 150 && b < 110; }

    platform::desktop::Image image;
};

TEST_F(QuestPicture, TheDailyWindowShowsAClaimableTaskInGreenAndTheOthersGreyedOut) {
    // Reaches task 1's target of 100. Tasks 2 and 3 count kWin, so their bars stay empty.
    events->LogEventWithValue(kDrill, 100);
    service->ShowWindow();
    if (!Render("quest_daily_window.png")) {
        GTEST_SKIP() << "no GL context";
    }
    ASSERT_EQ(image.width, kWidth);
    EXPECT_GT(Share(*ItemOf(1)->_claimButton.Get(), Green), 0.5f);
    EXPECT_GT(Share(ItemOf(2)->_disableClaimButton.Get()->transform(), Grey), 0.5f);
    EXPECT_GT(Share(*ItemOf(1)->_maskableProgress.Get(), Green), 0.5f) << "a full bar";
    EXPECT_LT(Share(*ItemOf(2)->_maskableProgress.Get(), Green), 0.1f) << "an empty bar";
}

TEST_F(QuestPicture, TheAchievementsWindowAndANotificationOverIt) {
    // The win's notification has played out before the window opens.
    events->LogEventWithValue(kWin, 1);
    // Enough frames for the default play time at 60 a second, plus 10 spare.
    world.Step(static_cast<int>(QuestNotificationView::kDefaultSeconds * 60) + 10);
    ASSERT_FALSE(notifications.IsPlaying());
    AchievementsService(achievements, *achievementsWindow).ShowWindow();
    if (!Render("quest_achievements.png")) {
        GTEST_SKIP() << "no GL context";
    }
    std::vector<AchievementItem*> items = achievementsWindow->Items();
    ASSERT_EQ(items.size(), 3u);
    // Items follow the config order: index 1 is achievement 51, whose target of 1 the win reached,
    // and index 2 is 52, which is still unfinished.
    EXPECT_GT(Share(*items[1]->_claimButton.Get(), Green), 0.5f);
    EXPECT_GT(Share(items[2]->_disabledClaimButton.Get()->transform(), Grey), 0.5f);

    notifications.ShowNotification(NotificationType::DailyQuest, daily.Categories[0].Items[1].TaskData, 0);
    // Asserted rather than skipped, since the render just above already proved that there is a GL
    // context. It also replaces the pixels that Share reads.
    ASSERT_TRUE(Render("quest_notification.png"));
    EXPECT_GT(Share(view->_dailyIcon.Get()->transform(), Green), 0.5f);
    // Letters cover little of the header's rectangle, hence the small share.
    EXPECT_GT(Share(*view->_header.Get(), Gold), 0.02f) << "the gold header text";
}

}  // namespace
