#pragma once
// The social SDK: initialised asynchronously (the completion handler runs later, through the host's
// timer), told when the app is activated, and logging app events with an optional value to sum and a
// parameter table. Events logged before it is initialised are refused, as the real kind does.
//
// Stand-in behaviour (SocialOptions): `initThrows` throws from Init; `initFails` completes without being
// initialised (every later Init tries again); `readyAfterSeconds` delays the completion on the host's
// timer; `neverReady` never completes. Main thread only; the timer must call back on the main thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace sdk::social {

using Value = std::variant<std::string_view, std::int64_t, double, bool>;
struct Param {
    std::string_view name;
    Value value;
};

struct SocialOptions {
    bool initThrows = false;
    bool initFails = false;
    bool neverReady = false;
    double readyAfterSeconds = 0.0;
};

// Runs `work` after `seconds` on the host's main thread.
using Timer = std::function<void(double seconds, std::function<void()> work)>;

class SocialSdk {
  public:
    static constexpr std::size_t kKeptEvents = 256;

    SocialSdk(SocialOptions options, Timer timer) : options_(options), timer_(std::move(timer)) {}

    bool IsInitialized() const { return initialized_; }
    // Starts initialisation; `onInitComplete` runs once it ends, whether it succeeded or not (read
    // IsInitialized). Throws std::runtime_error when told to.
    void Init(std::function<void()> onInitComplete);
    // Throws std::logic_error when not initialised.
    void ActivateApp();
    int ActivationCount() const { return activations_; }
    // Throws std::logic_error when not initialised.
    void LogAppEvent(std::string_view name, std::optional<double> valueToSum,
                     std::span<const Param> parameters);

    const std::deque<std::string>& Events() const { return events_; }
    std::uint64_t EventCount() const { return eventCount_; }

  private:
    SocialOptions options_;
    Timer timer_;
    bool initialized_ = false;
    int activations_ = 0;
    std::deque<std::string> events_;
    std::uint64_t eventCount_ = 0;
};

}  // namespace sdk::social
