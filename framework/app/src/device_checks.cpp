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
    std::string_view field = operatingSystem.substr(dash + 1, 3);
    while (!field.empty() && std::isspace(static_cast<unsigned char>(field.front()))) {
        field.remove_prefix(1);
    }
    while (!field.empty() && std::isspace(static_cast<unsigned char>(field.back()))) {
        field.remove_suffix(1);
    }
    int level = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), level);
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

const IsDeviceWeakChecker::Classification& IsDeviceWeakChecker::Get() {
    static const Classification classification = [] {
        engine::Player* player = engine::Player::Current();
        return Classify(player != nullptr ? std::string_view(player->Device().operatingSystem)
                                          : std::string_view());
    }();
    return classification;
}

int IsDeviceWeakChecker::AndroidApiLevel() {
    return Get().androidAPILevel;
}
bool IsDeviceWeakChecker::IsDeviceWeak() {
    return Get().isDeviceWeak;
}

}  // namespace fw::app
