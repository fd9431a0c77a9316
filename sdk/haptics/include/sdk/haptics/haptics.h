#pragma once
// The haptics library: plays short vibration patterns of a few fixed kinds.
//
// IHapticPlayer is what the framework calls; DesktopHapticPlayer is the implementation for machines
// without a vibration motor and writes the pattern it was asked for to the log ("Haptic pattern: Success").
// A phone build would bind a player that calls the platform's feedback API instead.

#include <cstdint>
#include <string_view>

namespace sdk::haptics {

enum class HapticTypes : std::int32_t {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    None = 7,
};

// "Selection", "Success", ...; a value outside the enumeration gives "Unknown".
std::string_view HapticTypeName(HapticTypes type);

class IHapticPlayer {
  public:
    virtual ~IHapticPlayer() = default;
    virtual void Play(HapticTypes type) = 0;
};

// Owned by whoever creates it (the container that binds it); holds no state.
class DesktopHapticPlayer final : public IHapticPlayer {
  public:
    // Logs "Haptic pattern: <name>" at information level; None plays nothing and logs nothing.
    void Play(HapticTypes type) override;
};

}  // namespace sdk::haptics
