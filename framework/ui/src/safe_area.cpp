/*
 * Fits a panel to the part of the screen that is free of cut-outs. Refresh compares the current
 * area with the last one applied, and ApplySafeArea turns a changed area into anchors on the
 * panel, so an unchanged screen costs one comparison.
 */
#include <fw/ui/safe_area.h>

#include <engine/core/player.h>
#include <engine/ui/rect_transform.h>

namespace fw::ui {

namespace {

engine::Rect Scaled(const engine::Rect& normalized, float width, float height) {
    return {normalized.x * width, normalized.y * height, normalized.width * width,
            normalized.height * height};
}

}  // namespace

engine::Rect SafeArea::GetSafeArea() const {
    const engine::ScreenInfo* screen = &GetPlayer().Screen();
    const auto width = static_cast<float>(screen->width);
    const auto height = static_cast<float>(screen->height);
    engine::Rect area = screen->safeArea;
    if (isRunInEditor) {
        // The table entries are fractions of the screen, so they must be scaled to pixels like the
        // area the player reports.
        area = Scaled(NSA_iPhoneX[0], width, height);
    } else if (RunningInEditor && Sim == SimDevice::iPhoneX) {
        area = Scaled(height > width ? NSA_iPhoneX[0] : NSA_iPhoneX[1], width, height);
    }
    return area;
}

void SafeArea::Refresh() {
    const engine::Rect area = GetSafeArea();
    if (area != lastSafeArea) {
        ApplySafeArea(area);
    }
}

void SafeArea::ApplySafeArea(engine::Rect r) {
    lastSafeArea = r;
    const engine::ScreenInfo* screen = &GetPlayer().Screen();
    engine::ui::RectTransform* panel = panel_.Get();
    // Both sizes are divisors further down, so a screen without a size must stop here.
    if (panel == nullptr || screen->width <= 0 || screen->height <= 0) {
        return;
    }
    const auto width = static_cast<float>(screen->width);
    const auto height = static_cast<float>(screen->height);
    engine::Vector2 anchorMin{0.0f, 0.0f};
    engine::Vector2 anchorMax{width, height};
    if (confirmYmax) {
        anchorMax.y = r.YMax();
    }
    if (confirmYmin) {
        anchorMin.y = r.y;
    }
    if (confirmXmax) {
        anchorMax.x = r.XMax();
    }
    if (confirmXmin) {
        anchorMin.x = r.x;
    }
    // Anchors are fractions of the parent: with confirmYmin set, r.y of 100 on a 2000 pixel high
    // screen gives 0.05. An edge whose flag is off stays at 0 or 1.
    anchorMin.x /= width;
    anchorMax.x /= width;
    anchorMin.y /= height;
    anchorMax.y /= height;
    panel->SetAnchors(anchorMin, anchorMax);
}

}  // namespace fw::ui
