#pragma once
// PlayerInputSettings: the designer values of the touch gestures (asset
// "framework/PlayerInputSettings.json", read through the configuration-asset service).

#include <engine/json/asset_reader.h>

#include <cmath>
#include <string_view>

namespace fw::input {

class PlayerInputSettings {
  public:
    static constexpr std::string_view kTypeName = "Input.PlayerInputSettings";
    // The resources name, and the asset's name under the assets folder.
    static constexpr std::string_view kResourceName = "PlayerInputSettings";
    static constexpr std::string_view kAssetName = "framework/PlayerInputSettings";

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

}  // namespace fw::input
