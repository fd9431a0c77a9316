/*
 * Drives the main screen and the game screen: taps on their views and events from the running
 * level become window commands, ads and level calls. Play goes from an optional interstitial
 * through hiding the main screen and starting the level to showing the game screen; the level's
 * end hides the game screen and opens the victory or restart window. The steps are coroutines
 * started without being awaited, so each catches its own exceptions and holds a shared flag that
 * tells it whether the controller is still there. Hide commands act on the top of the window
 * stack, so a controller first checks that it is the top one.
 */
#include <fw/screens/main_screen.h>

#include <fw/ads/ads_service.h>
#include <fw/app/root_vfx.h>
#include <fw/privacy/support_messenger.h>

#include <engine/log.h>
#include <engine/tasks/scheduler.h>

#include <exception>
#include <string>

namespace fw::screens {

namespace {

// Without an availability service there are no placement rules to ask, so the answer is yes.
bool InterstitialAllowed(ads::IAdsAvailableService* available) {
    return available == nullptr || available->IsInterstitialAvailable(kMainScreenPlacement);
}

// Whether `controller` is the window a hide command would take off the stack.
bool OnTop(fw::ui::HideWindowCommandProvider& hide, const fw::ui::screens::IWindowController* controller) {
    // The command is created just to reach the window service behind it; it is not executed.
    return hide.Create()->Service().TopWindow() == controller;
}

}  // namespace

// ---- main screen

void MainScreenWindowModel::AddButton(MainScreenButton button) {
    // Stored before it is announced, so listeners get the element in the list and not the
    // moved-from argument. That reference lasts only until the list grows again, so a listener
    // that needs the button later must copy what it uses.
    buttons_.push_back(std::move(button));
    buttonAdded_.Raise(buttons_.back());
}

// The pointer parameters are optional and tested where they are used. Without ads Play goes
// straight to the level, without progress no level number is set, and without a messenger the
// contact button only logs an error. The reference parameters must outlive the controller.
MainScreenWindowController::MainScreenWindowController(
    MainScreenWindowModel& model, fw::ui::ShowWindowCommandProvider& show,
    fw::ui::ShowModalWindowCommandProvider& showModal, fw::ui::HideWindowCommandProvider& hide,
    levels::IGameStartable& gameStartable, ads::IAdsDisplayService* ads,
    privacy::SupportMessenger* supportMessenger, levels::ILevelProgressSaveable* progress,
    ads::IAdsAvailableService* available)
    : model_(&model),
      show_(&show),
      showModal_(&showModal),
      hide_(&hide),
      gameStartable_(&gameStartable),
      ads_(ads),
      supportMessenger_(supportMessenger),
      progress_(progress),
      available_(available) {}

// Clears the flag here as well as in DoDispose, so a coroutine still waiting stops even when the
// controller is destroyed without being disposed.
MainScreenWindowController::~MainScreenWindowController() {
    *alive_ = false;
}

void MainScreenWindowController::DoInitialize() {
    MainScreenWindowView* view = WindowView();
    if (view == nullptr) {
        return;
    }
    connections_.push_back(view->PlayButtonClick().Connect([this] {
        // A second tap while a play sequence runs is dropped; otherwise it could hide another
        // window and start the level twice.
        if (!busy_) {
            engine::Forget(OnPlay(this, alive_));
        }
    }));
    connections_.push_back(
        view->SettingsButtonClick().Connect([this] { engine::Forget(OnSettings(this, alive_)); }));
    connections_.push_back(view->ContactUsButtonClick().Connect([this] { OnContact(); }));
    // Buttons already in the model are added first and the subscription follows, so a button
    // arrives by the loop or by the signal, but not by both.
    for (const MainScreenButton& button : model_->Buttons()) {
        AddButtonToView(button);
    }
    connections_.push_back(
        model_->ButtonAdded().Connect([this](const MainScreenButton& button) { AddButtonToView(button); }));
}

void MainScreenWindowController::DoDispose() {
    connections_.clear();
    *alive_ = false;
}

void MainScreenWindowController::AddButtonToView(const MainScreenButton& button) {
    MainScreenWindowView* view = WindowView();
    if (view == nullptr) {
        return;
    }
    engine::ui::Button& made = view->AddButton(button);
    // Takes over the view's present state, so a button added while Play has the screen locked is
    // locked as well.
    made.SetInteractable(view->Interactable());
    // A button without a handler is still made and shown; it just gets no connection. The lambda
    // below copies the name and the handler, because the model's list may move its elements as it
    // grows.
    if (button.onClick) {
        // A hooked button that throws says so and leaves the main screen as it was.
        connections_.push_back(made.OnClick().Connect([name = button.name, onClick = button.onClick] {
            try {
                onClick();
            } catch (const std::exception& error) {
                engine::log::Error("Main screen: the " + name + " button failed: " + error.what());
            }
        }));
    }
}

engine::Task<void> MainScreenWindowController::ShowWindow() {
    // Counts from 1 at the first show, and the number goes out with the shown signal, so listeners
    // can tell the first show from later ones.
    ++shows_;
    if (MainScreenWindowView* view = WindowView(); view != nullptr && progress_ != nullptr) {
        view->SetLevel(progress_->LevelForView());
    }
    engine::Task<void> shown = BaseWindowController::ShowWindow();
    // Raised as soon as the show has been started, without waiting for the returned task to
    // finish.
    model_->RaiseShown(shows_);
    return shown;
}

// Waits for the ad, but no longer than the given seconds, so an ad that never reports its end
// cannot keep the player from the level. It looks once per frame: started at 100 with a limit of
// 10, it gives up on the first frame at or after 110.
engine::Task<void> MainScreenWindowController::AwaitInterstitial(engine::Task<bool> show, double seconds) {
    engine::MainThreadScheduler* scheduler = engine::MainThreadScheduler::Current();
    // With no scheduler there is no clock and no next frame to wait for, so the show is awaited
    // without a limit.
    if (scheduler == nullptr) {
        co_await show;
        co_return;
    }
    const double deadline = scheduler->Now() + seconds;
    while (!show.IsDone()) {
        if (scheduler->Now() >= deadline) {
            engine::log::Error("Main screen: the interstitial at \"main_screen\" did not end within " +
                               std::to_string(static_cast<int>(seconds)) + " seconds; the level starts");
            // Destroying it would cut the ads service's show short; it finishes on its own.
            engine::Forget(std::move(show));
            co_return;
        }
        co_await scheduler->NextFrame();
    }
    // The result (shown or not) does not change what Play does.
}

// The whole Play sequence. The lock taken at the start is undone according to how far it got: an
// error before the hide unlocks the screen in place, an error after it shows the screen again.
engine::Task<void> MainScreenWindowController::OnPlay(MainScreenWindowController* self,
                                                      std::shared_ptr<bool> alive) {
    // Comes before the busy mark and the view lock, so this early return leaves the screen ready
    // for the next tap.
    if (!OnTop(*self->hide_, self)) {
        // A hide would take the window above off the stack instead of this one.
        engine::log::Info("Main screen: play waits until the window over the main screen is closed");
        co_return;
    }
    self->busy_ = true;
    if (MainScreenWindowView* view = self->WindowView()) {
        view->SetViewInteractable(false);
    }
    bool hidden = false;
    std::string failure;
    try {
        // Raised inside the try, so a listener that throws leads to the recovery below and does
        // not leave the screen locked.
        self->model_->RaisePlayPressed();
        // The placement rules decide: the display service shows whatever the SDK has loaded, even with
        // interstitials switched off remotely or no network.
        if (self->ads_ != nullptr && InterstitialAllowed(self->available_)) {
            engine::Task<bool> show = self->ads_->ShowInterstitialAsync(std::string(kMainScreenPlacement));
            engine::Task<void> wait =
                AwaitInterstitial(std::move(show), self->model_->interstitialWaitSeconds);
            co_await wait;
            // Each wait is followed by this test, because the window may be disposed meanwhile and
            // self must not be used then.
            if (!*alive) {
                co_return;
            }
        }
        engine::Task<void> hide = self->hide_->Create()->Execute();
        // Set once the hide has been issued and before it is awaited. If the hide fails halfway
        // the window may already be off the stack, and unlocking its view alone would not bring it
        // back.
        hidden = true;
        co_await hide;
        if (!*alive) {
            co_return;
        }
        // The level starts before the game screen is shown, so the level data that screen draws is
        // already that of the started run.
        self->gameStartable_->StartLevel();
        engine::Task<void> game = self->show_->Create()->Execute<GameScreenWindowController>();
        co_await game;
    } catch (const std::exception& error) {
        // Only the text is kept, so that success and failure both pass the flag test and the busy
        // reset below.
        failure = error.what();
    }
    if (!*alive) {
        co_return;
    }
    self->busy_ = false;
    if (failure.empty()) {
        co_return;
    }
    engine::log::Error("Main screen: play failed: " + failure + "; the main screen takes input again");
    // The main screen is still on the stack here, so undoing the lock is enough.
    if (!hidden) {
        if (MainScreenWindowView* view = self->WindowView()) {
            view->SetViewInteractable(true);
        }
        co_return;
    }
    // The main screen left the stack: it comes back (and takes input once shown).
    try {
        engine::Forget(self->show_->Create()->Execute<MainScreenWindowController>());
    } catch (const std::exception& error) {
        engine::log::Error(std::string("Main screen: cannot show the main screen again: ") + error.what());
    }
}

// Opens the configured settings window modally over the main screen. The main screen is not locked
// or hidden, and a failure is logged without changing it.
engine::Task<void> MainScreenWindowController::OnSettings(MainScreenWindowController* self,
                                                          std::shared_ptr<bool> alive) {
    const std::optional<fw::ui::WindowType>& window = self->model_->SettingsWindow();
    if (!window.has_value()) {
        engine::log::Info("Main screen: no settings window is installed");
        co_return;
    }
    // A copy, because the type is named again in the error message after the wait, when the
    // reference into the model may no longer hold.
    const fw::ui::WindowType type = *window;
    try {
        engine::Task<void> shown = self->showModal_->Create()->Execute(type);
        co_await shown;
    } catch (const std::exception& error) {
        if (*alive) {
            engine::log::Error("Main screen: cannot open the settings window " + type.Name() + ": " +
                               error.what());
        }
    }
}

void MainScreenWindowController::OnContact() {
    if (supportMessenger_ == nullptr) {
        engine::log::Error("Main screen: no support messenger is bound, the contact button does nothing");
        return;
    }
    // Runs on by itself; nothing here waits for its end or reads its result.
    engine::Forget(supportMessenger_->StartMessaging());
}

// ---- game screen

GameScreenWindowData GameScreenWindowModel::GetData() const {
    // Read from the level progress at each call, so the result is a snapshot and has to be fetched
    // again after a stage or a restart.
    GameScreenWindowData data;
    data.CurrentLevel = levelProgressSaveable_->LevelForView();
    data.StageNumber = levelProgressSaveable_->Stage();
    data.StagesCount = levelProgressSaveable_->TotalStagesCount();
    data.ShowStageBar = levelProgressSaveable_->ShouldShowStagesBar();
    return data;
}

// The pointer parameters are optional. Without end windows the game screen simply leaves when the
// level ends, without a restartable the restart button only hides and shows the screen, and
// without level control the two test buttons do nothing.
GameScreenWindowController::GameScreenWindowController(
    GameScreenWindowModel& model, fw::ui::HideWindowCommandProvider& hide,
    fw::ui::ShowWindowCommandProvider& show, app::RootVfxController* vfx, levels::IGameEvents& gameEvents,
    levels::IGameRestartable* gameRestartable, levels::ITestLevelControl* levelControl,
    ads::IAdsDisplayService* ads, IGameScreenEndWindows* endWindows, ads::IAdsAvailableService* available)
    : model_(&model),
      hide_(&hide),
      show_(&show),
      vfx_(vfx),
      gameEvents_(&gameEvents),
      gameRestartable_(gameRestartable),
      levelControl_(levelControl),
      ads_(ads),
      endWindows_(endWindows),
      available_(available) {}

GameScreenWindowController::~GameScreenWindowController() {
    *alive_ = false;
    // DoDispose clears this mark after it unsubscribes, so the subscription is given up once,
    // whether or not the controller was disposed before destruction. The game events must still
    // exist at that point.
    if (subscribed_) {
        gameEvents_->UnsubscribeGameEvents(*this);
    }
}

void GameScreenWindowController::DoInitialize() {
    // Subscribed before the view is looked up, so level events are handled even when there is no
    // view.
    gameEvents_->SubscribeGameEvents(*this);
    subscribed_ = true;
    GameScreenWindowView* view = WindowView();
    if (view == nullptr) {
        return;
    }
    connections_.push_back(view->RestartButtonClick().Connect([this] {
        // Locked at the tap and not inside the coroutine, so a second tap on restart is not taken
        // while the first one runs.
        if (GameScreenWindowView* v = WindowView()) {
            v->SetViewInteractable(false);
        }
        engine::Forget(OnRestart(this, alive_));
    }));
    connections_.push_back(view->VictoryButtonClick().Connect([this] {
        if (levelControl_ != nullptr) {
            levelControl_->Victory();
        }
    }));
    connections_.push_back(view->LooseButtonClick().Connect([this] {
        if (levelControl_ != nullptr) {
            levelControl_->Loose();
        }
    }));
    connections_.push_back(view->InterstitialButtonClick().Connect([this] { RequestInterstitial(); }));
}

void GameScreenWindowController::DoDispose() {
    connections_.clear();
    if (subscribed_) {
        gameEvents_->UnsubscribeGameEvents(*this);
        subscribed_ = false;
    }
    *alive_ = false;
}

// Buttons and level data are set before the base class starts the show, so the screen does not
// appear with the previous level's state.
engine::Task<void> GameScreenWindowController::ShowWindow() {
    if (GameScreenWindowView* view = WindowView()) {
        view->ShowButtons(model_->showRestartButton, model_->showTestButtons);
        view->Draw(model_->GetData());
    }
    return BaseWindowController::ShowWindow();
}

engine::Task<void> GameScreenWindowController::HideWindow() {
    if (GameScreenWindowView* view = WindowView()) {
        // The bar's own hide starts first and then runs alongside the window's; it is not waited
        // for.
        view->HideStageBar();
    }
    return BaseWindowController::HideWindow();
}

// Asks under the same placement as the main screen and obeys the same rules. Unlike Play it does
// not wait, so the run goes on whether or not an ad appears.
void GameScreenWindowController::RequestInterstitial() {
    if (ads_ != nullptr && InterstitialAllowed(available_)) {
        engine::Forget(ads_->ShowInterstitialAsync(std::string(kMainScreenPlacement)));
    }
}

void GameScreenWindowController::LevelCompleted() {
    engine::Forget(OnCompleted(this, alive_));
}

void GameScreenWindowController::LevelFailed() {
    engine::Forget(OnFailed(this, alive_));
}

void GameScreenWindowController::StageCompleted() {
    // One snapshot serves both the bar and the interstitial test below, so the two cannot see
    // different stages.
    const GameScreenWindowData data = model_->GetData();
    if (GameScreenWindowView* view = WindowView(); view != nullptr && data.ShowStageBar) {
        view->UpdateData(data);
    }
    // The last stage's completion is the level's: its end window comes next, and an interstitial asked
    // for now would show over it.
    if (model_->interstitialOnStage && data.StageNumber + 1 < data.StagesCount) {
        // Stages count from 0. With three stages, completing stage 0 or 1 gives 1 or 2, both below
        // 3, and asks for an ad; completing stage 2 gives 3 and does not. A level with a single
        // stage therefore never asks here.
        RequestInterstitial();
    }
}

// Plays the victory effect, locks the view, takes the game screen off the stack and opens the
// victory window. The effect and the lock happen before the first wait, so they take hold in the
// same call that reported the level's end.
engine::Task<void> GameScreenWindowController::OnCompleted(GameScreenWindowController* self,
                                                           std::shared_ptr<bool> alive) {
    if (self->vfx_ != nullptr) {
        self->vfx_->PlayVictoryEffect();
    }
    if (GameScreenWindowView* view = self->WindowView()) {
        view->SetViewInteractable(false);
    }
    try {
        // Only this window leaves: a hide with another window on top would close that one.
        if (OnTop(*self->hide_, self)) {
            engine::Task<void> hide = self->hide_->Create()->Execute();
            co_await hide;
        }
        // The flag is read first and guards the access to self, since the hide may have been
        // followed by the controller's end.
        if (*alive && self->endWindows_ != nullptr) {
            engine::Task<void> victory = self->endWindows_->ShowVictoryWindow();
            co_await victory;
        }
    } catch (const std::exception& error) {
        if (*alive) {
            engine::log::Error(std::string("Game screen: the level's end failed: ") + error.what());
        }
    }
}

// Same order as for a completed level, hide and then end window, but without the effect and
// without locking the view.
engine::Task<void> GameScreenWindowController::OnFailed(GameScreenWindowController* self,
                                                        std::shared_ptr<bool> alive) {
    try {
        if (OnTop(*self->hide_, self)) {
            engine::Task<void> hide = self->hide_->Create()->Execute();
            co_await hide;
        }
        if (*alive && self->endWindows_ != nullptr) {
            engine::Task<void> restart = self->endWindows_->ShowRestartWindow();
            co_await restart;
        }
    } catch (const std::exception& error) {
        if (*alive) {
            engine::log::Error(std::string("Game screen: the level's failure failed to show: ") +
                               error.what());
        }
    }
}

// Hides the game screen, restarts the level, redraws and shows the screen again. Unlike the
// level's end it recovers from an error by showing the game screen once more, because no other
// window would follow to take the player on.
engine::Task<void> GameScreenWindowController::OnRestart(GameScreenWindowController* self,
                                                         std::shared_ptr<bool> alive) {
    std::string failure;
    try {
        if (OnTop(*self->hide_, self)) {
            engine::Task<void> hide = self->hide_->Create()->Execute();
            co_await hide;
        }
        // Disposed during the hide: the level is not restarted and no window is shown.
        if (!*alive) {
            co_return;
        }
        if (self->gameRestartable_ != nullptr) {
            engine::Task<void> restart = self->gameRestartable_->RestartLevel();
            co_await restart;
        }
        if (!*alive) {
            co_return;
        }
        // Draws after the restart has finished, so the view holds the restarted level's stage and
        // number before the show command runs.
        if (GameScreenWindowView* view = self->WindowView()) {
            view->Draw(self->model_->GetData());
        }
        engine::Task<void> shown = self->show_->Create()->Execute<GameScreenWindowController>();
        co_await shown;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // The flag is tested after the text because self is used again in the recovery. The recovery
    // has its own try, as creating or running the show command can throw once more and nobody
    // awaits this coroutine.
    if (!failure.empty() && *alive) {
        engine::log::Error("Game screen: restart failed: " + failure + "; the game screen shows again");
        try {
            engine::Forget(self->show_->Create()->Execute<GameScreenWindowController>());
        } catch (const std::exception& error) {
            engine::log::Error(std::string("Game screen: cannot show the game screen again: ") +
                               error.what());
        }
    }
}

}  // namespace fw::screens
