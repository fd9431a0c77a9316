// The UI layer in a scene: the main screen at start, Play through the interstitial to the game screen, the
// stage bar following the level's stages, the game screen leaving on the level's end, and the update prompt
// over the main screen.
#include <fw/screens/main_screen.h>
#include <fw/screens/stage_bar.h>
#include <fw/screens/ui_scene.h>

#include <fw/levels/game_events.h>
#include <fw/levels/level_progress.h>
#include <fw/remote/remote_config.h>

#include <engine/core/scene.h>
#include <engine/di/scene_context.h>
#include <engine/json/config_assets.h>
#include <engine/tween/tween.h>
#include <engine/ui/canvas.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace fw::screens;
using engine::di::Container;
using engine::di::InstallerList;

// Counts the call before it throws, so a failed start is counted too. The exception's text is what
// the failed-play test looks for in the log.
class FakeStarter final : public fw::levels::IGameStartable {
  public:
    void StartLevel() override {
        ++starts;
        if (fail) {
            throw std::runtime_error("no level to start");
        }
    }
    int starts = 0;
    bool fail = false;
};

class FakeLevelControl final : public fw::levels::ITestLevelControl {
  public:
    void Victory() override { ++victories; }
    void Loose() override { ++losses; }
    int victories = 0;
    int losses = 0;
};

// Puts the stage back to 0 as part of the restart, so a test can tell whether a draw read the
// progress before or after it. The progress pointer is null until Fakes::InstallBindings sets it.
class FakeRestart final : public fw::levels::IGameRestartable {
  public:
    engine::Task<void> RestartLevel() override {
        ++restarts;
        progress->SetStage(0);
        return engine::CompletedTask();
    }
    int restarts = 0;
    fw::levels::ILevelProgressSaveable* progress = nullptr;
};

// Notes which end window the game screen asks for and finishes at once, so no test waits on one.
class FakeEndWindows final : public IGameScreenEndWindows {
  public:
    engine::Task<void> ShowVictoryWindow() override {
        shown.push_back("victory");
        return engine::CompletedTask();
    }
    engine::Task<void> ShowRestartWindow() override {
        shown.push_back("restart");
        return engine::CompletedTask();
    }
    std::vector<std::string> shown;
};

// Interstitials that answer at once (shown or not), or never until the test says so.
class FakeAds final : public fw::ads::IAdsDisplayService {
  public:
    void ShareData(bool) override {}
    void Initialize() override {}
    bool IsInitialized() const override { return true; }
    void RunSDK() override {}
    engine::Task<bool> ShowRewardedAsync(std::string) override { return engine::FromResult(false); }
    // The placement is noted first, so even a show that hangs is counted. With hang set the task
    // stays open until the test completes pending; otherwise the answer is fill, which by default
    // says that no ad was shown.
    engine::Task<bool> ShowInterstitialAsync(std::string placement) override {
        placements.push_back(placement);
        if (hang) {
            return pending.GetTask();
        }
        return engine::FromResult(fill);
    }
    void ShowBanner() override {}
    void HideBanner() override {}

    std::vector<std::string> placements;
    bool fill = false;
    bool hang = false;
    engine::TaskCompletionSource<bool> pending;
};

// The placement rules' answer, and the placements they were asked about.
class FakeAvailability final : public fw::ads::IAdsAvailableService {
  public:
    bool IsRewardedAvailable(std::string_view) override { return false; }
    // Notes each question as well as answering it, so a test can tell an ad refused by the rules
    // from one that was never considered.
    bool IsInterstitialAvailable(std::string_view placement) override {
        asked.emplace_back(placement);
        return allowed;
    }
    bool IsBannerAvailable(std::string_view) override { return false; }

    bool allowed = true;
    std::vector<std::string> asked;
};

// Binds the fixture's fakes into the scene's container. InstallBindings is defined below UiLayer
// because it reads that type's members, which are only declared by name at this point.
class Fakes final : public engine::di::Installer {
  public:
    explicit Fakes(struct UiLayer& test) : test_(&test) {}
    void InstallBindings(Container& c) override;

  private:
    UiLayer* test_;
};

// Each frame lasts 0.1 s, so Step(10) is one second of game time. The waits for tweens and ads
// below rest on this.
platform::headless::TestWorldOptions Frames() {
    platform::headless::TestWorldOptions options;
    options.frameDelta = 0.1;
    return options;
}

// Holds the world, the fakes and the UI scene's container. A test first sets the fakes and flags,
// then calls Load(), then presses buttons and steps frames, since the calls behind a press may
// finish only on a later frame.
struct UiLayer : ::testing::Test {
    UiLayer() {
        // The tween manager is driven by the world's player. It is attached before anything can
        // start a tween and detached in the destructor while the player still exists.
        tweens.Attach(world.Player());
        progress->SetStagesCount(3);
        progress->ShowStagesBar(true);
        remote.minimalAppVersion = "1.0";
    }
    ~UiLayer() override { tweens.Detach(); }

    // Loads the scene with the installed version fixed at 1.2.0; whatever the caller put in the
    // two version options is overwritten. The ad bindings are decided during this call, so bindAds
    // and bindAvailability have no effect when changed later.
    void Load(UiSceneOptions options = {}) {
        options.installedVersion = "1.2.0";
        // Reads the record at the time of the question and keeps no copy of the version.
        options.minimalAppVersion = [this] { return remote.minimalAppVersion; };
        // Made before the scene is loaded, because it supplies the scene's container, which
        // ForScene below looks up.
        context = std::make_unique<engine::di::ProjectContext>(world.Player(), InstallerList{});
        world.Scenes().RegisterScene(
            "Game", [](engine::Scene&) {},
            InstallerList{std::make_shared<Fakes>(*this), std::make_shared<UiSceneInstaller>(options)});
        scene = world.LoadScene("Game");
        container = context->ForScene(*scene);
        windows = &container->Resolve<fw::ui::WindowsController>();
        // The main screen appears on the scene's first frame, so it is there for the test once
        // these frames have run.
        world.Step(2);
    }
    // Null while the window has not been created, so the tests assert on it before they use it.
    // MainView() below does not check and needs a loaded scene.
    MainScreenWindowController* Main() { return windows->GetController<MainScreenWindowController>(); }
    GameScreenWindowController* Game() { return windows->GetController<GameScreenWindowController>(); }
    MainScreenWindowView& MainView() { return *Main()->WindowView(); }
    // The assertion leaves only this helper, not the calling test, so a missing button is reported
    // and the test goes on.
    void Press(engine::WeakRef<engine::ui::Button>& button) {
        ASSERT_NE(button.Get(), nullptr);
        button.Get()->Press();
    }

    // Declared before the world, so it is destroyed after it and outlives the scene objects that
    // point at it.
    engine::TweenManager tweens;
    platform::headless::TestWorld world{Frames()};
    std::shared_ptr<fw::levels::LevelProgressData> progress =
        std::make_shared<fw::levels::LevelProgressData>();
    std::shared_ptr<fw::levels::GameObservable> events = std::make_shared<fw::levels::GameObservable>();
    FakeStarter starter;
    FakeLevelControl levelControl;
    FakeRestart restart;
    FakeEndWindows endWindows;
    FakeAds ads;
    bool bindAds = true;
    FakeAvailability availability;
    bool bindAvailability = false;
    fw::remote::GameAdsRemoteConfig remote;
    // Declared after the world and the fakes, so it is destroyed first, while the objects its
    // containers refer to still exist.
    std::unique_ptr<engine::di::ProjectContext> context;
    engine::Scene* scene = nullptr;
    Container* container = nullptr;
    fw::ui::WindowsController* windows = nullptr;
};

// Runs while the scene is being loaded. The fakes are bound by reference and stay owned by the
// fixture, so the checks in the tests see the same objects the screens use. The shared ones are
// cast to their interface first, so that the pointer matches the bound type.
void Fakes::InstallBindings(Container& c) {
    c.Bind<engine::TweenManager>().FromInstance(test_->tweens);
    c.Bind<engine::Application>().FromInstance(test_->world.App());
    c.Bind<AppVersionComparerSettings>().FromInstance(std::make_shared<AppVersionComparerSettings>());
    c.Bind<fw::levels::ILevelProgressSaveable>().FromInstance(
        std::static_pointer_cast<fw::levels::ILevelProgressSaveable>(test_->progress));
    c.Bind<fw::levels::IGameEvents>().FromInstance(
        std::static_pointer_cast<fw::levels::IGameEvents>(test_->events));
    c.Bind<fw::levels::IGameStartable>().FromInstance(test_->starter);
    c.Bind<fw::levels::ITestLevelControl>().FromInstance(test_->levelControl);
    // Lets the fake restart write to the same progress record that the screens read.
    test_->restart.progress = test_->progress.get();
    c.Bind<fw::levels::IGameRestartable>().FromInstance(test_->restart);
    c.Bind<IGameScreenEndWindows>().FromInstance(test_->endWindows);
    // Left out when the flag is off, which gives a game without an ads service. Play must then go
    // straight on to the level.
    if (test_->bindAds) {
        c.Bind<fw::ads::IAdsDisplayService>().FromInstance(test_->ads);
    }
    if (test_->bindAvailability) {
        c.Bind<fw::ads::IAdsAvailableService>().FromInstance(test_->availability);
    }
}

TEST_F(UiLayer, StartShowsTheMainScreenAndPlayLeadsThroughTheInterstitialToTheGameScreen) {
    Load();
    ASSERT_NE(Main(), nullptr) << "the UI scene controller shows the main screen on its first frame";
    EXPECT_EQ(windows->TopWindow(), Main()) << "no update prompt: the remote minimum is below the build";
    EXPECT_TRUE(MainView().gameObject().ActiveInHierarchy());
    EXPECT_EQ(MainView().levelLabel.Get()->GetText(), "LEVEL 1");
    int shown = 0;
    // Connected after the first show has passed, yet the later check expects 2, so the number
    // comes from the model's own count and not from the calls this handler received.
    engine::ScopedConnection shows =
        container->Resolve<MainScreenWindowModel>().Shown().Connect([&](int n) { shown = n; });

    // No interstitial to show: the level starts all the same.
    Press(MainView().playButton);
    world.Step(1);
    EXPECT_EQ(ads.placements, std::vector<std::string>{"main_screen"});
    EXPECT_EQ(starter.starts, 1);
    ASSERT_NE(Game(), nullptr);
    EXPECT_EQ(windows->TopWindow(), Game());
    EXPECT_EQ(windows->OpenedCount(), 1u) << "the main screen left the stack";
    EXPECT_FALSE(MainView().gameObject().ActiveInHierarchy());

    // The level ends: the game screen leaves; the host brings the main screen back for the next level.
    progress->IncreaseLevel();
    events->FireCompleted();
    world.Step(1);
    EXPECT_EQ(windows->OpenedCount(), 0u);
    // The window's opening is not awaited here; the frame stepped below lets it run.
    engine::Forget(fw::ui::ShowWindowCommand(*windows).Execute<MainScreenWindowController>());
    world.Step(1);
    EXPECT_EQ(shown, 2) << "Shown counts the main screen's shows";
    EXPECT_EQ(MainView().levelLabel.Get()->GetText(), "LEVEL 2");
    EXPECT_TRUE(MainView().playButton.Get()->IsInteractable());
}

TEST_F(UiLayer, PlayWaitsForAnUnendingInterstitialOnlySoLong) {
    ads.hang = true;
    Load();
    Press(MainView().playButton);
    Press(MainView().playButton);  // a second press while the first waits starts nothing
    // Three frames are 0.3 s, which leaves the wait well short of its limit: the button is locked,
    // and the second press has asked for no other ad.
    world.Step(3);
    EXPECT_EQ(starter.starts, 0) << "the interstitial is still on show";
    EXPECT_FALSE(MainView().playButton.Get()->IsInteractable());
    EXPECT_EQ(ads.placements.size(), 1u);

    // The limit is turned into frames by dividing by the 0.1 s frame. The cast drops any fraction,
    // and the 2 extra frames cover that and the steps that follow the wait.
    world.Step(static_cast<int>(container->Resolve<MainScreenWindowModel>().interstitialWaitSeconds / 0.1) +
               2);
    EXPECT_EQ(starter.starts, 1) << "the screen never stays locked on an ad that never ends";
    EXPECT_EQ(windows->TopWindow(), Game());
    EXPECT_TRUE(world.Log().Contains("did not end within"));
    // The waiting play has already gone on without this task, so completing it now must not start
    // the level a second time.
    ads.pending.SetResult(true);  // its late end changes nothing
    world.Step(1);
    EXPECT_EQ(starter.starts, 1);
}

// Switched off remotely, too early, in its cooldown or offline: the display service would still show what
// the SDK has loaded, so the screens ask the placement rules first.
TEST_F(UiLayer, AnInterstitialTheRulesRefuseIsNeverShown) {
    // Both are set before Load(), which decides whether the rules are bound at all.
    bindAvailability = true;
    availability.allowed = false;
    Load();
    Press(MainView().playButton);
    world.Step(10);
    EXPECT_EQ(availability.asked, std::vector<std::string>{"main_screen"});
    EXPECT_TRUE(ads.placements.empty()) << "Play showed a refused interstitial";
    EXPECT_EQ(starter.starts, 1) << "the level starts at once";
    ASSERT_NE(Game(), nullptr);
    // Stage 0 of 3 is not the last, so its completion asks the rules again. That makes the second
    // entry in asked, and still no show.
    events->FireStageCompleted();
    world.Step(10);
    EXPECT_EQ(availability.asked.size(), 2u);
    EXPECT_TRUE(ads.placements.empty()) << "a completed stage showed a refused interstitial";
}

// A throw from the level start must not leave the player on a locked or empty screen. It is logged
// with its text, the main screen comes back with its button unlocked, and the next press works.
// Without ads the throw comes directly from the start.
TEST_F(UiLayer, AFailedPlayLeavesAWorkingMainScreen) {
    bindAds = false;
    starter.fail = true;
    Load();
    Press(MainView().playButton);
    world.Step(2);
    EXPECT_TRUE(world.Log().Contains("Main screen: play failed: no level to start"));
    EXPECT_EQ(windows->TopWindow(), Main()) << "the main screen is shown again";
    EXPECT_TRUE(MainView().gameObject().ActiveInHierarchy());
    EXPECT_TRUE(MainView().playButton.Get()->IsInteractable());

    starter.fail = false;
    Press(MainView().playButton);
    world.Step(1);
    EXPECT_EQ(windows->TopWindow(), Game()) << "and a second press plays";
}

TEST_F(UiLayer, HookedButtonsAndTheSettingsWindow) {
    Load();
    int opened = 0;
    MainScreenWindowModel& model = container->Resolve<MainScreenWindowModel>();
    // Added while the main screen is already open, so the view has to take it up without being
    // built again.
    model.AddButton({"ShopButton", "SHOP", engine::Color::White(), [&] { ++opened; }});
    ASSERT_EQ(MainView().ExtraButtons().size(), 1u) << "a button added after the build shows at once";
    MainView().ExtraButtons()[0].Get()->Press();
    EXPECT_EQ(opened, 1);
    model.AddButton(
        {"BrokenButton", "BROKEN", engine::Color::White(), [] { throw std::runtime_error("no shop"); }});
    MainView().ExtraButtons()[1].Get()->Press();
    EXPECT_TRUE(world.Log().Contains("Main screen: the BrokenButton button failed: no shop"));
    EXPECT_TRUE(MainView().playButton.Get()->IsInteractable());

    // Without a settings window the button says so; with one it opens modally over the main screen.
    Press(MainView().settingsButton);
    world.Step(1);
    EXPECT_TRUE(world.Log().Contains("Main screen: no settings window is installed"));
    // The update window serves as the settings window here, as it is a window type this scene can
    // already open.
    model.SetSettingsWindow(fw::ui::WindowType::Of<AppUpdateWindow>());
    Press(MainView().settingsButton);
    world.Step(1);
    // The main screen and the window over it are both on the stack; a window that replaced the
    // main screen would leave 1.
    EXPECT_EQ(windows->OpenedCount(), 2u);
    EXPECT_TRUE(MainView().gameObject().ActiveInHierarchy()) << "the main screen stays visible below";
    Press(MainView().playButton);
    world.Step(1);
    EXPECT_EQ(starter.starts, 0) << "play under another window would hide that window instead";
}

// Stages count from 0, so SetStage(1) makes the second of three current. The fills are compared
// through each item's own full and current sizes, which keeps the test free of layout numbers.
TEST_F(UiLayer, TheGameScreenFollowsTheStages) {
    UiSceneOptions options;
    options.showRestartButton = false;
    Load(options);
    progress->SetStage(1);
    Press(MainView().playButton);
    // One second is enough for the game screen to open and for the bar to finish scaling in.
    world.Step(10);
    GameScreenWindowView& view = *Game()->WindowView();
    StageBar& bar = *view.stageBar.Get();
    EXPECT_FALSE(view.restartButton.Get()->gameObject().ActiveSelf());
    ASSERT_EQ(bar.SpawnedStages().size(), 3u);
    EXPECT_EQ(bar.targetTransform.Get()->LocalScale(), engine::Vector3::One());
    // Drops the interstitial asked for by Play, so that the counts below belong to completed
    // stages alone.
    ads.placements.clear();

    // Stage 1 of 3 completes: it fills, stage 2 becomes current, and an interstitial is asked for.
    events->FireStageCompleted();
    world.Step(10);
    const StageItem& second = *bar.SpawnedStages()[1].Get();
    const StageItem& third = *bar.SpawnedStages()[2].Get();
    EXPECT_EQ(second.fillTransform.Get()->SizeDelta(), second.fullSize);
    EXPECT_EQ(third.fillTransform.Get()->SizeDelta(), third.currentSize);
    // The progress record still says stage 1 here, as the event does not change it; the bar moves
    // on to the next item by itself.
    EXPECT_EQ(ads.placements.size(), 1u);

    // The last stage: it fills and nothing else changes; no interstitial over the end window to come.
    progress->SetStage(2);
    events->FireStageCompleted();
    world.Step(10);
    EXPECT_EQ(third.fillTransform.Get()->SizeDelta(), third.fullSize);
    EXPECT_EQ(second.fillTransform.Get()->SizeDelta(), second.fullSize);
    EXPECT_EQ(ads.placements.size(), 1u);

    view.victoryButton.Get()->Press();
    view.looseButton.Get()->Press();
    EXPECT_EQ(levelControl.victories, 1);
    EXPECT_EQ(levelControl.losses, 1);
}

// Covers both ways through the game screen: a restart that keeps it on top, and the two level ends
// that close it.
TEST_F(UiLayer, TheGameScreenLeavesForTheEndWindowsAndRestartDrawsTheSameDataTwice) {
    Load();
    Press(MainView().playButton);
    world.Step(1);
    GameScreenWindowView& view = *Game()->WindowView();
    // Set to the last stage so that the restart has something to undo: FakeRestart puts it back to
    // 0.
    progress->SetStage(2);
    const int draws = view.Draws();
    Press(view.restartButton);
    world.Step(10);
    EXPECT_EQ(restart.restarts, 1);
    EXPECT_EQ(view.Draws(), draws + 2) << "once in the flow, once in the show";
    EXPECT_EQ(windows->TopWindow(), Game());
    // With stage 0 current, the first item aims at its current size. A draw that still used stage
    // 2 would have it aim at full, as a completed stage.
    EXPECT_EQ(view.stageBar.Get()->SpawnedStages()[0].Get()->TargetSize(),
              view.stageBar.Get()->SpawnedStages()[0].Get()->currentSize)
        << "both draws read the restarted level's stage";

    events->FireFailed();
    world.Step(1);
    EXPECT_EQ(windows->OpenedCount(), 0u);
    // The failed level has closed the game screen, so it is shown again for the second event to
    // find it open.
    engine::Forget(fw::ui::ShowWindowCommand(*windows).Execute<GameScreenWindowController>());
    world.Step(1);
    events->FireCompleted();
    world.Step(1);
    EXPECT_EQ(endWindows.shown, (std::vector<std::string>{"restart", "victory"}));
}

TEST_F(UiLayer, ALevelWithoutStagesBarShowsNone) {
    // Changed before Load(), over the value the fixture's constructor has set. The bar then stays
    // at zero scale and creates no stage items, although the level has 3 stages.
    progress->ShowStagesBar(false);
    Load();
    Press(MainView().playButton);
    world.Step(10);
    const StageBar& bar = *Game()->WindowView()->stageBar.Get();
    EXPECT_EQ(bar.targetTransform.Get()->LocalScale(), engine::Vector3::Zero());
    EXPECT_TRUE(bar.SpawnedStages().empty());
}

TEST_F(UiLayer, TheUpdatePromptShowsOverTheMainScreenWhenTheRemoteMinimumIsAbove) {
    // The installed version is fixed at 1.2.0, and 1.3 is above it by the second part, so the
    // prompt is due. The fixture's usual 1.0 is below and brings none.
    remote.minimalAppVersion = "1.3";
    Load();
    auto* prompt = windows->GetController<AppUpdateWindow>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(windows->TopWindow(), prompt);
    EXPECT_TRUE(MainView().gameObject().ActiveInHierarchy()) << "modal: the main screen stays below";
    // The card sits inside the window's own view, so both are checked: the card must be active in
    // its hierarchy now, and the outer object must be off after closing.
    AppUpdateWindowView& card = *prompt->WindowView()->window.Get();
    EXPECT_TRUE(card.gameObject().ActiveInHierarchy());

    Press(card.closeButton);
    world.Step(1);
    EXPECT_EQ(windows->TopWindow(), Main()) << "closing takes only the prompt off the stack";
    EXPECT_FALSE(prompt->WindowView()->gameObject().ActiveSelf());
    Press(MainView().playButton);
    world.Step(1);
    EXPECT_EQ(starter.starts, 1);
}

// ---- the stage bar on its own

struct StageBarTest : ::testing::Test {
    StageBarTest() {
        tweens.Attach(world.Player());
        world.RegisterScene("Ui", [this](engine::Scene& scene) {
            engine::GameObject& root = engine::ui::CreateUiObject(scene, "Canvas");
            // The canvas gets a reference resolution, so the bar is laid out under a scaled
            // canvas.
            root.AddComponent<engine::ui::Canvas>().SetReferenceResolution({1080, 1920}, 0.5f);
            bar = &BuildStageBar(root.transform(), &tweens);
        });
        world.LoadScene("Ui");
    }
    ~StageBarTest() override { tweens.Detach(); }
    // Valid only after Init() has created the item. An item left over from a longer level can
    // still be reached, but is inactive.
    StageItem& Item(int i) { return *bar->SpawnedStages()[static_cast<std::size_t>(i)].Get(); }
    engine::Vector2 Fill(int i) { return Item(i).fillTransform.Get()->SizeDelta(); }

    engine::TweenManager tweens;
    platform::headless::TestWorld world{Frames()};
    StageBar* bar = nullptr;
};

TEST_F(StageBarTest, InitFillsTheStagesBeforeTheCurrentAndEmptiesTheRest) {
    // The four values are the level, the current stage counted from 0, the number of stages and
    // whether the bar shows. Level 7 gives the labels 7 and 8, with stage 0 complete, 1 current
    // and 2 to come.
    bar->Init({7, 1, 3, true});
    EXPECT_EQ(bar->currentLevelItem.Get()->levelText.Get()->GetText(), "7");
    EXPECT_EQ(bar->nextLevelItem.Get()->levelText.Get()->GetText(), "8");
    ASSERT_EQ(bar->SpawnedStages().size(), 3u);
    EXPECT_EQ(Fill(2), Item(2).emptySize) << "a later stage is empty at once";
    EXPECT_NE(Fill(0), Item(0).fullSize) << "a completed stage fills by animation";
    // Half a second of frames, after which the fill tweens must have reached their ends.
    world.Step(5);
    EXPECT_EQ(Fill(0), Item(0).fullSize);
    EXPECT_EQ(Fill(1), Item(1).currentSize);
    EXPECT_EQ(Fill(2), Item(2).emptySize);
    EXPECT_EQ(bar->nextLevelItem.Get()->transform().GetSiblingIndex(),
              bar->stageParent.Get()->ChildCount() - 1)
        << "the next level's number follows the stages";

    // A shorter level reuses the first items and leaves the others out.
    bar->Init({8, 0, 2, true});
    world.Step(5);
    // The third item is kept for reuse and only switched off, so the list's size is not the number
    // of stages on show.
    EXPECT_EQ(bar->SpawnedStages().size(), 3u);
    EXPECT_FALSE(Item(2).gameObject().ActiveSelf());
    EXPECT_EQ(Fill(0), Item(0).currentSize);
}

TEST_F(StageBarTest, ALaterShowStopsAPendingHide) {
    bar->Init({1, 0, 3, true});
    bar->Show();
    world.Step(10);
    EXPECT_EQ(bar->targetTransform.Get()->LocalScale(), engine::Vector3::One());

    bar->Hide();
    // Two frames are 0.2 s, so the second show arrives while the hide is still running. If the
    // hide's end were not cancelled, it would later deactivate the items under a bar that is
    // visible again.
    world.Step(2);
    bar->Show();
    world.Step(10);
    EXPECT_EQ(bar->targetTransform.Get()->LocalScale(), engine::Vector3::One());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Item(i).gameObject().ActiveSelf()) << "item " << i;
    }

    // A hide left to run deactivates the items when it ends.
    bar->Hide();
    world.Step(10);
    EXPECT_EQ(bar->targetTransform.Get()->LocalScale(), engine::Vector3::Zero());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Item(i).gameObject().ActiveSelf()) << "item " << i;
    }
}

// With 2 stages the valid indices are 0 and 1. A completed stage 5 must be turned away with a line
// in the log before it is used to reach an item.
TEST_F(StageBarTest, AStageOutsideTheItemsIsRefusedWithAReason) {
    bar->Init({1, 0, 2, true});
    bar->UpdateData({1, 5, 2, true});
    EXPECT_TRUE(world.Log().Contains("StageBar: the completed stage 5 is outside the 2 stage items"));
}

}  // namespace
