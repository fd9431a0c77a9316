// The rate-us prompt over a real save folder and the review stand-in: the popup opens at its threshold and
// only for a player who has not rated, three stars only close it and four mark the player rated and open
// the store; the review's schedule by the remote first level and interval (an interval of 0 never
// divides), read from the level system's progress; and the review's failure modes end in false, never in
// a pending attempt.

#include "../profile/save_folder.h"

#include <fw/rateus/rate_us.h>
#include <fw/rateus/rate_us_module.h>

#include <fw/levels/level_progress.h>
#include <fw/profile/user_records.h>

#include <engine/core/scene.h>
#include <engine/di/scene_context.h>
#include <engine/json/config_assets.h>
#include <engine/json/value.h>
#include <engine/ui/canvas.h>
#include <engine/ui/event_system.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>
#include <test_support/fn_installer.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace fw::rateus;

// Follows a rating request from the conditions that allow it to the saved record of the answer.
// RateUsService lets RateUsModel compare the current value with the threshold and check that the
// player is unrated, then passes the request to an IRateUs, whose rated signal marks the model.
// PopupTest goes through clicks on a real popup, ReviewTest through the native review service with
// failures chosen per test, and the last tests join the schedule, the prompt and the installers.
// Saved records have to be registered before the objects that use them ask for them.
class SetProgress final : public IRateConditionalProvider {
  public:
    int GetConditionalValue() const override { return value; }
    int value = 0;
};

// The popup exists only once the scene has loaded, so the objects that need it are held in
// optionals and built afterwards, each after the ones it takes.
class PopupTest : public ::testing::Test {
  protected:
    PopupTest() {
        config.Value = 10;
        // The host lies under the reserved invalid domain, so it can never lead to a real page.
        // The test only compares the string.
        config.RateUrl = "https://play.example.invalid/store/apps/details?id=drill.run";
        data->RegisterSaveable<RateUsData>();
        // This function runs during LoadScene and sets view, which stays null until then.
        world.RegisterScene("Game", [this](engine::Scene& scene) {
            engine::GameObject& root = engine::ui::CreateUiObject(scene, "Canvas");
            root.AddComponent<engine::ui::Canvas>().SetReferenceResolution({1080, 1920}, 0.5f);
            view = &BuildRateUsPopup(scene, &root.transform());
        });
        world.LoadScene("Game");
        model.emplace(*data, config, progress);
        popupModel.emplace(config);
        controller.emplace(*popupModel, *view, world.App());
        controller->Initialize();
        rateUs.emplace(*controller);
        service.emplace(*model, *rateUs);
        world.Step(1);
    }
    // The destructor body runs before any member is destroyed, so the controller is disposed while
    // the view and the world it works with still exist.
    ~PopupTest() override { controller->Dispose(); }

    // Clicks the centre of the laid-out rectangle: with x 100 and width 80 the pointer goes to x
    // 140. The click takes the same path as a player's, not a direct call to the handler.
    void Click(const engine::Component& c) {
        const engine::Rect r = engine::ui::AsRect(c.transform())->ScreenRect();
        world.Click({r.x + r.width / 2, r.y + r.height / 2});
    }
    bool Shown() const { return view->gameObject().ActiveSelf(); }
    // Opens the popup, picks a star and confirms. Stars count from 1 and the buttons from 0, so 3
    // presses index 2, and 0 presses none. A failed ASSERT here leaves only this helper, and the
    // calling test runs on.
    void Rate(int stars) {
        ASSERT_TRUE(service->ShowRateWindow());
        world.Step(1);
        if (stars > 0) {
            Click(*view->starsButton[static_cast<std::size_t>(stars - 1)].Get());
        }
        // With 0 stars this also checks that opening the popup clears the choice made the time
        // before.
        EXPECT_EQ(view->CurrentRate(), stars);
        Click(*view->rateButton.Get());
        EXPECT_FALSE(Shown()) << "every rate closes the popup";
    }

    // Declared first and so destroyed last, since the event system and the controller below are
    // built from it.
    platform::headless::TestWorld world;
    engine::ui::EventSystem events{world.Player()};
    player_data_test::SaveFolder folder;
    std::unique_ptr<fw::data::DataContainer> data = std::make_unique<fw::data::DataContainer>(folder.Root());
    RateUsConfig config;
    SetProgress progress;
    RateUsPopupView* view = nullptr;
    std::optional<RateUsModel> model;
    std::optional<RateUsPopupModel> popupModel;
    std::optional<RateUsPopupController> controller;
    std::optional<AndroidRateUs> rateUs;
    std::optional<RateUsService> service;
};

// The threshold of 10 is inclusive: 9 is refused and 10 opens the popup.
TEST_F(PopupTest, OpensAtTheThresholdNotBelow) {
    progress.value = 9;
    EXPECT_FALSE(service->ShowRateWindow());
    EXPECT_FALSE(Shown());
    progress.value = 10;
    EXPECT_TRUE(service->ShowRateWindow());
    EXPECT_TRUE(Shown());
}

TEST_F(PopupTest, ThreeStarsNoStarOrLaterOnlyCloseFourStarsMarkRatedAndOpenTheStoreOnce) {
    progress.value = 10;
    Rate(3);
    // Runs right after a rating of 3, so a choice left over from the last showing would fail the
    // check of CurrentRate.
    Rate(0);
    ASSERT_TRUE(service->ShowRateWindow());
    world.Step(1);
    Click(*view->laterButton.Get());
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(model->WasRated());
    EXPECT_TRUE(world.Backend().OpenedUrls().empty());

    Rate(4);
    EXPECT_TRUE(model->WasRated());
    // The whole list is compared, so a second opening of the store would fail here as well as a
    // missing one.
    EXPECT_EQ(world.Backend().OpenedUrls(), std::vector<std::string>{config.RateUrl});
    EXPECT_FALSE(service->ShowRateWindow()) << "never again once rated";
    EXPECT_FALSE(Shown());

    data->Save();
    EXPECT_NE(folder.Read("RateUsData").find("\"wasRated\": true"), std::string::npos)
        << folder.Read("RateUsData");
    // A second container on the same folder has only the files to read from, so a true value here
    // proves that the mark reached the disk.
    fw::data::DataContainer reread(folder.Root());
    reread.RegisterSaveable<RateUsData>();
    EXPECT_TRUE(reread.GetData<RateUsData>().WasRated());
}

TEST_F(PopupTest, StarsFillUpToTheOneChosen) {
    // ChangeStar takes an index from 0 while CurrentRate counts from 1, so index 4 below gives a
    // rate of 5.
    view->ChangeStar(1);
    for (std::size_t i = 0; i < view->starsImage.size(); ++i) {
        // Comparing the two truth values checks both directions: stars 0 and 1 must be full, and
        // the ones after them must not be.
        EXPECT_EQ(view->starsImage[i].Get()->GetColor() == view->fullStarColor, i <= 1) << "star " << i;
    }
    view->ChangeStar(4);
    EXPECT_EQ(view->CurrentRate(), 5);
    EXPECT_TRUE(view->starsImage[4].Get()->GetColor() == view->fullStarColor);
}

// ---- the review schedule

TEST(RateUsSchedule, FirstLevelThenEveryIntervalAndAZeroIntervalOnlyTheFirst) {
    struct Case {
        int first, interval;
        std::vector<int> allowed, refused;
    };
    // With first 3 and interval 5, level 13 is 3 + 2 * 5 and 103 is 3 + 20 * 5, while 4 lies
    // between two shows. Levels below the first are refused even when the distance divides: with
    // -2, level 1 is 3 - 2 and still refused. A zero or negative interval leaves just the first
    // level.
    const std::vector<Case> cases = {
        {3, 5, {3, 8, 13, 103}, {0, 1, 2, 4, 7, 9, 12}},
        {3, 0, {3}, {0, 2, 4, 8, 13}},
        {3, -2, {3}, {1, 5, 7}},
        {0, 1, {0, 1, 2, 50}, {}},
    };
    for (const Case& c : cases) {
        for (int level : c.allowed) {
            EXPECT_TRUE(RateUsAllowedAt(level, c.first, c.interval))
                << c.first << "/" << c.interval << " @" << level;
        }
        for (int level : c.refused) {
            EXPECT_FALSE(RateUsAllowedAt(level, c.first, c.interval))
                << c.first << "/" << c.interval << " @" << level;
        }
    }
}

class ReviewTest : public ::testing::Test {
  protected:
    ReviewTest() {
        data.RegisterSaveable<fw::levels::LevelProgressData>();
        assets.Get<fw::remote::RateUsRemoteConfig>(fw::remote::kRateUsRemoteAsset);
    }
    // Returns the record held inside assets, not a copy. A service built on it therefore sees
    // values that ApplyRemote brings in later.
    fw::remote::RateUsRemoteConfig& Remote() {
        return const_cast<fw::remote::RateUsRemoteConfig&>(
            assets.Get<fw::remote::RateUsRemoteConfig>(fw::remote::kRateUsRemoteAsset));
    }
    // Writes the saved record that counter reads, so services already built see the new level at
    // once.
    void ReachLevel(int level) { data.GetData<fw::levels::LevelProgressData>().currentAbsoluteLevel = level; }
    // The settings are stored before the service is built with them. A call without an argument
    // puts the defaults back, so a failure chosen earlier does not carry over. The service comes
    // back initialised.
    std::unique_ptr<native::AndroidNativeRateUsService> Service(sdk::review::ReviewSettings review = {}) {
        standIn.review = review;
        auto service = std::make_unique<native::AndroidNativeRateUsService>(
            Remote(), counter, world.Player().Scheduler(), standIn);
        service->Initialize();
        return service;
    }
    // Steps until the task ends (at most a minute of game time); its answer.
    bool Answer(engine::Task<bool>& task) {
        // 240 steps of 0.25 seconds make 60 seconds. An attempt the platform never answers has to
        // be ended by the service itself within that time.
        for (int i = 0; i < 240 && !task.IsDone(); ++i) {
            world.Step(1, 0.25);
        }
        EXPECT_TRUE(task.IsCompletedSuccessfully()) << "the attempt ended";
        // The result is read only after successful completion. A pending or failed task also
        // returns false, but the expectation above has then already failed, so a hang cannot pass
        // for a refusal.
        return task.IsCompletedSuccessfully() && task.Result();
    }

    platform::headless::TestWorld world;
    player_data_test::SaveFolder folder;
    fw::data::DataContainer data{folder.Root()};
    fw::levels::GameLevelCounterProvider counter{data};
    engine::json::ConfigAssets assets{DRILL_ASSETS_DIR};
    ReviewStandInSettings standIn;
};

TEST_F(ReviewTest, TheScheduleFollowsTheLevelSystemAndTheRemoteValues) {
    auto service = Service();
    // The levels used below are picked for these shipped values, so a changed asset stops the test
    // here and not at a puzzling later check.
    ASSERT_EQ(Remote().rateUsFirstShow, 3);
    ASSERT_EQ(Remote().rateUsFrequency, 5);
    ReachLevel(2);
    engine::Task<bool> early = service->TryShowNativeDialog();
    EXPECT_TRUE(early.IsDone()) << "refused at once";
    EXPECT_FALSE(early.Result());
    // The refusal happens before the platform is asked, so the early level leaves no request
    // behind.
    EXPECT_EQ(service->ReviewManager()->Requests(), 0);

    ReachLevel(3);
    engine::Task<bool> due = service->TryShowNativeDialog();
    EXPECT_TRUE(Answer(due));
    EXPECT_EQ(service->ReviewManager()->SheetsShown(), 1);

    // Level 4 is neither the first show at 3 nor the next at 8, so the sheet that follows can only
    // come from the forced request.
    ReachLevel(4);
    EXPECT_FALSE(service->RateUsAllowed());
    engine::Task<bool> forced = service->ForceRequestShow();
    EXPECT_TRUE(Answer(forced)) << "the schedule does not hold a forced request";
    EXPECT_EQ(service->ReviewManager()->SheetsShown(), 2);

    // New remote values reach the schedule through the record the remote configuration overlays.
    const auto values = engine::json::Parse(R"({"rateus_firstshow": 2, "rateus_frequency": 2})");
    ASSERT_TRUE(values.ok);
    EXPECT_TRUE(assets.ApplyRemote(fw::remote::kRateUsRemoteAsset, values.value).empty());
    EXPECT_TRUE(service->RateUsAllowed()) << "level 4 = 2 + 2";
    const auto never = engine::json::Parse(R"({"rateus_frequency": 0})");
    EXPECT_TRUE(assets.ApplyRemote(fw::remote::kRateUsRemoteAsset, never.value).empty());
    EXPECT_FALSE(service->RateUsAllowed()) << "an interval of 0: the first show only";
}

TEST_F(ReviewTest, FailuresAndHangsOfThePlatformEndTheAttemptWithFalse) {
    struct Case {
        const char* what;
        sdk::review::ReviewSettings review;
    };
    // Each case changes one setting and keeps the defaults for the rest, so its result belongs to
    // that failure alone.
    std::vector<Case> cases(4);
    cases[0] = {"request error", {}};
    cases[0].review.requestErrorCode = -1;
    cases[1] = {"launch error", {}};
    cases[1].review.launchErrorCode = -3;
    cases[2] = {"request never finishes", {}};
    cases[2].review.requestNeverFinishes = true;
    cases[3] = {"launch never finishes", {}};
    cases[3].review.launchNeverFinishes = true;
    for (const Case& c : cases) {
        // A new service for each case, so its count of sheets starts at 0.
        auto service = Service(c.review);
        // Forced, so that the level has no part in the result and false can only come from the
        // platform's failure.
        engine::Task<bool> attempt = service->ForceRequestShow();
        EXPECT_FALSE(Answer(attempt)) << c.what;
        EXPECT_EQ(service->ReviewManager()->SheetsShown(), 0) << c.what;
    }
    EXPECT_TRUE(world.Log().Lines().empty()) << "review failures are not logged";
}

TEST_F(ReviewTest, TheBaseServiceShowsNothingAndSaysSo) {
    native::RateUsService base(Remote(), counter);
    // Level 3 is a scheduled level, as the last check confirms, so both false answers come from
    // the service having no dialog to show. The results are read without a step, which requires
    // both tasks to be finished on return.
    ReachLevel(3);
    engine::Task<bool> tried = base.TryShowNativeDialog();
    engine::Task<bool> forced = base.ForceRequestShow();
    EXPECT_FALSE(tried.Result());
    EXPECT_FALSE(forced.Result());
    EXPECT_TRUE(base.RateUsAllowed());
}

TEST_F(ReviewTest, TheSheetWayCountsThePlayerRatedOnlyOnceItRan) {
    data.RegisterSaveable<RateUsData>();
    RateUsConfig config;
    // A threshold of 0 is met by the progress of 0, so being already rated is the one condition
    // left that can refuse.
    config.Value = 0;
    SetProgress progress;
    RateUsModel model(data, config, progress);

    auto failing = Service([] {
        sdk::review::ReviewSettings s;
        s.requestErrorCode = -1;
        return s;
    }());
    IosRateUs refused(*failing);
    RateUsService viaRefused(model, refused);
    // True says that the request was passed on, not that it succeeded. The failure shows only in
    // the steps that follow.
    EXPECT_TRUE(viaRefused.ShowRateWindow());
    world.Step(20);
    EXPECT_FALSE(model.WasRated()) << "asking is not rating";

    auto working = Service();
    IosRateUs sheet(*working);
    RateUsService viaSheet(model, sheet);
    // Both services share one model, so this call also depends on the failed attempt having left
    // the player unrated.
    EXPECT_TRUE(viaSheet.ShowRateWindow());
    // Checked before any step: the mark has to wait for the review to finish and must not be set
    // by the request.
    EXPECT_FALSE(model.WasRated()) << "not before the sheet ran";
    world.Step(20);
    EXPECT_TRUE(model.WasRated());
    EXPECT_EQ(working->ReviewManager()->SheetsShown(), 1);
}

}  // namespace

namespace {

TEST_F(ReviewTest, ThePromptAsksOncePerScheduledLevelThroughThePopup) {
    data.RegisterSaveable<RateUsData>();
    RateUsConfig config;
    config.Value = 3;
    LevelRateConditionalProvider progress(counter);
    RateUsModel model(data, config, progress);
    // Counts the requests and never raises rated by itself, so the model stays unrated through the
    // loop and the test decides when the rating happens.
    struct CountingRateUs final : IRateUs {
        engine::Sink<> OnRateApp() override { return rated; }
        void MarkRated() override { ++asked; }
        engine::Signal<> rated;
        int asked = 0;
    } rateUs;
    RateUsService popup(model, rateUs);
    native::RateUsService schedule(Remote(), counter);
    RateUsPrompt prompt(popup, schedule, counter);

    std::vector<int> askedAt;
    for (int level = 0; level <= 13; ++level) {
        ReachLevel(level);
        const int before = rateUs.asked;
        // The answer is not checked here. The counter tells whether the popup was asked, and the
        // second call at the same level must be refused whether the level was scheduled or not.
        prompt.AskIfDue();
        EXPECT_FALSE(prompt.AskIfDue()) << "a second show at level " << level << " asks nothing";
        if (rateUs.asked > before) {
            askedAt.push_back(level);
        }
    }
    // 3, 3 + 5 and 3 + 10. The whole list is compared, so an extra request fails the test just as
    // a missing one does.
    EXPECT_EQ(askedAt, (std::vector<int>{3, 8, 13}));
    rateUs.rated.Raise();
    EXPECT_TRUE(model.WasRated());
    // Level 18 is 3 + 3 * 5 and so on the schedule. The refusal can only come from the rating.
    ReachLevel(18);
    EXPECT_FALSE(prompt.AskIfDue()) << "a rated player is not asked again";
}

}  // namespace

namespace {

using test_support::FnInstaller;

// The demo scene through the installers: the level button raises the profile's Level, and the show button
// opens the popup once it has reached the shipped threshold.
TEST(RateUsDemo, TheInstallersWireTheDemoAndItsPopup) {
    platform::headless::TestWorld world;
    engine::ui::EventSystem events{world.Player()};
    player_data_test::SaveFolder folder;
    auto assets = std::make_shared<engine::json::ConfigAssets>(DRILL_ASSETS_DIR);
    // These bindings belong to the project and are shared with the scene, whose own installers are
    // listed with its registration below. The records are registered here, before the scene is
    // loaded.
    auto project = std::make_shared<FnInstaller>([&](engine::di::Container& c) {
        player_data_test::BindSaveSystem(c, folder);
        c.Resolve<fw::data::DataContainer>()
            .RegisterSaveable<fw::profile::UserData>()
            .RegisterSaveable<RateUsData>();
        c.Bind<engine::json::ConfigAssets>().FromInstance(assets);
        c.BindInstance(world.App());
        c.Install<RateSettingsInstaller>();
    });
    engine::di::ProjectContext context(world.Player(), engine::di::InstallerList{project});
    world.Scenes().RegisterScene(
        "Demo",
        [](engine::Scene& scene) {
            engine::GameObject& root = engine::ui::CreateUiObject(scene, "Canvas");
            root.AddComponent<engine::ui::Canvas>().SetReferenceResolution({1080, 1920}, 0.5f);
            BuildExampleRateScene(scene, &root.transform());
            BuildRateUsPopup(scene, &root.transform());
        },
        engine::di::InstallerList{std::make_shared<RateUsInstaller>(),
                                  std::make_shared<ExampleRateUsInstaller>()});
    engine::Scene* scene = world.LoadScene("Demo");
    ASSERT_NE(scene, nullptr);
    world.Step(1);
    auto* demo = scene->FindFirstObjectOfType<ExampleRateSceneView>(true);
    // The popup starts closed, so the search has to find inactive objects too.
    auto* popup = scene->FindFirstObjectOfType<RateUsPopupView>(true);
    ASSERT_NE(demo, nullptr);
    ASSERT_NE(popup, nullptr);
    auto click = [&](const engine::Component& c) {
        const engine::Rect r = engine::ui::AsRect(c.transform())->ScreenRect();
        world.Click({r.x + r.width / 2, r.y + r.height / 2});
    };
    // Read from the same assets the installers get, so the test follows a change of the shipped
    // threshold.
    const int threshold = assets->Get<RateUsConfig>(kRateUsConfigAsset).Value;
    // With a threshold of 0 the loop would not run and no refusal would be tested.
    ASSERT_GT(threshold, 0);
    // Each pass tries to open the popup first and raises the level after. With a threshold of 3
    // the refusals come at 0, 1 and 2, and the last click brings the level to 3.
    for (int level = 0; level < threshold; ++level) {
        click(*demo->showButton.Get());
        EXPECT_FALSE(popup->gameObject().ActiveSelf()) << "below the threshold at " << level;
        click(*demo->raiseButton.Get());
    }
    // Read through the project's container, which shows that the scene's button changed the shared
    // profile record and not a copy of its own.
    EXPECT_EQ(context.Project().Resolve<fw::data::DataContainer>().GetData<fw::profile::UserData>().Level,
              threshold);
    click(*demo->showButton.Get());
    EXPECT_TRUE(popup->gameObject().ActiveSelf());
}

}  // namespace
