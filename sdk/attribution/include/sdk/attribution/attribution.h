#pragma once
// The install-attribution SDK: initialised with the developer key, an app id and a callback object that
// hears about the install's conversion data, then started. Once started it has a device id of its own
// ("<install millis>-<19 digits>"), which the game's install events carry.
//
// Stand-in behaviour (AttributionOptions): `initThrows` makes InitSdk fail as with a rejected key; the
// conversion callback is called once on StartSdk with an organic install. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

namespace sdk::attribution {

// Receives the conversion data; the SDK keeps a pointer, so it must outlive the SDK's use of it.
class IConversionListener {
  public:
    virtual ~IConversionListener() = default;
    virtual void OnConversionDataSuccess(std::string_view conversionJson) = 0;
};

struct AttributionOptions {
    bool initThrows = false;
};

class AttributionSdk {
  public:
    explicit AttributionSdk(AttributionOptions options = {}, std::uint64_t seed = 0);

    void SetIsDebug(bool debug) { debug_ = debug; }
    bool IsDebug() const { return debug_; }
    // Throws std::invalid_argument for an empty developer key, std::runtime_error when told to fail.
    void InitSdk(std::string_view devKey, std::string_view appId, IConversionListener* listener);
    // Throws std::logic_error when not initialised.
    void StartSdk(std::int64_t nowMillis);
    bool IsStarted() const { return started_; }
    // Empty until started.
    const std::string& GetDeviceId() const { return deviceId_; }

  private:
    AttributionOptions options_;
    std::uint64_t seed_;
    bool debug_ = false;
    bool initialised_ = false;
    bool started_ = false;
    IConversionListener* listener_ = nullptr;
    std::string deviceId_;
};

}  // namespace sdk::attribution
