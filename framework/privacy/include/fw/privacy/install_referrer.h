#pragma once
// InstallReffererBridge: asks the native install-referrer library for the install's attribution details
// (an opaque text for the install-attribution analytics event). The native side answers later with a
// message to the object named "InstallReffererBridge"; this service is registered with the bridge under
// that name for the whole run (it lives in the project container, so it survives scene loads).
//
// Two changes from a plain pending answer, so that no caller waits for ever: a request that is replaced
// by a newer one ends as cancelled, and one the native side does not answer within `timeoutSeconds` of
// the scheduler's clock fails. An answer longer than kMaxDetailsBytes fails too (it is forwarded to
// analytics unread, so its size is bounded here).
//
// Ownership: keeps references to the bridge and the scheduler; they must outlive it.

#include <sdk/device/native_bridge.h>

#include <engine/tasks/task.h>

#include <memory>
#include <optional>
#include <string>

namespace fw::privacy {

class InstallReffererBridge {
  public:
    static constexpr const char* kObjectName = "InstallReffererBridge";
    static constexpr std::size_t kMaxDetailsBytes = 8 * 1024;

    InstallReffererBridge(sdk::device::NativeBridge& bridge, engine::MainThreadScheduler& scheduler,
                          double timeoutSeconds = 30.0);
    ~InstallReffererBridge();
    InstallReffererBridge(const InstallReffererBridge&) = delete;
    InstallReffererBridge& operator=(const InstallReffererBridge&) = delete;

    // Errors of the native calls (a missing class or method) propagate to the caller.
    engine::Task<std::string> GetAttributionDetails();
    void AndroidCallback(const std::string& message) { Complete(message); }
    void IosCallback(const std::string& message) { Complete(message); }

  private:
    void Complete(const std::string& message);

    sdk::device::NativeBridge& bridge_;
    engine::MainThreadScheduler& scheduler_;
    double timeoutSeconds_;
    std::optional<sdk::device::NativeObject> activityContext_;
    std::optional<engine::TaskCompletionSource<std::string>> completionSource_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace fw::privacy
