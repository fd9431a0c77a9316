/*
 * Pure arithmetic that turns anchors, pivot and size delta into a rectangle in the parent's space.
 * RectInParent combines the size with the pivot's position; nothing here keeps state.
 */
#include "engine/ui/rect_layout.h"

namespace engine::ui {

namespace {
Vector2 AnchorPoint(const Rect& parentRect, Vector2 normalized) {
    return {parentRect.x + parentRect.width * normalized.x, parentRect.y + parentRect.height * normalized.y};
}
}  // namespace

Vector2 LayoutSize(const RectLayout& layout, const Rect& parentRect) {
    // Anchors 0 to 1 in a parent 200 wide with a delta of -20 give 180; coinciding anchors leave
    // the delta as the whole size.
    const Vector2 span = Vector2::Scale(layout.anchorMax - layout.anchorMin, parentRect.Size());
    return span + layout.sizeDelta;
}

Vector2 AnchorReference(const RectLayout& layout, const Rect& parentRect) {
    const Vector2 lo = AnchorPoint(parentRect, layout.anchorMin);
    const Vector2 hi = AnchorPoint(parentRect, layout.anchorMax);
    // The pivot picks the point between the two anchors from which the anchored position is
    // measured.
    return {lo.x + (hi.x - lo.x) * layout.pivot.x, lo.y + (hi.y - lo.y) * layout.pivot.y};
}

Rect RectInParent(const RectLayout& layout, const Rect& parentRect) {
    const Vector2 size = LayoutSize(layout, parentRect);
    const Vector2 at = PivotPosition(layout, parentRect);
    const Rect local = LocalRect(size, layout.pivot);
    return Rect(at.x + local.x, at.y + local.y, local.width, local.height);
}

void AnchorsForRect(const Rect& pixelRect, Vector2 parentSize, Vector2& anchorMin, Vector2& anchorMax) {
    // A zero parent side is replaced by 1 to avoid dividing by zero.
    const float w = parentSize.x != 0.0f ? parentSize.x : 1.0f;
    const float h = parentSize.y != 0.0f ? parentSize.y : 1.0f;
    anchorMin = {pixelRect.x / w, pixelRect.y / h};
    anchorMax = {pixelRect.XMax() / w, pixelRect.YMax() / h};
}

}  // namespace engine::ui
