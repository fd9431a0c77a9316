/*
 * Answers requests for the advertising identifier through a posted callback, with either the
 * install's kept UUID or the all-zero one. Settings and consent are read at the time of the
 * request, and the UUID is created and saved the first time it may be given out.
 */
#include <sdk/device/advertising_id.h>

#include <random>

namespace sdk::device {

std::string MakeUuid() {
    std::random_device device;
    std::uint8_t bytes[16];
    for (std::size_t i = 0; i < sizeof bytes; i += 4) {
        const std::uint32_t word = device();
        for (std::size_t j = 0; j < 4; ++j) {
            bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, 36 characters in
        // all, the length InstallId checks for.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out.push_back('-');
        }
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 0x0F]);
    }
    return out;
}

AdvertisingIdService::AdvertisingIdService(engine::Prefs& prefs, engine::MainThreadScheduler& scheduler,
                                           AdvertisingIdSettings settings)
    : prefs_(prefs), scheduler_(scheduler), settings_(settings) {}

std::string AdvertisingIdService::InstallId() {
    std::string id = prefs_.GetString(kPrefsKey);
    // A stored value of another length is replaced, and the new one is saved at once so that later
    // runs find it.
    if (id.size() != 36) {
        id = MakeUuid();
        prefs_.SetString(kPrefsKey, id);
        prefs_.Save();
    }
    return id;
}

bool AdvertisingIdService::RequestAdvertisingIdentifier(Callback callback) {
    if (!settings_.supported) {
        return false;
    }
    if (settings_.neverAnswers) {
        return true;
    }
    const bool tracking = !settings_.limitedTracking && consent_.AdsAllowed();
    // InstallId runs only when tracking is allowed, so no identifier is made or stored before
    // that.
    std::string id = tracking ? InstallId() : std::string(kLimitedId);
    std::weak_ptr<bool> alive = alive_;
    scheduler_.Post([alive, callback = std::move(callback), id = std::move(id), tracking] {
        if (!alive.expired() && callback) {
            callback(id, tracking, {});
        }
    });
    return true;
}

}  // namespace sdk::device
