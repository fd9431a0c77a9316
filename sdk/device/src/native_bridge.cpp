/*
 * Imitates static calls into a native library and the text messages it sends back. CallStatic
 * checks class and method; the attribution request starts a coroutine that waits on the scheduler
 * and then delivers through SendMessage to the receiver registered by name. SetContext must come
 * before GetAttributionDetails.
 */
#include <sdk/device/native_bridge.h>

#include <engine/log.h>
#include <engine/tasks/task.h>

namespace sdk::device {

namespace {

// The details are taken by value because the coroutine outlives the call that starts it; changing
// the settings meanwhile does not alter an answer under way. The bridge may be destroyed during
// the delay, so alive is tested before the pointer is used.
engine::Task<void> AnswerLater(engine::MainThreadScheduler& scheduler, double seconds,
                               std::weak_ptr<bool> alive, NativeBridge* bridge, std::string details) {
    co_await scheduler.Delay(seconds);
    if (!alive.expired()) {
        bridge->SendMessage("InstallReffererBridge", "AndroidCallback", details);
    }
}

}  // namespace

NativeBridge::NativeBridge(engine::MainThreadScheduler& scheduler, InstallReferrerSettings referrer)
    : scheduler_(scheduler), referrer_(std::move(referrer)) {}

NativeBridge::~NativeBridge() = default;

void NativeBridge::CallStatic(std::string_view className, std::string_view method,
                              const std::vector<NativeObject>& args) {
    if (className != kReferrerClass || !referrer_.available) {
        throw NativeCallError("native class not found: " + std::string(className));
    }
    // Recorded before the method and its arguments are checked, so calls that throw below are
    // listed too, while those to a missing class are not.
    calls_.push_back(std::string(className) + "." + std::string(method));
    if (method == "SetContext") {
        if (args.size() != 1) {
            throw NativeCallError("SetContext takes the current activity");
        }
        contextSet_ = true;
        return;
    }
    if (method == "GetAttributionDetails") {
        if (!contextSet_) {
            throw NativeCallError("GetAttributionDetails before SetContext");
        }
        AnswerAttribution();
        return;
    }
    throw NativeCallError("native method not found: " + std::string(className) + "." + std::string(method));
}

void NativeBridge::AnswerAttribution() {
    if (referrer_.neverAnswer) {
        return;
    }
    engine::Forget(AnswerLater(scheduler_, referrer_.answerDelaySeconds, alive_, this, referrer_.details),
                   &scheduler_);
}

void NativeBridge::RegisterReceiver(std::string objectName, MessageReceiver receiver) {
    // Registering a name again replaces its earlier receiver.
    receivers_[std::move(objectName)] = std::move(receiver);
}

void NativeBridge::UnregisterReceiver(const std::string& objectName) {
    receivers_.erase(objectName);
}

bool NativeBridge::SendMessage(const std::string& objectName, const std::string& method,
                               const std::string& message) {
    auto found = receivers_.find(objectName);
    if (found == receivers_.end()) {
        engine::log::Error("native bridge: no object named \"" + objectName + "\" receives " + method);
        return false;
    }
    // Calling the map's own entry would destroy the function while it runs if it erased itself.
    MessageReceiver receiver = found->second;  // the receiver may unregister itself
    receiver(method, message);
    return true;
}

}  // namespace sdk::device
