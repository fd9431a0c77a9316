/*
 * Saves the data container when the application loses focus and again at teardown; gaining focus
 * does nothing. GameController does the same but tolerates a missing container, while
 * AppController disconnects its focus handler before the last save.
 */
#include <fw/app/app_controller.h>

namespace fw::app {

void AppController::Initialize() {
    focusConnection_ = monoEventsBroadcaster_->ApplicationFocus().Connect(
        [this](bool hasFocus) { OnApplicationFocus(hasFocus); });
}

void AppController::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus) {
        dataContainer_->Save();
    }
}

void AppController::Dispose() {
    focusConnection_.Disconnect();
    dataContainer_->Save();
}

void GameController::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus && _dataContainer != nullptr) {
        _dataContainer->Save();
    }
}

void GameController::OnDestroy() {
    if (_dataContainer != nullptr) {
        _dataContainer->Save();
    }
}

}  // namespace fw::app
