/*
 * Simulates a social SDK whose Init sets the flag that ActivateApp and LogAppEvent require.
 * Without a timer, completion runs inside Init itself.
 */
#include <sdk/social/social.h>

#include <stdexcept>

namespace sdk::social {

void SocialSdk::Init(std::function<void()> onInitComplete) {
    if (options_.initThrows) {
        throw std::runtime_error("social: init threw");
    }
    if (options_.neverReady) {
        return;
    }
    // Captures this, so the object must outlive the timer's pending work.
    auto complete = [this, done = std::move(onInitComplete)] {
        if (!options_.initFails) {
            initialized_ = true;
        }
        if (done) {
            done();
        }
    };
    if (timer_) {
        timer_(options_.readyAfterSeconds, std::move(complete));
    } else {
        complete();
    }
}

void SocialSdk::ActivateApp() {
    if (!initialized_) {
        throw std::logic_error("social: activate before init");
    }
    ++activations_;
}

void SocialSdk::LogAppEvent(std::string_view name, std::optional<double> /*valueToSum*/,
                            std::span<const Param> parameters) {
    if (!initialized_) {
        throw std::logic_error("social: event before init");
    }
    std::string line;
    // At the limit the oldest line is dropped and its string buffer reused. After 300 events, 256
    // lines remain while eventCount_ is 300.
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

}  // namespace sdk::social
