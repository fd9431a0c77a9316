/*
 * Turns a haptic type into its name and, in place of a vibration, logs that name.
 */
#include <sdk/haptics/haptics.h>

#include <engine/log.h>

#include <string>

namespace sdk::haptics {

std::string_view HapticTypeName(HapticTypes type) {
    switch (type) {
        case HapticTypes::Selection:
            return "Selection";
        case HapticTypes::Success:
            return "Success";
        case HapticTypes::Warning:
            return "Warning";
        case HapticTypes::Failure:
            return "Failure";
        case HapticTypes::LightImpact:
            return "LightImpact";
        case HapticTypes::MediumImpact:
            return "MediumImpact";
        case HapticTypes::HeavyImpact:
            return "HeavyImpact";
        case HapticTypes::None:
            return "None";
    }
    // Reached by a number cast to the enumeration without a matching case. With no default label
    // above, compilers can warn when a new enumerator lacks its name.
    return "Unknown";
}

void DesktopHapticPlayer::Play(HapticTypes type) {
    if (type == HapticTypes::None) {
        return;
    }
    std::string line = "Haptic pattern: ";
    line += HapticTypeName(type);
    engine::log::Info(line);
}

}  // namespace sdk::haptics
