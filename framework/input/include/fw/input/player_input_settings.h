#pragma once
// PlayerInputSettings: the designer values of the touch gestures (asset "PlayerInputSettings.json").

#include <engine/json/asset_reader.h>

#include <cmath>
#include <filesystem>
#include <string_view>

namespace fw::input {

class PlayerInputSettings {
  public:
    static constexpr std::string_view kTypeName = "Input.PlayerInputSettings";
    // The resources name the installer reads it under.
    static constexpr std::string_view kResourceName = "PlayerInputSettings";

    PlayerInputSettings() = default;
    PlayerInputSettings(float moveThreshold, float holdDelay)
        : moveThreshold_(moveThreshold), holdDelay_(holdDelay) {}

    // Smallest drag, as a fraction of the screen size, that counts as a move.
    float MoveThreshold() const { return moveThreshold_; }
    // Seconds a finger rests after its last move before it holds.
    float HoldDelay() const { return holdDelay_; }

    template <class V>
    void Fields(V& v) {
        v("moveThreshold", moveThreshold_);
        v("holdDelay", holdDelay_);
    }
    void Validate(engine::json::AssetIssues& issues) const {
        if (!std::isfinite(moveThreshold_) || moveThreshold_ < 0.0f) {
            issues.Add("moveThreshold", "must be a number of at least 0");
        }
        if (!std::isfinite(holdDelay_) || holdDelay_ < 0.0f) {
            issues.Add("holdDelay", "must be a number of seconds of at least 0");
        }
    }

  private:
    float moveThreshold_ = 0.01f;
    float holdDelay_ = 0.2f;
};

// Reads "<assetsDir>/PlayerInputSettings.json"; AssetError names the file, the member and the reason.
PlayerInputSettings LoadPlayerInputSettings(const std::filesystem::path& assetsDir);

}  // namespace fw::input
