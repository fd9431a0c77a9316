/*
 * Plays out a dependency check on a worker thread and records events once it has succeeded. The
 * atomic `available_` carries the outcome from the worker to LogEvent.
 */
#include <sdk/app_platform/app_platform.h>

#include <chrono>
#include <stdexcept>

namespace sdk::app_platform {

std::string_view ToString(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "UnavailableOther";
}

AppPlatformSdk::~AppPlatformSdk() {
    // The worker reads this object's members, so they must outlive it; destruction therefore
    // blocks through any remaining delay and the handler.
    if (worker_.joinable()) {
        worker_.join();
    }
}

void AppPlatformSdk::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onComplete) {
    // A finished thread stays joinable until joined, so a call after the first check has completed
    // is ignored too.
    if (worker_.joinable() || options_.neverCompletes) {
        return;
    }
    worker_ = std::thread([this, done = std::move(onComplete)] {
        if (options_.completeAfterMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(options_.completeAfterMs));
        }
        const DependencyStatus status = options_.dependencyStatus;
        // Set before the handler runs, so whoever it informs of success can already log events.
        available_ = status == DependencyStatus::Available;
        if (done) {
            done(status);
        }
    });
}

void AppPlatformSdk::LogEvent(std::string_view name, std::span<const Parameter> parameters) {
    if (!available_) {
        throw std::logic_error("app platform: event before the dependency check succeeded");
    }
    std::string line;
    // At the cap, the oldest entry's string is reused for the new line.
    if (events_.size() == kKeptEvents) {
        line = std::move(events_.front());
        events_.pop_front();
    }
    line.assign(name);
    line += '(';
    line += std::to_string(parameters.size());
    line += ')';
    events_.push_back(std::move(line));
    ++eventCount_;
}

}  // namespace sdk::app_platform
