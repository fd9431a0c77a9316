#pragma once
// SafeArea: keeps a UI panel inside the part of the screen that notches and rounded corners leave
// free, by setting the panel's anchors to the safe rectangle (each edge only when its confirm flag is
// on). It checks the safe area when it wakes and every frame, and re-applies only on a change.
//
// A notched phone's safe area can be previewed: with isRunInEditor the portrait entry of NSA_iPhoneX
// is used on any platform; with Sim set to iPhoneX it is used (portrait or landscape by the screen's
// shape) only while RunningInEditor is true.
//
// Ownership: a component owned by its object; it borrows the panel (weakly: a destroyed panel is
// skipped). Sim and RunningInEditor are process-wide designer switches.

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/math.h>

#include <array>
#include <cstdint>

namespace engine::ui {
class RectTransform;
}

namespace fw::ui {

enum class SimDevice : std::uint8_t { None = 0, iPhoneX = 1 };

class SafeArea : public engine::Component {
  public:
    // The device whose safe area is simulated in the editor.
    static inline SimDevice Sim = SimDevice::None;
    // Set by tools that run the game as an editor preview; false in the game itself.
    static inline bool RunningInEditor = false;
    // Normalized safe rectangles (x, y, width, height) of a notched phone: portrait, then landscape.
    static constexpr std::array<engine::Rect, 2> NSA_iPhoneX = {
        engine::Rect(0.0f, 102.0f / 2436.0f, 1.0f, 2202.0f / 2436.0f),
        engine::Rect(132.0f / 2436.0f, 63.0f / 1125.0f, 2172.0f / 2436.0f, 1062.0f / 1125.0f)};

    engine::ui::RectTransform* Panel() const { return panel_.Get(); }
    void SetPanel(engine::ui::RectTransform* panel) { panel_ = panel; }

    bool isRunInEditor = false;
    bool confirmXmin = true;
    bool confirmXmax = true;
    bool confirmYmin = true;
    bool confirmYmax = true;
    // The rectangle last applied (all zero until the first apply).
    engine::Rect lastSafeArea{};

    // Applies the safe area when it differs from the last one applied.
    void Refresh();
    // The safe rectangle in screen pixels.
    engine::Rect GetSafeArea() const;
    // Sets the panel's anchors to `r` (pixels), edge by edge as the confirm flags allow.
    void ApplySafeArea(engine::Rect r);

  protected:
    void Awake() override { Refresh(); }
    void Update() override { Refresh(); }

  private:
    engine::WeakRef<engine::ui::RectTransform> panel_;
};

}  // namespace fw::ui
