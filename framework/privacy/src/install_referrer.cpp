/*
 * Asks the native install referrer class for attribution details and turns its callback into a
 * task. GetAttributionDetails sets up completionSource_, makes the native calls and starts a
 * timeout; Complete settles the same source when a message is handed to it. One request is current
 * at a time, and generation_ tells a timer whether the request it was started for still is.
 */
#include <fw/privacy/install_referrer.h>

#include <stdexcept>

namespace fw::privacy {

namespace {

engine::Task<void> FailAfter(engine::MainThreadScheduler& scheduler, double seconds,
                             std::weak_ptr<bool> alive, InstallReffererBridge* bridge,
                             std::uint64_t generation,
                             std::optional<engine::TaskCompletionSource<std::string>>* source,
                             std::uint64_t* current) {
    co_await scheduler.Delay(seconds);
    // alive is tested first because the other pointers lead into the bridge, which may be gone
    // after the delay. A timer started for generation 1 also stops here once a second request has
    // made the counter 2.
    if (alive.expired() || *current != generation || !*source) {
        co_return;
    }
    (void)bridge;
    engine::TaskCompletionSource<std::string> pending = **source;
    pending.SetException(std::make_exception_ptr(
        std::runtime_error("the install referrer gave no attribution details within " +
                           std::to_string(static_cast<int>(seconds)) + " s")));
}

}  // namespace

InstallReffererBridge::InstallReffererBridge(sdk::device::NativeBridge& bridge,
                                             engine::MainThreadScheduler& scheduler, double timeoutSeconds)
    : bridge_(bridge), scheduler_(scheduler), timeoutSeconds_(timeoutSeconds) {
    bridge_.RegisterReceiver(kObjectName, [this](const std::string& method, const std::string& message) {
        if (method == "AndroidCallback") {
            AndroidCallback(message);
        } else if (method == "IosCallback") {
            IosCallback(message);
        }
    });
}

InstallReffererBridge::~InstallReffererBridge() {
    // The registered handler captures this, so it must not outlive the object.
    bridge_.UnregisterReceiver(kObjectName);
}

engine::Task<std::string> InstallReffererBridge::GetAttributionDetails() {
    if (completionSource_ && !completionSource_->IsCompleted()) {
        // A new request cancels the one still pending, so that its waiter is not left hanging.
        engine::TaskCompletionSource<std::string> replaced = *completionSource_;
        replaced.SetCanceled();
    }
    completionSource_.emplace();
    const std::uint64_t generation = ++generation_;
    // Taken before the native calls, so the caller's task is in place even if the answer arrives
    // during them.
    engine::Task<std::string> answer = completionSource_->GetTask();
    if (!activityContext_) {
        activityContext_ = bridge_.CurrentActivity();
    }
    try {
        bridge_.CallStatic(sdk::device::NativeBridge::kReferrerClass, "SetContext", {*activityContext_});
        bridge_.CallStatic(sdk::device::NativeBridge::kReferrerClass, "GetAttributionDetails");
    } catch (...) {
        // A failed start leaves no pending source and comes back as a failed task, not as a thrown
        // exception.
        completionSource_.reset();
        return engine::FromException<std::string>(std::current_exception());
    }
    // Zero or a negative value turns the timeout off.
    if (timeoutSeconds_ > 0.0) {
        engine::Forget(FailAfter(scheduler_, timeoutSeconds_, alive_, this, generation, &completionSource_,
                                 &generation_),
                       &scheduler_);
    }
    return answer;
}

void InstallReffererBridge::Complete(const std::string& message) {
    // Messages without a pending request, such as late or repeated ones, are dropped.
    if (!completionSource_ || completionSource_->IsCompleted()) {
        return;
    }
    engine::TaskCompletionSource<std::string> pending = *completionSource_;
    if (message.size() > kMaxDetailsBytes) {
        pending.SetException(std::make_exception_ptr(
            std::runtime_error("the install referrer's attribution details are over " +
                               std::to_string(kMaxDetailsBytes) + " bytes")));
        return;
    }
    pending.SetResult(message);
}

}  // namespace fw::privacy
