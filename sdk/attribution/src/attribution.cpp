/*
 * Models install attribution as two ordered steps, InitSdk then StartSdk, the second of which
 * creates the device id and calls the listener before it returns.
 */
#include <sdk/attribution/attribution.h>

#include <random>
#include <stdexcept>

namespace sdk::attribution {

// Seed 0 means a random one; any other value makes the id repeatable for a given start time.
AttributionSdk::AttributionSdk(AttributionOptions options, std::uint64_t seed)
    : options_(options), seed_(seed != 0 ? seed : std::random_device{}()) {}

void AttributionSdk::InitSdk(std::string_view devKey, std::string_view /*appId*/,
                             IConversionListener* listener) {
    if (devKey.empty()) {
        throw std::invalid_argument("attribution: no developer key");
    }
    if (options_.initThrows) {
        throw std::runtime_error("attribution: init rejected");
    }
    listener_ = listener;
    initialised_ = true;
}

void AttributionSdk::StartSdk(std::int64_t nowMillis) {
    if (!initialised_) {
        throw std::logic_error("attribution: start before init");
    }
    if (started_) {
        return;
    }
    started_ = true;
    std::mt19937_64 random(seed_);
    std::string digits = std::to_string(random() % 10'000'000'000'000'000'000ULL);
    // The modulo leaves at most 19 digits, so this count cannot go below zero: 42 gets 17 zeros in
    // front.
    digits.insert(0, 19 - digits.size(), '0');
    deviceId_ = std::to_string(nowMillis) + "-" + digits;
    if (listener_ != nullptr) {
        listener_->OnConversionDataSuccess(R"({"af_status":"Organic"})");
    }
}

}  // namespace sdk::attribution
