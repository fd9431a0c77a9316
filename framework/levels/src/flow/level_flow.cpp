/*
 * Ties the code that ends a level to the flow waiting for its end through one completion result
 * per run. BeginLevel creates the result, AwaitLevelResult hands out its task, and Victory or
 * Loose settles it. Those two report nothing themselves: the waiting flow calls LevelCompleted,
 * which informs analytics first and then fires the game event.
 */
#include <fw/levels/flow/level_flow.h>

#include <engine/core/game_object.h>
#include <engine/core/scene.h>
#include <engine/log.h>

namespace fw::levels {

void AbstractLevelController::Initialize() {
    engine::Forget(LoadLevelLogged(this));
}

engine::Task<void> AbstractLevelController::LoadLevelLogged(AbstractLevelController* self) {
    // The call itself sits inside the try because a LoadLevel that is no coroutine can throw
    // before it returns a task.
    try {
        engine::Task<void> load = self->LoadLevel();
        co_await load;
    } catch (const engine::OperationCanceled&) {
        // Cancellation is not a failed load, so it passes on unlogged.
        throw;
    } catch (const std::exception& error) {
        engine::log::Error(std::string("Level load failed: ") + error.what());
    }
}

void AbstractLevelController::Dispose() {
    if (levelCompletionResult_) {
        levelCompletionResult_->SetCanceled();
        // With the result gone, a later Victory or Loose finds nothing to settle.
        levelCompletionResult_.reset();
    }
}

void AbstractLevelController::BeginLevel() {
    if (levelCompletionResult_) {
        levelCompletionResult_->SetCanceled();  // a level started again replaces the one waiting
    }
    levelCompletionResult_.emplace();
    gameAnalytics_->StartLevel();
}

void AbstractLevelController::StartLevel() {
    BeginLevel();
}

engine::Task<bool> AbstractLevelController::AwaitLevelResult() {
    // Thrown at the call, not through the returned task, since this is no coroutine.
    if (!levelCompletionResult_) {
        throw std::logic_error("AwaitLevelResult before StartLevel");
    }
    return levelCompletionResult_->GetTask();
}

engine::Task<void> AbstractLevelController::RestartLevel() {
    gameAnalytics_->RestartLevel();
    return engine::CompletedTask();
}

engine::Task<void> AbstractLevelController::RestoreLevel() {
    gameAnalytics_->ReviveLevel();
    return engine::CompletedTask();
}

void AbstractLevelController::LevelCompleted(bool result) {
    if (result) {
        gameAnalytics_->CompleteLevel();
        gameObservable_->FireCompleted();
    } else {
        gameAnalytics_->FailLevel();
        gameObservable_->FireFailed();
    }
}

bool AbstractLevelController::CompletePending(bool result) {
    return levelCompletionResult_ && levelCompletionResult_->SetResult(result);
}

void AbstractLevelController::Victory() {
    CompletePending(true);
}

void AbstractLevelController::Loose() {
    CompletePending(false);
}

engine::Task<void> AbstractLevelView::Unload() {
    gameObject().GetScene().Manager().Destroy(gameObject());
    return engine::CompletedTask();
}

}  // namespace fw::levels
