/*
 * Runs what happens after a level ends: paying the reward and moving on after a win, or restarting
 * or reviving after a loss. Views forward button taps as signals; controllers answer each with a
 * coroutine that waits for ads, loading and window navigation in turn. Each coroutine carries a
 * shared flag that Dispose clears, and tests it after a wait before going on with the controller.
 * Showing a window unlocks it and redraws it from the model and the current ad availability. The
 * victory model pays before the first wait, so the payment does not depend on how the navigation
 * ends.
 */
#include <fw/screens/end_windows.h>

#include <engine/core/game_object.h>
#include <engine/log.h>
#include <engine/ui/pointer_events.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace fw::screens {

namespace {

// A button that was never set or is already destroyed is skipped, so a view may leave out buttons.
void Show(engine::WeakRef<engine::ui::Button>& button, bool on) {
    if (engine::ui::Button* b = button.Get()) {
        b->gameObject().SetActive(on);
    }
}

// Both switches move together: the group stops reacting and also stops catching raycasts while it
// is off.
void Interactable(engine::WeakRef<engine::ui::CanvasGroup>& group, bool on) {
    if (engine::ui::CanvasGroup* g = group.Get()) {
        g->SetInteractable(on);
        g->SetBlocksRaycasts(on);
    }
}

// The lambda keeps a reference to the signal, so the signal must outlive the returned connection.
// The callers here pass members of the same view that stores the connection. A missing button
// gives an empty connection.
engine::ScopedConnection Forward(engine::WeakRef<engine::ui::Button>& button, engine::Signal<>& signal) {
    if (engine::ui::Button* b = button.Get()) {
        return b->OnClick().Connect([&signal] { signal.Raise(); });
    }
    return {};
}

// A product too large for the wallet's int is paid as the largest int rather than wrapping negative.
int Multiplied(int count, int multiplier) {
    // The product is formed in 64 bits before it is clamped. A count of 50 with multiplier 3 gives
    // 150, a multiplier of 0 or less counts as 1 and gives 50, and 2000000000 times 2 is cut to
    // 2147483647.
    const std::int64_t product = static_cast<std::int64_t>(count) * std::max(multiplier, 1);
    return static_cast<int>(
        std::clamp<std::int64_t>(product, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// ---- VictoryWindowModel

VictoryWindowData VictoryWindowModel::WindowData() const {
    // With no reward data the window gets default values instead of reading through a null
    // pointer.
    const std::shared_ptr<levels::LevelRewardData>& reward = levelProgressSaveable_->RewardData();
    if (reward == nullptr) {
        return {};
    }
    return {reward->Count, reward->Multiplier};
}

// Both conditions matter: PayAndAdvance clears the completed mark, so a second call finds nothing
// pending and pays nothing.
bool VictoryWindowModel::RewardPending() const {
    return levelProgressSaveable_->LastLevelCompleted() && levelProgressSaveable_->RewardData() != nullptr;
}

// Pays the wallet, clears the completed mark, starts the next level's load, saves, and then
// announces the payment. All of that happens before it returns; the task handed back covers just
// the load, which the caller awaits when it suits.
engine::Task<void> VictoryWindowModel::PayAndAdvance(int multiplier, std::string_view source) {
    if (!RewardPending()) {
        engine::log::Info("VictoryWindowModel: no reward is pending; nothing paid");
        return engine::CompletedTask();
    }
    // A copy, because the reward is still needed for the announcement at the end, when the level
    // advance may have replaced the stored one.
    const levels::LevelRewardData reward = *levelProgressSaveable_->RewardData();
    const int amount = Multiplied(reward.Count, multiplier);
    userProfileModel_->TryUpdateWallet(reward.ItemId, amount, source);
    // Cleared here as well as by the level advance, so a load that finishes later cannot leave the
    // paid reward pending in a save made meanwhile.
    levelProgressSaveable_->SetLevelCompleted(false);
    engine::Task<void> load = gameLoadable_->LoadNextLevel();
    // Saves after the wallet and the completed mark have both changed, so the two go into the same
    // save. It does not wait for the load to end.
    data_->Save();
    paid_.Raise(RewardPayment{reward.ItemId, amount, std::string(source)});
    return load;
}

// ---- VictoryWindowView

void VictoryWindowView::Bind() {
    buttons_.clear();
    buttons_.push_back(Forward(claimButton, claimButtonClick_));
    buttons_.push_back(Forward(doneButton, windowClick_));
    // Done and continue raise the same signal, so both leave with the plain reward and the
    // controller need not tell them apart.
    buttons_.push_back(Forward(continueButton, windowClick_));
}

void VictoryWindowView::SetViewInteractable(bool value) {
    Interactable(rootCanvasGroup, value);
}

// The reward number is drawn only while an ad can be offered. Claim and done are shown as
// opposites of each other, and the continue button is left as it is.
void VictoryWindowView::SetWindowData(const VictoryWindowData& data, bool rewardedAvailable) {
    if (engine::ui::Text* reward = rewardLabel.Get()) {
        reward->SetText(std::to_string(data.Reward));
        reward->SetEnabled(rewardedAvailable);
    }
    if (engine::ui::Text* multiplier = multiplierLabel.Get()) {
        multiplier->SetText("x" + std::to_string(data.RewardMultiplier));
    }
    Show(claimButton, rewardedAvailable);
    Show(doneButton, !rewardedAvailable);
}

// ---- EndWindowController

void EndWindowController::Dispose() {
    *alive_ = false;
    // With the connections gone no new press can start a sequence. One already waiting finds the
    // flag cleared when it resumes and stops there.
    connections_.clear();
}

// ---- VictoryWindowController

VictoryWindowController::VictoryWindowController(VictoryWindowModel& model, IRewardedAds& ads,
                                                 IEndWindowsNavigation& navigation, VictoryWindowView& view)
    : model_(&model), ads_(&ads), navigation_(&navigation), view_(&view) {
    // The view is locked before the coroutine starts, so the buttons are already dead while the ad
    // or the navigation runs. ShowWindow is what makes them live again.
    OnPress(view.WindowClick(), [this](Alive alive) {
        LockView();
        return OnWindowClick(this, std::move(alive));
    });
    OnPress(view.ClaimButtonClick(), [this](Alive alive) {
        LockView();
        return OnClaimButtonClick(this, std::move(alive));
    });
}

void VictoryWindowController::ShowWindow() {
    VictoryWindowView* view = view_.Get();
    if (view == nullptr) {
        return;
    }
    // Lifts the lock left by an earlier press, since the same controller and view serve level
    // after level.
    Unlock();
    view->SetWindowData(model_->WindowData(), ads_->IsRewardedAvailable(kVictoryPlacement));
    view->SetViewInteractable(true);
    view->gameObject().SetActive(true);
}

void VictoryWindowController::LockView() {
    if (VictoryWindowView* view = view_.Get()) {
        view->SetViewInteractable(false);
    }
}

// Leaves with multiplier 1, the level's own reward.
engine::Task<void> VictoryWindowController::OnWindowClick(VictoryWindowController* self, Alive alive) {
    engine::Task<void> leave = Leave(self, alive, 1, kLevelPassedSource);
    co_await leave;
}

engine::Task<void> VictoryWindowController::OnClaimButtonClick(VictoryWindowController* self, Alive alive) {
    engine::Task<bool> ad = self->ads_->ShowRewardedAsync(kVictoryPlacement);
    const bool rewarded = co_await ad;
    // The controller may have been disposed while the ad played, so the flag is read before self
    // is touched.
    if (!*alive) {
        co_return;
    }
    if (rewarded) {
        // For a reward of 50 with multiplier 3, a watched ad pays 150 and the path below pays 50.
        // The two paths also pass different source names to the wallet.
        const int multiplier = self->model_->WindowData().RewardMultiplier;
        engine::Task<void> leave = Leave(self, alive, multiplier, kAdWatchMultiplySource);
        co_await leave;
        co_return;
    }
    // No reward earned (no ad, a failed show, closed early): the level's own reward is still paid, once;
    // the player won the level and an ad that did not play is no reason to take that away.
    engine::Task<void> leave = Leave(self, alive, 1, kLevelPassedSource);
    co_await leave;
}

// Both ways out of the victory window end here. The payment and the start of the load come first,
// then the window hides while the load goes on.
engine::Task<void> VictoryWindowController::Leave(VictoryWindowController* self, Alive alive, int multiplier,
                                                  std::string_view source) {
    engine::Task<void> load = self->model_->PayAndAdvance(multiplier, source);
    engine::Task<void> hide = self->navigation_->HideCurrentWindow();
    co_await hide;
    // Waiting for the load too means the main screen does not appear before the next level is
    // ready. The hide was awaited first, so the window is already gone during a slow load.
    co_await load;
    if (!*alive) {
        co_return;
    }
    engine::Task<void> main = self->navigation_->ShowMainScreen();
    co_await main;
    self->Finish(alive);
}

// ---- RestartWindowView

void RestartWindowView::Bind() {
    buttons_.clear();
    buttons_.push_back(Forward(restartButton, restartButtonListener_));
    buttons_.push_back(Forward(continueButton, continueButtonListener_));
}

void RestartWindowView::SetViewInteractable(bool value) {
    Interactable(rootCanvasGroup, value);
}

// Continue needs both a revive left in this run and an ad to pay for it; if either is missing,
// restart takes its place.
void RestartWindowView::Draw(const RestartWindowData& data, bool rewardedAvailable) {
    const bool revive = data.ReviveAvailable && rewardedAvailable;
    Show(continueButton, revive);
    Show(restartButton, !revive);
}

// A tap on the window outside its buttons raises the restart button's signal, so it takes the same
// path, with the same one-at-a-time rule.
void RestartWindowView::OnPointerClick(engine::ui::PointerEventData&) {
    restartButtonListener_.Raise();
}

// ---- RestartWindowController

RestartWindowController::RestartWindowController(RestartWindowModel& model, IRewardedAds& ads,
                                                 IEndWindowsNavigation& navigation,
                                                 levels::IGameRestartable& restartable,
                                                 levels::IGameRestorable& restorable, RestartWindowView& view)
    : model_(&model),
      ads_(&ads),
      navigation_(&navigation),
      restartable_(&restartable),
      restorable_(&restorable),
      view_(&view) {
    // One sequence at a time: while continue waits for its ad, a tap on the window (which means
    // restart) would hide and reopen the game screen under the ad, and the ad's end would then act on
    // the wrong window.
    OnPress(view.RestartButtonListener(), [this](Alive alive) { return OnRestart(this, std::move(alive)); });
    OnPress(view.ContinueButtonListener(),
            [this](Alive alive) { return OnContinue(this, std::move(alive)); });
}

void RestartWindowController::ShowWindow() {
    RestartWindowView* view = view_.Get();
    if (view == nullptr) {
        return;
    }
    Unlock();
    // Ad availability is asked anew at each show, as it can differ from one failure to the next.
    view->Draw(model_->GetData(), ads_->IsRewardedAvailable(kRestartPlacement));
    view->SetViewInteractable(true);
    view->gameObject().SetActive(true);
}

// Restarts the level while the window still covers it, and then goes back to the game screen.
engine::Task<void> RestartWindowController::OnRestart(RestartWindowController* self, Alive alive) {
    engine::Task<void> restart = self->restartable_->RestartLevel();
    co_await restart;
    if (!*alive) {
        co_return;
    }
    engine::Task<void> back = BackToTheRun(self, alive);
    co_await back;
}

// The shared last step of restart and continue. The game screen is asked for only after this
// window has left, and the controller accepts presses again after that.
engine::Task<void> RestartWindowController::BackToTheRun(RestartWindowController* self, Alive alive) {
    engine::Task<void> hide = self->navigation_->HideCurrentWindow();
    co_await hide;
    if (!*alive) {
        co_return;
    }
    engine::Task<void> game = self->navigation_->ShowGameScreen();
    co_await game;
    self->Finish(alive);
}

engine::Task<void> RestartWindowController::OnContinue(RestartWindowController* self, Alive alive) {
    // Asked again at the press, since an ad that was ready when the window was drawn may be gone
    // by now. In that case the notice is shown and the level is left untouched.
    if (!self->ads_->IsRewardedAvailable(kRestartPlacement)) {
        engine::Task<void> notice = self->navigation_->ShowNoAdsWindow();
        co_await notice;
        self->Finish(alive);  // the restart window stays, and takes presses again
        co_return;
    }
    engine::Task<bool> ad = self->ads_->ShowRewardedAsync(kRestartPlacement);
    const bool rewarded = co_await ad;
    if (!*alive) {
        co_return;
    }
    // An ad that ends without a reward restarts the level instead of restoring it, so the player
    // returns to a run either way.
    if (rewarded) {
        engine::Task<void> restore = self->restorable_->RestoreLevel();
        co_await restore;
    } else {
        engine::Task<void> restart = self->restartable_->RestartLevel();
        co_await restart;
    }
    // Tested a second time because the restore or restart above was another wait in which the
    // controller could be disposed.
    if (!*alive) {
        co_return;
    }
    engine::Task<void> back = BackToTheRun(self, alive);
    co_await back;
}

}  // namespace fw::screens
