#pragma once
// Frame-rate policy: weak devices run at 30 frames per second, the rest at 60.

#include <engine/core/application.h>
#include <engine/di/container.h>
#include <engine/di/roles.h>

#include <optional>
#include <string_view>

namespace fw::app {

// Process-wide: classifies the device once, from the operating-system description, the first time it
// is asked. On Android the description carries the API level after a hyphen ("API-28"); levels below 27
// are weak. A description without a readable level (every desktop) gives an unknown level and a device
// that is not weak.
class IsDeviceWeakChecker {
  public:
    static constexpr int kFirstStrongApiLevel = 27;
    static constexpr int kUnknownApiLevel = -1;

    // Level, or kUnknownApiLevel.
    static int AndroidApiLevel();
    static bool IsDeviceWeak();

    struct Classification {
        int androidAPILevel = kUnknownApiLevel;
        bool isDeviceWeak = false;
    };
    // The rule itself: the three characters after the first "-", blanks around the number allowed.
    static std::optional<int> ParseApiLevel(std::string_view operatingSystem);
    static Classification Classify(std::string_view operatingSystem);

  private:
    static const Classification& Get();
};

class QualityController final : public engine::di::IInitializable {
  public:
    using Inject = engine::di::Ctor<engine::Application&>;
    explicit QualityController(engine::Application& application) : application_(&application) {}

    void Initialize() override { UpdateTargetFrameRate(); }
    void UpdateTargetFrameRate() { UpdateTargetFrameRate(IsDeviceWeakChecker::IsDeviceWeak()); }
    void UpdateTargetFrameRate(bool deviceIsWeak) {
        application_->SetTargetFrameRate(deviceIsWeak ? 30 : 60);
    }

  private:
    engine::Application* application_;
};

}  // namespace fw::app
