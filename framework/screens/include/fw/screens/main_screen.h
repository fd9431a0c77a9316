#pragma once
// The two full-screen stacked windows of the UI layer: the main screen between levels (play, settings,
// contact, and the buttons other modules hook onto it) and the game screen during a level (the level's
// stage bar; restart and test buttons where the host wants them).
//
// Play asks for the "main_screen" interstitial before the level starts, but waits for it only so long
// (MainScreenWindowModel::interstitialWaitSeconds): an ad that never reports its end must not lock the
// screen. A button flow that throws logs the reason and gives the player a working main screen back
// instead of leaving it without input.
//
// Ownership: models are single instances of the scene's container; controllers belong to the scene's
// WindowsController (made on their first show); views are components owned by their objects, which
// controllers refer to weakly. Flows still running when their controller goes stop where they are.
// Main thread only.

#include <fw/screens/game_screen_data.h>
#include <fw/screens/stage_bar.h>

#include <fw/ads/ads_service.h>
#include <fw/app/root_vfx.h>
#include <fw/levels/flow/level_flow.h>
#include <fw/levels/game_events.h>
#include <fw/levels/level_progress.h>
#include <fw/privacy/support_messenger.h>
#include <fw/ui/window_commands.h>
#include <fw/ui/window_views.h>
#include <fw/ui/windows_controller.h>

#include <engine/core/object.h>
#include <engine/math.h>
#include <engine/signal.h>
#include <engine/tasks/task.h>
#include <engine/tween/tween.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/selectable.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::screens {

inline constexpr std::string_view kMainScreenPlacement = "main_screen";

// A button another module puts on the main screen's row (the shop, the quest windows).
struct MainScreenButton {
    std::string name;
    std::string caption;
    engine::Color color = engine::Color::FromBytes(90, 110, 200);
    std::function<void()> onClick;
};

// ---- main screen

class MainScreenWindowModel {
  public:
    bool IsSettingsPanelOpen = false;
    // How long Play waits for the interstitial to end before it starts the level anyway: long enough for
    // an ad and its close button, short of a screen that never takes input again.
    double interstitialWaitSeconds = 30.0;

    // The window the settings button opens modally (a stacked-window controller class).
    void SetSettingsWindow(const fw::ui::WindowType& window) { settingsWindow_ = window; }
    const std::optional<fw::ui::WindowType>& SettingsWindow() const { return settingsWindow_; }

    // Adds a button to the main screen: at once when it is built, else when it is.
    void AddButton(MainScreenButton button);
    const std::vector<MainScreenButton>& Buttons() const { return buttons_; }
    engine::Sink<const MainScreenButton&> ButtonAdded() { return buttonAdded_; }

    // Raised after each show of the main screen with the number of shows so far: 1 at start, 2 after the
    // first level, and so on.
    engine::Sink<int> Shown() { return shown_; }
    // Raised when Play is pressed, before the interstitial.
    engine::Sink<> PlayPressed() { return playPressed_; }

    void RaiseShown(int shows) { shown_.Raise(shows); }
    void RaisePlayPressed() { playPressed_.Raise(); }

  private:
    std::optional<fw::ui::WindowType> settingsWindow_;
    std::vector<MainScreenButton> buttons_;
    engine::Signal<const MainScreenButton&> buttonAdded_;
    engine::Signal<int> shown_;
    engine::Signal<> playPressed_;
};

class MainScreenWindowView final : public fw::ui::BaseAnimatedWindowView {
  public:
    float settingsPanelAnimationDuration = 0.25f;
    engine::WeakRef<engine::ui::Button> playButton;
    engine::WeakRef<engine::ui::Button> settingsButton;
    engine::WeakRef<engine::ui::Button> contactUsButton;
    engine::WeakRef<engine::ui::RectTransform> settingsPanel;
    engine::WeakRef<engine::ui::RectTransform> buttonsRow;  // where hooked buttons go
    engine::WeakRef<engine::ui::Text> levelLabel;

    engine::Sink<> PlayButtonClick() { return playButtonClick_; }
    engine::Sink<> SettingsButtonClick() { return settingsButtonClick_; }
    engine::Sink<> ContactUsButtonClick() { return contactUsButtonClick_; }

    // Connects the buttons to the view's events; the connections end with the view.
    void Bind();
    void SetViewInteractable(bool value) override;
    bool Interactable() const { return interactable_; }
    // Scales the (unused by any flow) settings panel in or out horizontally.
    void SetSettingsPanelActive(bool active, engine::TweenManager* tweens);
    // "LEVEL 3" over the play button.
    void SetLevel(int level);
    // A new button at the end of the row; its clicks call `button.onClick`.
    engine::ui::Button& AddButton(const MainScreenButton& button);
    const std::vector<engine::WeakRef<engine::ui::Button>>& ExtraButtons() const { return extra_; }

  private:
    engine::Signal<> playButtonClick_;
    engine::Signal<> settingsButtonClick_;
    engine::Signal<> contactUsButtonClick_;
    std::vector<engine::ScopedConnection> buttons_;
    std::vector<engine::WeakRef<engine::ui::Button>> extra_;
    bool interactable_ = true;
};

class GameScreenWindowController;

class MainScreenWindowController final : public fw::ui::BaseWindowController<MainScreenWindowView> {
  public:
    using Inject =
        engine::di::Ctor<MainScreenWindowModel&, fw::ui::ShowWindowCommandProvider&,
                         fw::ui::ShowModalWindowCommandProvider&, fw::ui::HideWindowCommandProvider&,
                         levels::IGameStartable&, ads::IAdsDisplayService*, privacy::SupportMessenger*,
                         levels::ILevelProgressSaveable*, ads::IAdsAvailableService*>;
    // `available`: the placement rules (switch, level, cooldown, connectivity) asked before each show;
    // without it every request is passed on.
    MainScreenWindowController(MainScreenWindowModel& model, fw::ui::ShowWindowCommandProvider& show,
                               fw::ui::ShowModalWindowCommandProvider& showModal,
                               fw::ui::HideWindowCommandProvider& hide, levels::IGameStartable& gameStartable,
                               ads::IAdsDisplayService* ads = nullptr,
                               privacy::SupportMessenger* supportMessenger = nullptr,
                               levels::ILevelProgressSaveable* progress = nullptr,
                               ads::IAdsAvailableService* available = nullptr);
    ~MainScreenWindowController() override;

    // Draws the level to play, shows, then raises the model's Shown.
    engine::Task<void> ShowWindow() override;
    // Whether the play flow runs (between the press and the game screen).
    bool Busy() const { return busy_; }
    int Shows() const { return shows_; }

  protected:
    void DoInitialize() override;
    void DoDispose() override;

  private:
    static engine::Task<void> OnPlay(MainScreenWindowController* self, std::shared_ptr<bool> alive);
    static engine::Task<void> OnSettings(MainScreenWindowController* self, std::shared_ptr<bool> alive);
    // Waits for the ad's end, or until the model's limit; a show still running then goes on by itself.
    static engine::Task<void> AwaitInterstitial(engine::Task<bool> show, double seconds);
    void OnContact();
    void AddButtonToView(const MainScreenButton& button);

    MainScreenWindowModel* model_;
    fw::ui::ShowWindowCommandProvider* show_;
    fw::ui::ShowModalWindowCommandProvider* showModal_;
    fw::ui::HideWindowCommandProvider* hide_;
    levels::IGameStartable* gameStartable_;
    ads::IAdsDisplayService* ads_;
    privacy::SupportMessenger* supportMessenger_;
    levels::ILevelProgressSaveable* progress_;
    ads::IAdsAvailableService* available_;
    std::vector<engine::ScopedConnection> connections_;
    bool busy_ = false;
    int shows_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ---- game screen

class GameScreenWindowModel {
  public:
    using Inject = engine::di::Ctor<levels::ILevelProgressSaveable&>;
    explicit GameScreenWindowModel(levels::ILevelProgressSaveable& levelProgressSaveable)
        : levelProgressSaveable_(&levelProgressSaveable) {}
    GameScreenWindowData GetData() const;

    // Whether the view shows its restart button and its win / lose / interstitial test buttons.
    bool showRestartButton = true;
    bool showTestButtons = true;
    // Whether a completed stage (not the last: the level's end window follows that) asks for the
    // "main_screen" interstitial.
    bool interstitialOnStage = true;

  private:
    levels::ILevelProgressSaveable* levelProgressSaveable_;
};

class GameScreenWindowView final : public fw::ui::BaseAnimatedWindowView {
  public:
    engine::WeakRef<StageBar> stageBar;
    engine::WeakRef<engine::ui::Button> restartButton;
    engine::WeakRef<engine::ui::Button> victoryButton;
    engine::WeakRef<engine::ui::Button> looseButton;
    engine::WeakRef<engine::ui::Button> interstitialButton;

    engine::Sink<> RestartButtonClick() { return restartButtonClick_; }
    engine::Sink<> VictoryButtonClick() { return victoryButtonClick_; }
    engine::Sink<> LooseButtonClick() { return looseButtonClick_; }
    engine::Sink<> InterstitialButtonClick() { return interstitialButtonClick_; }

    void Bind();
    void SetViewInteractable(bool value) override;
    void ShowButtons(bool restart, bool test);
    // Hides the bar, then (for a level with a stage bar) fills it afresh and shows it.
    void Draw(const GameScreenWindowData& data);
    void UpdateData(const GameScreenWindowData& data);
    void HideStageBar();
    int Draws() const { return draws_; }

  private:
    engine::Signal<> restartButtonClick_;
    engine::Signal<> victoryButtonClick_;
    engine::Signal<> looseButtonClick_;
    engine::Signal<> interstitialButtonClick_;
    std::vector<engine::ScopedConnection> buttons_;
    int draws_ = 0;
};

// Opens the end-of-level windows once the game screen has left. A host whose end windows follow the run
// by themselves (the campaign) binds none.
class IGameScreenEndWindows {
  public:
    virtual ~IGameScreenEndWindows() = default;
    virtual engine::Task<void> ShowVictoryWindow() = 0;
    virtual engine::Task<void> ShowRestartWindow() = 0;
};

class GameScreenWindowController final : public fw::ui::BaseWindowController<GameScreenWindowView>,
                                         public levels::IGameEventsListener {
  public:
    using Inject =
        engine::di::Ctor<GameScreenWindowModel&, fw::ui::HideWindowCommandProvider&,
                         fw::ui::ShowWindowCommandProvider&, app::RootVfxController*, levels::IGameEvents&,
                         levels::IGameRestartable*, levels::ITestLevelControl*, ads::IAdsDisplayService*,
                         IGameScreenEndWindows*, ads::IAdsAvailableService*>;
    GameScreenWindowController(GameScreenWindowModel& model, fw::ui::HideWindowCommandProvider& hide,
                               fw::ui::ShowWindowCommandProvider& show, app::RootVfxController* vfx,
                               levels::IGameEvents& gameEvents, levels::IGameRestartable* gameRestartable,
                               levels::ITestLevelControl* levelControl, ads::IAdsDisplayService* ads,
                               IGameScreenEndWindows* endWindows,
                               ads::IAdsAvailableService* available = nullptr);
    ~GameScreenWindowController() override;

    // Draws the model's data, then shows.
    engine::Task<void> ShowWindow() override;
    // Hides the stage bar, then the window.
    engine::Task<void> HideWindow() override;

    void LevelCompleted() override;
    void LevelFailed() override;
    void StageCompleted() override;

  protected:
    void DoInitialize() override;
    void DoDispose() override;

  private:
    static engine::Task<void> OnCompleted(GameScreenWindowController* self, std::shared_ptr<bool> alive);
    static engine::Task<void> OnFailed(GameScreenWindowController* self, std::shared_ptr<bool> alive);
    static engine::Task<void> OnRestart(GameScreenWindowController* self, std::shared_ptr<bool> alive);
    void RequestInterstitial();

    GameScreenWindowModel* model_;
    fw::ui::HideWindowCommandProvider* hide_;
    fw::ui::ShowWindowCommandProvider* show_;
    app::RootVfxController* vfx_;
    levels::IGameEvents* gameEvents_;
    levels::IGameRestartable* gameRestartable_;
    levels::ITestLevelControl* levelControl_;
    ads::IAdsDisplayService* ads_;
    IGameScreenEndWindows* endWindows_;
    ads::IAdsAvailableService* available_;
    std::vector<engine::ScopedConnection> connections_;
    bool subscribed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The two views' looks, in the 1080x1920 reference frame (for the views container and for pictures).
MainScreenWindowView& BuildMainScreenView(engine::Scene& scene, engine::Transform* parent);
GameScreenWindowView& BuildGameScreenView(engine::Scene& scene, engine::Transform* parent,
                                          engine::TweenManager* tweens);

}  // namespace fw::screens
