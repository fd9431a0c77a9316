#pragma once
// Frame-rate policy: weak devices run at 30 frames per second, the rest at 60.

#include <engine/core/application.h>
#include <engine/di/container.h>
#include <engine/di/roles.h>

#include <optional>
#include <string_view>

namespace engine {
class Player;
}

namespace fw::app {

// Classifies a world's device from its operating-system description. On Android the description carries the
// API level after a hyphen ("API-28"); levels below 27 are weak. A description without a readable level
// (every desktop) gives an unknown level and a device that is not weak.
class IsDeviceWeakChecker {
  public:
    static constexpr int kFirstStrongApiLevel = 27;
    static constexpr int kUnknownApiLevel = -1;

    // Level, or kUnknownApiLevel.
    static int AndroidApiLevel(const engine::DeviceInfo& device);
    static bool IsDeviceWeak(const engine::DeviceInfo& device);

    struct Classification {
        int androidAPILevel = kUnknownApiLevel;
        bool isDeviceWeak = false;
    };
    // The rule itself: the three characters after the first "-", blanks around the number allowed.
    static std::optional<int> ParseApiLevel(std::string_view operatingSystem);
    static Classification Classify(std::string_view operatingSystem);
};

// Sets its world's frame rate from that world's device once the project container is built.
class QualityController final : public engine::di::IInitializable {
  public:
    using Inject = engine::di::Ctor<engine::Player&>;
    explicit QualityController(engine::Player& player);

    void Initialize() override { UpdateTargetFrameRate(); }
    void UpdateTargetFrameRate() { UpdateTargetFrameRate(IsDeviceWeakChecker::IsDeviceWeak(*device_)); }
    void UpdateTargetFrameRate(bool deviceIsWeak) {
        application_->SetTargetFrameRate(deviceIsWeak ? 30 : 60);
    }

  private:
    engine::Application* application_;
    const engine::DeviceInfo* device_;
};

}  // namespace fw::app
