#pragma once
// Layout maths of UI rectangles, free of any scene object: where a rectangle with anchors, pivot,
// anchored position and size delta sits inside its parent's rectangle. All rectangles are in the
// parent's local space (pixels of the canvas, Y up) unless named otherwise.

#include "engine/math.h"

namespace engine::ui {

struct RectLayout {
    Vector2 anchorMin{0.5f, 0.5f};      // normalized corner of the parent rectangle the bottom-left follows
    Vector2 anchorMax{0.5f, 0.5f};      // normalized corner of the parent rectangle the top-right follows
    Vector2 pivot{0.5f, 0.5f};          // normalized point of this rectangle that sits at its position
    Vector2 anchoredPosition{};         // pivot offset from the anchors' reference point
    Vector2 sizeDelta{100.0f, 100.0f};  // size beyond the distance between the anchors
};

// The rectangle's size: the anchors' span of the parent plus sizeDelta (may be negative).
Vector2 LayoutSize(const RectLayout& layout, const Rect& parentRect);

// The point anchoredPosition is measured from: the point of the anchor rectangle at the pivot.
Vector2 AnchorReference(const RectLayout& layout, const Rect& parentRect);

// Where the pivot lands in the parent (the transform's local x, y).
inline Vector2 PivotPosition(const RectLayout& layout, const Rect& parentRect) {
    return AnchorReference(layout, parentRect) + layout.anchoredPosition;
}

// The anchored position that puts the pivot at `pivotPosition` (the inverse of PivotPosition).
inline Vector2 AnchoredPositionFor(Vector2 pivotPosition, const RectLayout& layout, const Rect& parentRect) {
    return pivotPosition - AnchorReference(layout, parentRect);
}

// The rectangle in its own space: the pivot is at the origin.
constexpr Rect LocalRect(Vector2 size, Vector2 pivot) {
    return Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
}

// The rectangle in the parent's space.
Rect RectInParent(const RectLayout& layout, const Rect& parentRect);

// Anchors (in the parent's normalized space) that make a rectangle follow `pixelRect` of a parent of
// `parentSize` exactly, with a zero size delta: the safe-area fit.
void AnchorsForRect(const Rect& pixelRect, Vector2 parentSize, Vector2& anchorMin, Vector2& anchorMax);

}  // namespace engine::ui
