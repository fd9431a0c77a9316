// The end windows over the real progress record, tracked profile and save folder: the victory reward is
// paid once whatever is pressed and whatever the ad does, the configuration's record never grows, and
// the restart window runs one sequence at a time.

#include "../analytics/analytics_fixture.h"

#include <fw/screens/end_windows.h>

#include <engine/core/scene.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

namespace {

using namespace fw::screens;

// An ad whose end the test decides.
class ScriptedAds final : public IRewardedAds {
  public:
    bool IsRewardedAvailable(std::string_view) const override { return available; }
    // Leaves the ad open: the returned task has no result until Finish() is called. Each show gets
    // a completion source of its own, so shows.size() and pending.size() grow together.
    engine::Task<bool> ShowRewardedAsync(std::string_view placement) override {
        shows.emplace_back(placement);
        pending.emplace_back();
        return pending.back().GetTask();
    }
    // Ends the latest show, so one must have been started before. The tests check payments and
    // navigation straight after this call, with no frame turned in between.
    void Finish(bool rewarded) { pending.back().SetResult(rewarded); }

    bool available = true;
    std::vector<std::string> shows;
    std::vector<engine::TaskCompletionSource<bool>> pending;
};

// Records the order of the window steps. Each step completes at once, so a controller's sequence
// is never held up by navigation, only by the ad.
class Navigation final : public IEndWindowsNavigation {
  public:
    engine::Task<void> HideCurrentWindow() override { return Log("hide"); }
    engine::Task<void> ShowMainScreen() override { return Log("main"); }
    engine::Task<void> ShowGameScreen() override { return Log("game"); }
    engine::Task<void> ShowNoAdsWindow() override { return Log("no-ads"); }
    std::vector<std::string> steps;

  private:
    engine::Task<void> Log(std::string step) {
        steps.push_back(std::move(step));
        return engine::CompletedTask();
    }
};

// Stands in for the level flow. Loading the next level raises the level in the real progress
// record, which lets the tests check the advance there, while restarts and restores are just
// counted.
class LevelFlow final : public fw::levels::IGameLoadable,
                        public fw::levels::IGameRestartable,
                        public fw::levels::IGameRestorable {
  public:
    explicit LevelFlow(fw::levels::ILevelProgressSaveable& progress) : progress_(&progress) {}
    engine::Task<void> LoadNextLevel() override {
        progress_->IncreaseLevel();
        return engine::CompletedTask();
    }
    engine::Task<void> RestartLevel() override {
        ++restarts;
        return engine::CompletedTask();
    }
    engine::Task<void> RestoreLevel() override {
        ++restores;
        return engine::CompletedTask();
    }
    int restarts = 0;
    int restores = 0;

  private:
    fw::levels::ILevelProgressSaveable* progress_;
};

// Joins the real progress record, profile and save container with scripted ads, navigation and
// level flow. A test calls WinLevel or FailLevel to open a window, presses its buttons, and ends
// the ad when it chooses.
class EndWindowsTest : public analytics_test::AnalyticsFixture {
  protected:
    EndWindowsTest() {
        Start();
        world.RegisterScene("Game", [this](engine::Scene& scene) {
            engine::GameObject& canvas = engine::ui::CreateUiObject(scene, "Canvas");
            victoryView = &BuildVictoryWindow(canvas.transform());
            restartView = &BuildRestartWindow(canvas.transform());
        });
        world.LoadScene("Game");
    }
    ~EndWindowsTest() override {
        // Controllers go before the models and the flow they were built over, and the container
        // goes last of these, since it supplied the progress record and the profile.
        victory.reset();
        restart.reset();
        victoryModel.reset();
        flow.reset();
        container.reset();
    }
    fw::levels::ILevelProgressSaveable& Progress() { return Get<fw::levels::ILevelProgressSaveable>(); }
    fw::analytics::TrackedUserProfileModel& Profile() {
        return Get<fw::analytics::TrackedUserProfileModel>();
    }
    double Coins() { return Profile().GetCurrencyCount("coins"); }

    // A won level with its reward recorded as the level flow records it: a copy of the configuration's.
    void WinLevel(int count, int multiplier) {
        config.ItemId = "coins";
        config.Count = count;
        config.Multiplier = multiplier;
        // The record gets its own copy, so a test can check that paying changed neither that copy
        // nor config.
        Progress().SetLevelRewardData(std::make_shared<fw::levels::LevelRewardData>(config));
        Progress().SetLevelCompleted(true);
        // The flow is made first because the model takes a reference to it, and the controller in
        // turn takes one to the model.
        flow.emplace(Progress());
        victoryModel.emplace(Profile(), Progress(), *flow, Get<fw::data::DataContainer>());
        // Connected before the window is shown, so no payment can slip past the list.
        victoryModel->Paid().ConnectExplicit([this](const RewardPayment& p) { payments.push_back(p); });
        victory.emplace(*victoryModel, ads, navigation, *victoryView);
        victory->ShowWindow();
    }
    // Opens the restart window for a lost level. Making the flow anew sets restarts and restores
    // back to 0, while ads and navigation keep what they recorded, so a test that calls this twice
    // clears the steps itself.
    void FailLevel(bool reviveAvailable) {
        Progress().SaveReviveData(reviveAvailable, true);
        flow.emplace(Progress());
        restartModel.emplace(Progress());
        restart.emplace(*restartModel, ads, navigation, *flow, *flow, *restartView);
        restart->ShowWindow();
    }
    // Reads the button's own active flag, not that of its parents.
    static bool Shown(engine::WeakRef<engine::ui::Button>& b) { return b.Get()->gameObject().ActiveSelf(); }

    platform::headless::TestWorld world;
    VictoryWindowView* victoryView = nullptr;
    RestartWindowView* restartView = nullptr;
    ScriptedAds ads;
    Navigation navigation;
    fw::levels::LevelRewardData config;
    std::optional<LevelFlow> flow;
    std::optional<VictoryWindowModel> victoryModel;
    std::optional<VictoryWindowController> victory;
    std::optional<RestartWindowModel> restartModel;
    std::optional<RestartWindowController> restart;
    std::vector<RewardPayment> payments;
};

TEST_F(EndWindowsTest, VictoryShowsTheRewardAndTheOfferTheAdsAllow) {
    WinLevel(50, 3);
    EXPECT_EQ(victoryView->rewardLabel.Get()->GetText(), "50");
    EXPECT_EQ(victoryView->multiplierLabel.Get()->GetText(), "x3");
    EXPECT_TRUE(Shown(victoryView->claimButton));
    EXPECT_FALSE(Shown(victoryView->doneButton));
    EXPECT_TRUE(victoryView->rewardLabel.Get()->Enabled());

    // Availability is read when the window is shown, so the change takes effect only with the
    // ShowWindow() below. The offer then gives way to the done button and the reward label is
    // switched off.
    ads.available = false;
    victory->ShowWindow();
    EXPECT_FALSE(Shown(victoryView->claimButton));
    EXPECT_TRUE(Shown(victoryView->doneButton));
    EXPECT_FALSE(victoryView->rewardLabel.Get()->Enabled());
}

// The payment waits for the ad's end and is the product, 50 x 3 = 150. Everything pressed while
// the ad is up must be ignored, and the stored reward must stay 50, since a stored product could
// be multiplied again.
TEST_F(EndWindowsTest, ARewardedClaimPaysTheProductOnceAndLeavesTheRecordAlone) {
    WinLevel(50, 3);
    const int level = Progress().Level();
    victoryView->claimButton.Get()->Press();
    // While the ad shows (focus lost, maybe killed): nothing paid, the reward still pending in the save.
    EXPECT_EQ(Coins(), 0);
    EXPECT_TRUE(Progress().LastLevelCompleted());
    victoryView->claimButton.Get()->Press();  // a second tap on the locked window
    victoryView->doneButton.Get()->Press();   // and a press that reaches the controller anyway
    EXPECT_EQ(ads.shows.size(), 1u);
    ads.Finish(true);

    EXPECT_EQ(Coins(), 150);
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].source, "ad_watch_multiply");
    EXPECT_EQ(Progress().RewardData()->Count, 50);  // the product is paid, not stored
    EXPECT_EQ(config.Count, 50);
    EXPECT_FALSE(Progress().LastLevelCompleted());
    EXPECT_EQ(Progress().Level(), level + 1);
    // The payment and the level's advance are done with one pass through navigation; a second
    // sequence would add steps here.
    EXPECT_EQ(navigation.steps, (std::vector<std::string>{"hide", "main"}));

    // The next start finds nothing to pay again.
    Restart();
    // Read through Get again, because the records of the previous run may not be used after
    // Restart().
    EXPECT_EQ(Get<fw::analytics::TrackedUserProfileModel>().GetCurrencyCount("coins"), 150);
    EXPECT_EQ(Get<fw::levels::ILevelProgressSaveable>().Level(), level + 1);
}

TEST_F(EndWindowsTest, PlainContinuePaysTheRewardOnce) {
    WinLevel(50, 3);
    victoryView->continueButton.Get()->Press();
    // This press comes after the first one has already paid, and must find nothing left to pay.
    victoryView->continueButton.Get()->Press();
    EXPECT_EQ(Coins(), 50);
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].source, "level_passed");
    EXPECT_EQ(Get<fw::analytics::TrackedUserProfileModel>().GetCurrencyCount("coins"), 50);
    // Paying with nothing pending (the reward already paid) pays nothing and leaves the level.
    const int level = Progress().Level();
    // Calls the model directly, past the controller and its lock, so this checks that the model
    // itself refuses to pay without a pending reward.
    engine::Task<void> again = victoryModel->PayAndAdvance(1, "level_passed");
    EXPECT_EQ(Coins(), 50);
    EXPECT_EQ(Progress().Level(), level);
}

TEST_F(EndWindowsTest, AKillDuringTheAdPaysTheBaseRewardOnceAtTheNextStart) {
    WinLevel(50, 3);
    // Puts the won level with its unpaid reward into the save before the ad starts. That is what
    // the next start finds.
    Get<fw::data::DataContainer>().Save();
    victoryView->claimButton.Get()->Press();
    victory.reset();  // the process goes with the ad still up
    Restart();
    // The next start pays 50 and not 150, as the ad never reported a reward, and it clears the
    // completed mark so that a further start pays nothing.
    EXPECT_EQ(Get<fw::analytics::TrackedUserProfileModel>().GetCurrencyCount("coins"), 50);
    EXPECT_FALSE(Get<fw::levels::ILevelProgressSaveable>().LastLevelCompleted());
}

// An ad that ends without a reward falls back to the plain payment: 50 x 1, with the same source
// as the continue button, and the level still advances by one.
TEST_F(EndWindowsTest, AClaimWhoseAdEarnsNothingPaysThePlainRewardOnce) {
    WinLevel(50, 3);
    const int level = Progress().Level();
    victoryView->claimButton.Get()->Press();
    ads.Finish(false);
    EXPECT_EQ(Coins(), 50);
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].source, "level_passed");
    EXPECT_EQ(Progress().Level(), level + 1);
    Restart();
    EXPECT_EQ(Get<fw::analytics::TrackedUserProfileModel>().GetCurrencyCount("coins"), 50);
}

TEST_F(EndWindowsTest, RestartShowsContinueOnlyWhenAReviveCanBeEarned) {
    struct Case {
        bool revive;
        bool available;
        bool continueShown;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        // Set before FailLevel, which shows the window and thereby reads it. Continue needs both a
        // revive and an ad; in the other cases restart takes its place.
        ads.available = c.available;
        FailLevel(c.revive);
        EXPECT_EQ(Shown(restartView->continueButton), c.continueShown) << c.revive << c.available;
        EXPECT_EQ(Shown(restartView->restartButton), !c.continueShown) << c.revive << c.available;
    }
}

TEST_F(EndWindowsTest, ContinueRestoresAfterTheAdAndIgnoresPressesMeanwhile) {
    FailLevel(true);
    restartView->continueButton.Get()->Press();
    // With no ad up, a tap on the window restarts the level, as the next test shows. Here it must
    // do nothing, or a restart would run alongside the restore.
    engine::ui::PointerEventData tap;
    restartView->OnPointerClick(tap);  // a tap on the window while the ad is up
    restartView->continueButton.Get()->Press();
    EXPECT_EQ(ads.shows, (std::vector<std::string>{"restart_screen"}));
    EXPECT_EQ(flow->restarts, 0);
    EXPECT_TRUE(navigation.steps.empty());
    ads.Finish(true);
    EXPECT_EQ(flow->restores, 1);
    EXPECT_EQ(flow->restarts, 0);
    EXPECT_EQ(navigation.steps, (std::vector<std::string>{"hide", "game"}));
}

// Two ways a continue can fail. An ad that earns nothing leads to a restart, while a missing ad
// shows the notice and starts neither a restart nor a restore.
TEST_F(EndWindowsTest, ContinueWithoutRewardRestartsAndWithoutAdsShowsTheNotice) {
    FailLevel(true);
    restartView->continueButton.Get()->Press();
    ads.Finish(false);
    EXPECT_EQ(flow->restarts, 1);
    EXPECT_EQ(flow->restores, 0);

    FailLevel(true);
    navigation.steps.clear();
    ads.available = false;  // gone between the window's show and the press
    restartView->continueButton.Get()->Press();
    EXPECT_EQ(navigation.steps, (std::vector<std::string>{"no-ads"}));
    // The flow was made anew by the second FailLevel, so the first half's restart is not counted
    // here.
    EXPECT_EQ(flow->restarts + flow->restores, 0);
    // The window stays and takes the next press.
    engine::ui::PointerEventData tap;
    restartView->OnPointerClick(tap);
    EXPECT_EQ(flow->restarts, 1);
    EXPECT_EQ(navigation.steps, (std::vector<std::string>{"no-ads", "hide", "game"}));
}

}  // namespace
