/*
 * Reads the Android API level out of the operating system string and classes the device as weak
 * when that level is below kFirstStrongApiLevel. A string without a readable level keeps the
 * default classification. AndroidApiLevel and IsDeviceWeak each classify afresh, so each call
 * parses and logs again.
 */
#include <fw/app/device_checks.h>

#include <engine/core/player.h>
#include <engine/log.h>

#include <cctype>
#include <charconv>
#include <string>

namespace fw::app {

std::optional<int> IsDeviceWeakChecker::ParseApiLevel(std::string_view operatingSystem) {
    std::size_t dash = operatingSystem.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    // Takes at most three characters after the first dash, then trims spaces. "API-28 (x)" gives
    // "28 " and so 28, while "API-9" gives 9.
    std::string_view field = operatingSystem.substr(dash + 1, 3);
    while (!field.empty() && std::isspace(static_cast<unsigned char>(field.front()))) {
        field.remove_prefix(1);
    }
    while (!field.empty() && std::isspace(static_cast<unsigned char>(field.back()))) {
        field.remove_suffix(1);
    }
    int level = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), level);
    // The whole field has to be a number: leftover characters, an overflow or an empty field mean
    // no level, not a partial one.
    if (error != std::errc{} || end != field.data() + field.size() || field.empty()) {
        return std::nullopt;
    }
    return level;
}

IsDeviceWeakChecker::Classification IsDeviceWeakChecker::Classify(std::string_view operatingSystem) {
    Classification result;
    if (std::optional<int> level = ParseApiLevel(operatingSystem)) {
        result.androidAPILevel = *level;
        result.isDeviceWeak = *level < kFirstStrongApiLevel;
        engine::log::Info("Android API level - " + std::to_string(*level));
    } else {
        engine::log::Info("Android API level - unknown (\"" + std::string(operatingSystem) +
                          "\" carries none); the device is not treated as weak");
    }
    return result;
}

int IsDeviceWeakChecker::AndroidApiLevel(const engine::DeviceInfo& device) {
    return Classify(device.operatingSystem).androidAPILevel;
}
bool IsDeviceWeakChecker::IsDeviceWeak(const engine::DeviceInfo& device) {
    return Classify(device.operatingSystem).isDeviceWeak;
}

QualityController::QualityController(engine::Player& player)
    : application_(&player.App()), device_(&player.Device()) {}

}  // namespace fw::app
