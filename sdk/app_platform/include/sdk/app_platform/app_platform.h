#pragma once
// The app-platform SDK: before anything else it checks (and would repair) the native dependencies it
// needs, asynchronously; the completion handler runs on the SDK's own worker thread, not the caller's.
// It has a crash-report collection switch and logs events with typed parameters (string, integer,
// floating point; no booleans).
//
// Stand-in behaviour (PlatformOptions): `dependencyStatus` is what the check reports; `neverCompletes`
// leaves the check pending for good; `completeAfterMs` delays the completion (real milliseconds, on the
// worker). The destructor waits for the worker. LogEvent before a successful check throws, as the real
// kind fails. Everything but the check's completion runs on the main thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

namespace sdk::app_platform {

enum class DependencyStatus : std::uint8_t {
    Available,
    UnavailableDisabled,
    UnavailableMissing,
    UnavailableOther
};
std::string_view ToString(DependencyStatus status);

using Value = std::variant<std::string_view, std::int64_t, double>;
struct Parameter {
    std::string_view name;
    Value value;
};

struct PlatformOptions {
    DependencyStatus dependencyStatus = DependencyStatus::Available;
    bool neverCompletes = false;
    int completeAfterMs = 0;
};

class AppPlatformSdk {
  public:
    static constexpr std::size_t kKeptEvents = 256;

    explicit AppPlatformSdk(PlatformOptions options = {}) : options_(options) {}
    ~AppPlatformSdk();
    AppPlatformSdk(const AppPlatformSdk&) = delete;
    AppPlatformSdk& operator=(const AppPlatformSdk&) = delete;

    // Starts the check; `onComplete` runs once, on the worker thread. A second call while one runs is
    // ignored.
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onComplete);

    void SetCrashCollectionEnabled(bool enabled) { crashCollection_ = enabled; }
    bool IsCrashCollectionEnabled() const { return crashCollection_; }

    // Throws std::logic_error when the dependencies were not found available.
    void LogEvent(std::string_view name, std::span<const Parameter> parameters);

    const std::deque<std::string>& Events() const { return events_; }
    std::uint64_t EventCount() const { return eventCount_; }

  private:
    PlatformOptions options_;
    std::atomic<bool> available_{false};
    std::atomic<bool> crashCollection_{false};
    std::thread worker_;
    std::deque<std::string> events_;
    std::uint64_t eventCount_ = 0;
};

}  // namespace sdk::app_platform
