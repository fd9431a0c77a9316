// The quest windows and notifications over the real models: claim buttons, the extra box, the countdown on
// the wall clock, pooling, the achievements scroll, and the notification queue.
#include "quest_windows_fixture.h"

#include <engine/core/game_object.h>

namespace {

using namespace quest_ui_test;

// Calls the button's click handler directly, with no hit test on the way, so layout and overlap
// play no part. A failed assertion ends this helper but not the calling test.
void Press(const engine::WeakRef<engine::ui::Button>& button) {
    ASSERT_NE(button.Get(), nullptr);
    engine::ui::PointerEventData data;
    button.Get()->OnPointerClick(data);
}

TEST(QuestFormats, ProgressClampsAndTheCountdownNeverGoesNegative) {
    EXPECT_EQ(FormatProgress(3, 5), "3/5");
    EXPECT_EQ(FormatProgress(9, 5), "5/5");
    EXPECT_EQ(FormatProgress(-2, 5), "0/5");
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5.
    EXPECT_EQ(FormatCountdown(3725), "01:02:05");
    EXPECT_EQ(FormatCountdown(0), "00:00:00");
    EXPECT_EQ(FormatCountdown(-90), "00:00:00");
    // 2^40 seconds do not fit in 32 bits; the result must equal that of the largest 32-bit value
    // rather than wrap round.
    EXPECT_EQ(FormatCountdown(std::int64_t{1} << 40),
              FormatCountdown(std::numeric_limits<std::int32_t>::max()));
}

TEST_F(QuestWindowsTest, ClaimButtonsFollowProgressAndTheExtraBoxCountsCompletedTasks) {
    events->LogEventWithValue(kDrill, 100);  // task 1 done; tasks 2 and 3 not
    service->ShowWindow();
    ASSERT_TRUE(dailyWindow->IsShown());
    ASSERT_EQ(dailyWindow->Items().size(), 3u);
    for (std::int32_t id : {1, 2, 3}) {
        DailyQuestItem* item = ItemOf(id);
        ASSERT_NE(item, nullptr) << id;
        // Exactly one of the two buttons is visible: the claim button for the finished task, the
        // disabled one for the others.
        EXPECT_EQ(Shown(item->_claimButton), id == 1) << id;
        EXPECT_EQ(Shown(item->_disableClaimButton), id != 1) << id;
        EXPECT_FALSE(Shown(item->_checkRoot)) << id;
    }
    EXPECT_EQ(TextOf(ItemOf(1)->_description), "Drill 100 m");
    {
        // The fill of a full bar covers its frame exactly.
        fw::hud::MaskableProgress& bar = *ItemOf(1)->_maskableProgress.Get();
        // No frame has run since the window opened, so the layout is forced before the rectangles
        // are read.
        engine::ui::UiSystem::Of(world.Scenes())->ForceRefresh();
        const engine::Rect frame = bar.Original.Get()->ScreenRect();
        const engine::Rect fill = bar.Filler.Get()->ScreenRect();
        EXPECT_NEAR(fill.x, frame.x, 0.5f);
        EXPECT_NEAR(fill.y, frame.y, 0.5f);
        EXPECT_NEAR(fill.width, frame.width, 0.5f);
    }
    EXPECT_EQ(ItemOf(1)->_maskableProgress.Get()->ScoreLabel.Get()->GetText(), "100/100");
    ExtraRewardContainer& extra = *dailyWindow->_extraRewardContainer.Get();
    // One of the three drawn tasks is complete.
    EXPECT_EQ(extra._maskableProgress.Get()->ScoreLabel.Get()->GetText(), "1/3");
    EXPECT_FALSE(Shown(extra._claimExtraButton));
    EXPECT_TRUE(Shown(extra._claimExtraDisableButton));

    // A claim pays once and shows the claimed look at once; the box keeps counting completed tasks.
    const double before = Coins();
    Press(ItemOf(1)->_claimButton);
    EXPECT_EQ(Coins(), before + 10);
    EXPECT_TRUE(Shown(ItemOf(1)->_checkRoot));
    EXPECT_FALSE(Shown(ItemOf(1)->_claimButton));
    EXPECT_TRUE(Shown(ItemOf(1)->_disableBackground));
    // The button is hidden by now, so Claim is called directly to show that the refusal does not
    // depend on the button.
    ItemOf(1)->Claim();
    EXPECT_EQ(Coins(), before + 10) << "a claimed task pays once";
    // Still 1/3, because the box counts completed tasks and a claim completes nothing new.
    EXPECT_EQ(extra._maskableProgress.Get()->ScoreLabel.Get()->GetText(), "1/3");
    ItemOf(2)->Claim();
    EXPECT_EQ(Coins(), before + 10) << "an unfinished task pays nothing";
}

TEST_F(QuestWindowsTest, AllTasksCompleteOfferTheExtraRewardWhichStaysClaimedUntilTheRefresh) {
    events->LogEventWithValue(kDrill, 100);
    // One event counts for both kWin tasks: a value of 5 passes task 2's target of 2 and just
    // meets task 3's target of 5.
    events->LogEventWithValue(kWin, 5);
    service->ShowWindow();
    ExtraRewardContainer& extra = *dailyWindow->_extraRewardContainer.Get();
    ASSERT_TRUE(Shown(extra._claimExtraButton));
    const double before = Coins();
    Press(extra._claimExtraButton);
    // The extra reward is paid although none of the three tasks has been claimed; completing them
    // is enough.
    EXPECT_EQ(Coins(), before + 100);
    EXPECT_TRUE(Shown(extra._checkMark));
    EXPECT_TRUE(Shown(extra._disableBackground));
    EXPECT_FALSE(Shown(extra._claimExtraButton));
    extra.Claim();
    EXPECT_EQ(Coins(), before + 100);

    // Reopening the same period keeps the claimed look; the next period's set clears it.
    dailyWindow->Close();
    service->ShowWindow();
    EXPECT_TRUE(Shown(dailyWindow->_extraRewardContainer.Get()->_checkMark));
    // Moves exactly one refresh interval. The new set appears when the service ticks on the raise
    // that follows.
    MoveClock(3600);
    frames.Raise();
    EXPECT_FALSE(Shown(extra._checkMark));
    EXPECT_EQ(extra._maskableProgress.Get()->ScoreLabel.Get()->GetText(), "0/3");
}

TEST_F(QuestWindowsTest, TheCountdownRunsOnTheWallClockHoldsAtZeroAndARefreshRedrawsTheOpenWindow) {
    service->ShowWindow();
    world.Step(1);
    EXPECT_EQ(TextOf(dailyWindow->_timerLabel), "01:00:00");
    // 3600 - 1325 = 2275 seconds left, which is 37 * 60 + 55.
    MoveClock(1325);
    world.Step(1);
    EXPECT_EQ(TextOf(dailyWindow->_timerLabel), "00:37:55");

    // Past the refresh time before the service has ticked: zero, never the size of a negative span.
    MoveClock(2400);
    world.Step(1);
    EXPECT_EQ(TextOf(dailyWindow->_timerLabel), "00:00:00");
    // Logged after the period ran out but before the service has drawn a new set, so this progress
    // goes to the old set and must not show up in the new one.
    events->LogEventWithValue(kDrill, 100);
    frames.Raise();  // the service refreshes and redraws the open window
    EXPECT_EQ(TextOf(dailyWindow->_timerLabel), "01:00:00") << "a full period from the refresh";
    EXPECT_EQ(dailyWindow->Items().size(), 3u);
    // Drawing without returning the old items first would leave 6 active.
    EXPECT_EQ(dailyWindow->Pool().NumActive(), 3u) << "a redraw returns the old items first";
    EXPECT_EQ(ItemOf(1)->Data().Progress, 0) << "the new set starts from nothing";

    dailyWindow->Close();
    EXPECT_FALSE(dailyWindow->IsShown());
    const std::string shown = TextOf(dailyWindow->_timerLabel);
    MoveClock(60);
    // The clock has moved and a frame has run, so a countdown still active would have changed the
    // label.
    world.Step(1);
    EXPECT_EQ(TextOf(dailyWindow->_timerLabel), shown) << "a closed window stops its countdown";
}

TEST_F(QuestWindowsTest, ItemsArePooledAndParkedInactiveWhenTheWindowCloses) {
    EXPECT_EQ(dailyWindow->Pool().NumTotal(), kDailyItemPoolSize);
    EXPECT_EQ(achievementsWindow->Pool().NumTotal(), kAchievementItemPoolSize);
    for (int i = 0; i < 3; ++i) {
        service->ShowWindow();
        dailyWindow->Close();
    }
    EXPECT_EQ(dailyWindow->Pool().NumTotal(), kDailyItemPoolSize) << "reopening makes no new items";
    EXPECT_EQ(dailyWindow->Pool().NumActive(), 0u);
    engine::GameObject* group = nullptr;
    for (engine::GameObject* root : scene->GetRootGameObjects()) {
        // Keeps the match already found when a later root has another name.
        group = root->Name() == "ObjectPool" ? root : group;
    }
    ASSERT_NE(group, nullptr);
    // Both windows park their items under the same group, and the sum is reached only when no item
    // is left in a window.
    EXPECT_EQ(group->ChildCount(), kDailyItemPoolSize + kAchievementItemPoolSize);
    for (std::size_t i = 0; i < group->ChildCount(); ++i) {
        EXPECT_FALSE(group->Child(i).ActiveSelf());
    }
}

// A pooled item drawn again with another currency must change its icon too.
TEST_F(QuestWindowsTest, RewardIconsShowTheirCurrencyAlsoOnReusedItems) {
    auto iconColour = [](const engine::WeakRef<engine::GameObject>& icon) {
        return icon.Get()->GetComponent<engine::ui::Image>()->GetColor();
    };
    service->ShowWindow();
    const engine::Color coins = iconColour(ItemOf(2)->_enableCoinIcon);
    dailyWindow->Close();

    // The config is changed while the window is closed, and the next ShowWindow must pick up the
    // new currency. Items[1] is task 2.
    daily.Categories[0].Items[1].TaskData.RewardData[0].Type = "keys";
    daily.ExtraReward[0].Type = "keys";
    achievements.TasksData[1].RewardData[0].Type = "keys";
    service->ShowWindow();
    const engine::Color keys = iconColour(ItemOf(2)->_enableCoinIcon);
    EXPECT_NE(keys, coins);
    // Task 1 still pays coins, so its icon must keep or regain that colour whichever pooled item
    // it received.
    EXPECT_EQ(iconColour(ItemOf(1)->_enableCoinIcon), coins);
    EXPECT_EQ(iconColour(dailyWindow->_extraRewardContainer.Get()->_enableCoins), keys);
    dailyWindow->Close();
    achievementsWindow->ShowWithData(achievements.TasksData);
    const std::vector<AchievementItem*> items = achievementsWindow->Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(iconColour(items[0]->_coinIcon), coins);
    EXPECT_EQ(iconColour(items[1]->_coinIcon), keys);
}

TEST_F(QuestWindowsTest, TheAchievementsWindowScrollsToTheFirstClaimableOrTheTop) {
    AchievementsService achievementService(achievements, *achievementsWindow);
    achievementService.ShowWindow();
    // With no progress nothing can be claimed, so no index is chosen and the content stays at the
    // top.
    EXPECT_EQ(achievementsWindow->ScrolledTo(), -1);
    auto* content = achievementsWindow->_achievementsRect.Get()->Content();
    EXPECT_EQ(content->AnchoredPosition().y, 0.0f);
    std::vector<AchievementItem*> items = achievementsWindow->Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(TextOf(items[0]->_description), "Drill 50 m");
    // The first of the two stages, 50 and 500, sets the target that is shown.
    EXPECT_EQ(items[0]->_maskableProgress.Get()->ScoreLabel.Get()->GetText(), "0/50");
    achievementsWindow->Close();

    events->LogEventWithParameter(kWin, 0);  // nothing: no parameter list
    events->LogEventWithValue(kWin, 3);      // the first kWin achievement (51) only
    achievementService.ShowWindow();
    // Index 1 is achievement 51, whose target of 1 is met; achievement 50 before it counts kDrill
    // and has no progress.
    EXPECT_EQ(achievementsWindow->ScrolledTo(), 1);
    items = achievementsWindow->Items();
    // Items lie at negative y below the top of the content, so moving the content up by the same
    // distance brings the item to the top: an item at -200 needs a position of 200.
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, items[1]->transform().LocalPosition().y * -1.0f)
        << "the second item at the top of the view";
    EXPECT_GT(content->AnchoredPosition().y, 0.0f);
    // Items outside the view are switched off on a frame, not by ShowWindow itself.
    world.Step(1);
    EXPECT_FALSE(items[0]->gameObject().ActiveSelf()) << "scrolled above the view: not drawn over the title";
    EXPECT_TRUE(items[1]->gameObject().ActiveSelf());
    items = achievementsWindow->Items();
    ASSERT_TRUE(Shown(items[1]->_claimButton));
    const double before = Coins();
    Press(items[1]->_claimButton);
    EXPECT_EQ(Coins(), before + 5);
    EXPECT_EQ(TextOf(items[1]->_description), "Completed");
    // The logged value was 3, but the label stops at the target of 1.
    EXPECT_EQ(items[1]->_disabledProgress.Get()->ScoreLabel.Get()->GetText(), "1/1");
    // This achievement has a single stage, so one claim completes it.
    EXPECT_TRUE(Shown(items[1]->_completeAchievementRoot));
    EXPECT_FALSE(Shown(items[1]->_claimButton));
    items[1]->Claim();
    EXPECT_EQ(Coins(), before + 5) << "a complete achievement pays nothing more";
}

TEST_F(QuestWindowsTest, NotificationsPlayOncePerIdAndTypeInRequestOrder) {
    const TaskData a = Task(7, kDrill, {10, 20}, {1, 1});
    const TaskData b = Task(8, kDrill, {30}, {1});
    // Four requests give three plays: the second repeats an id and type already announced. The
    // first starts at once, the others wait their turn.
    notifications.ShowNotification(NotificationType::Achievement, a, 0);
    notifications.ShowNotification(NotificationType::Achievement, a, 1);  // same id: already announced
    notifications.ShowNotification(NotificationType::DailyQuest, a, 0);   // same id, other type: its own
    notifications.ShowNotification(NotificationType::DailyQuest, b,
                                   5);  // stage past the end: the last target
    std::vector<std::string> played;
    auto now = [&] { return TextOf(view->_header) + " " + TextOf(view->_description); };
    // Taken before any step, because the first notification is already on the view when
    // ShowNotification returns.
    played.push_back(now());
    // At most 600 frames of 0.05 s, or 30 seconds, so a stuck queue fails the checks below instead
    // of looping for ever.
    for (int frame = 0; frame < 600 && notifications.IsPlaying(); ++frame) {
        world.Step(1, 0.05);
        // Records a text when it differs from the last one, so a notification that stays up for
        // many frames is listed once.
        if (view->IsPlaying() && now() != played.back()) {
            played.push_back(now());
        }
    }
    EXPECT_FALSE(notifications.IsPlaying());
    EXPECT_EQ(played,
              (std::vector<std::string>{"ACHIEVEMENT UNLOCKED Drill 10 m", "MISSION UNLOCKED Drill 10 m",
                                        "MISSION UNLOCKED Drill 30 m"}));
    // The root must be hidden once the queue has run dry.
    EXPECT_FALSE(Shown(view->Root));
    for (engine::ui::Graphic* graphic :
         view->Root.Get()->GetComponentsInChildren<engine::ui::Graphic>(true)) {
        EXPECT_FALSE(graphic->RaycastTarget())
            << graphic->gameObject().Name() << " would take the player's touch";
    }
}

TEST_F(QuestWindowsTest, TheQueueNeverStallsOnAMissingClipOrAViewThatWentAway) {
    // An animator whose controller has no "Appear": the default time, then the next one.
    auto controller = std::make_shared<engine::AnimatorController>("NotificationAnimator");
    controller->AddState("Idle");
    // Replaces the view's animator with one that knows only "Idle", so looking up "Appear" fails
    // and the view falls back to its default time.
    view->_animator = &view->gameObject().AddComponent<engine::Animator>(controller);
    notifications.ShowNotification(NotificationType::DailyQuest, Task(1, kDrill, {1}, {1}), 0);
    notifications.ShowNotification(NotificationType::DailyQuest, Task(2, kDrill, {2}, {1}), 0);
    // Twice the default time in frames of 0.05 s, plus 4 spare frames for the change from one
    // notification to the next.
    world.Step(static_cast<int>(2 * QuestNotificationView::kDefaultSeconds / 0.05f) + 4, 0.05);
    EXPECT_FALSE(notifications.IsPlaying());
    EXPECT_EQ(notifications.Queued(), 0u);
    EXPECT_TRUE(world.Log().Contains("Not found clip : Appear in animator : QuestNotification"));

    // The view's scene goes mid-play: the next request is not left waiting behind it.
    notifications.ShowNotification(NotificationType::DailyQuest, Task(3, kDrill, {3}, {1}), 0);
    ASSERT_TRUE(notifications.IsPlaying());
    // Destroys the view in the middle of a play. The scene builder stores a new view in the
    // fixture, but the notifications do not know it yet.
    world.LoadScene("Quests");
    world.Step(1);
    notifications.ShowNotification(NotificationType::DailyQuest, Task(4, kDrill, {4}, {1}), 0);
    EXPECT_EQ(notifications.Queued(), 1u) << "kept for a view";
    QuestNotificationView* fresh = view;  // the scene builder made a new one
    // Handing over the new view starts the waiting request at once, without a frame.
    notifications.SetView(fresh);
    EXPECT_TRUE(fresh->IsPlaying());
    // Task 4 plays and not task 3: the notification cut off by the load is not repeated.
    EXPECT_EQ(TextOf(fresh->_description), "Drill 4 m");
}

}  // namespace
