/*
 * Moves a content rectangle behind a viewport by dragging, by inertia after release, or by a
 * normalized position. Dragging, gliding and SetNormalizedPosition all end in MoveContentTo, which
 * applies the axis locks and raises the change event. Limits come from Bounds, which measures
 * content and view in the viewport's space, and ClampOffset, which turns them into a correction.
 * OnBeginDrag records the starting points that OnDrag works from, while LateUpdate measures the
 * drag speed and, once the drag is over, uses it for the glide.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/player.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

void ScrollRect::SetContent(RectTransform* content) {
    content_ = content;
    // New content must not inherit the glide of the old one.
    velocity_ = {};
}

RectTransform* ScrollRect::Viewport() const {
    if (RectTransform* vp = viewport_.Get()) {
        return vp;
    }
    // Without a viewport of its own, the scroller's rectangle serves as the view.
    return AsRect(transform());
}

void ScrollRect::SetViewport(RectTransform* viewport) {
    viewport_ = viewport;
}

void ScrollRect::SetDecelerationRate(float rate) {
    // The share of speed left after one second of gliding: 1 never slows down, 0 stops at once.
    decelerationRate_ = std::clamp(rate, 0.0f, 1.0f);
}

// Returns false and leaves both outputs unusable when content or viewport is missing.
bool ScrollRect::Bounds(Rect& content, Rect& view) const {
    RectTransform* c = Content();
    RectTransform* vp = Viewport();
    if (c == nullptr || vp == nullptr) {
        return false;
    }
    view = vp->GetRect();
    const auto corners = c->GetWorldCorners();
    float x0 = 0;
    float x1 = 0;
    float y0 = 0;
    float y1 = 0;
    // Takes the box around all four corners, as content that is scaled or rotated against the
    // viewport has no other simple extent.
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vector3 p = vp->InverseTransformPoint(corners[i]);
        x0 = i == 0 ? p.x : std::min(x0, p.x);
        x1 = i == 0 ? p.x : std::max(x1, p.x);
        y0 = i == 0 ? p.y : std::min(y0, p.y);
        y1 = i == 0 ? p.y : std::max(y1, p.y);
    }
    // Content smaller than the view counts as view-sized, placed by its pivot (a left-pivoted list
    // sticks to the left edge).
    const Vector2 pivot = c->Pivot();
    if (x1 - x0 < view.width) {
        // Content 60 wide in a view of 100 has an excess of 40: pivot 0 adds it all on the right,
        // pivot 1 all on the left.
        const float excess = view.width - (x1 - x0);
        x0 -= excess * pivot.x;
        x1 = x0 + view.width;
    }
    if (y1 - y0 < view.height) {
        const float excess = view.height - (y1 - y0);
        y0 -= excess * pivot.y;
        y1 = y0 + view.height;
    }
    content = Rect(x0, y0, x1 - x0, y1 - y0);
    return true;
}

// 0 means the left or bottom edges line up, 1 the right or top ones. Content from -50 to 250 in a
// view from 0 to 100 hides 200, so x is 50 / 200 = 0.25.
Vector2 ScrollRect::NormalizedPosition() const {
    Rect content;
    Rect view;
    if (!Bounds(content, view)) {
        return {};
    }
    const auto axis = [](float contentMin, float contentSize, float viewMin, float viewSize) {
        const float hidden = contentSize - viewSize;
        // With next to nothing hidden the division would blow up, so the result is one end or the
        // other.
        if (hidden <= 1e-4f) {
            return viewMin > contentMin ? 1.0f : 0.0f;
        }
        return (viewMin - contentMin) / hidden;
    };
    return {axis(content.x, content.width, view.x, view.width),
            axis(content.y, content.height, view.y, view.height)};
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
    Rect content;
    Rect view;
    RectTransform* c = Content();
    if (!Bounds(content, view) || c == nullptr) {
        return;
    }
    Vector2 offset{};
    const float hiddenX = content.width - view.width;
    const float hiddenY = content.height - view.height;
    // NaN leaves an axis where it is, so a caller can set just one. An axis with nothing hidden
    // doesn't move either.
    if (hiddenX > 0.0f && !std::isnan(position.x)) {
        offset.x = (view.x - std::clamp(position.x, 0.0f, 1.0f) * hiddenX) - content.x;
    }
    if (hiddenY > 0.0f && !std::isnan(position.y)) {
        offset.y = (view.y - std::clamp(position.y, 0.0f, 1.0f) * hiddenY) - content.y;
    }
    MoveContentTo(c->AnchoredPosition() + offset);
    velocity_ = {};
}

// Returns what must be added to delta so that the content still covers the view, zero if it
// already does. View 0 to 100, content -20 to 180 and delta 30 would put the left edge at 10, so
// the answer is -10.
Vector2 ScrollRect::ClampOffset(Vector2 delta) const {
    Rect content;
    Rect view;
    if (movementType_ == MovementType::Unrestricted || !Bounds(content, view)) {
        return {};
    }
    Vector2 offset{};
    const float minX = content.x + delta.x;
    const float maxX = content.XMax() + delta.x;
    if (horizontal_) {
        // One correction per axis is enough: Bounds makes the content at least as large as the
        // view, so closing a gap on one side can't open one on the other.
        if (minX > view.x) {
            offset.x = view.x - minX;
        } else if (maxX < view.XMax()) {
            offset.x = view.XMax() - maxX;
        }
    }
    const float minY = content.y + delta.y;
    const float maxY = content.YMax() + delta.y;
    if (vertical_) {
        if (minY > view.y) {
            offset.y = view.y - minY;
        } else if (maxY < view.YMax()) {
            offset.y = view.YMax() - maxY;
        }
    }
    return offset;
}

void ScrollRect::MoveContentTo(Vector2 anchoredPosition) {
    RectTransform* c = Content();
    if (c == nullptr) {
        return;
    }
    const Vector2 current = c->AnchoredPosition();
    if (!horizontal_) {
        anchoredPosition.x = current.x;
    }
    if (!vertical_) {
        anchoredPosition.y = current.y;
    }
    // No movement, no event: listeners hear only of real changes.
    if (anchoredPosition == current) {
        return;
    }
    c->SetAnchoredPosition(anchoredPosition);
    onValueChanged_.Raise(NormalizedPosition());
}

// Converts a screen point to viewport space. True means that there is a viewport, not that the
// point lies inside it.
bool ScrollRect::PointerInViewport(Vector2 screen, Vector2& local) const {
    RectTransform* vp = Viewport();
    if (vp == nullptr) {
        return false;
    }
    const Vector3 p = vp->InverseTransformPoint({screen.x, screen.y, 0.0f});
    local = {p.x, p.y};
    return true;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& /*data*/) {
    // Pressing down stops a running glide, even if no drag follows.
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    RectTransform* c = Content();
    // From where the finger went down, so the content keeps under it past the drag threshold.
    if (!IsActiveAndEnabled() || c == nullptr || !PointerInViewport(data.pressPosition, pointerStart_)) {
        return;
    }
    contentStart_ = c->AnchoredPosition();
    // Speed is measured from this point, so an earlier position can't show up as a jump.
    previousPosition_ = contentStart_;
    // Set last, once both starting points are known; OnDrag does nothing without it.
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    RectTransform* c = Content();
    Vector2 local;
    if (!dragging_ || c == nullptr || !IsActiveAndEnabled() || !PointerInViewport(data.position, local)) {
        return;
    }
    // Worked out from the start of the drag, not step by step, so movement cut off at an edge
    // doesn't add up and the content stays in line with the finger.
    Vector2 target = contentStart_ + (local - pointerStart_);
    target += ClampOffset(target - c->AnchoredPosition());
    MoveContentTo(target);
}

void ScrollRect::OnEndDrag(PointerEventData& /*data*/) {
    // The velocity is kept, because the glide in LateUpdate starts from it.
    dragging_ = false;
}

void ScrollRect::LateUpdate() {
    RectTransform* c = Content();
    if (c == nullptr) {
        return;
    }
    const float dt = GetPlayer().GetTime().UnscaledDeltaTime();
    const Vector2 position = c->AnchoredPosition();
    if (dragging_) {
        if (dt > 0.0f) {
            // Smoothed drag speed: what the glide starts with on release.
            const Vector2 speed = (position - previousPosition_) / dt;
            // Blends in a share of the new speed, about a sixth at 1/60 s, so one uneven frame
            // doesn't decide the glide.
            const float k = std::min(1.0f, dt * 10.0f);
            velocity_ = velocity_ + (speed - velocity_) * k;
        }
    } else if (velocity_.x != 0.0f || velocity_.y != 0.0f) {
        if (!inertia_ || dt <= 0.0f) {
            // Without inertia the speed is dropped; a frame of zero length only pauses the glide.
            velocity_ = inertia_ ? velocity_ : Vector2{};
        } else {
            // The power makes slowing independent of frame rate: at rate 0.25, one step of 0.5 s
            // halves the speed, and so do two steps of 0.25 s.
            velocity_ = velocity_ * std::pow(decelerationRate_, dt);
            // The power alone wouldn't bring the speed to zero, so below 1 unit per second the
            // axis is stopped.
            if (std::fabs(velocity_.x) < 1.0f) {
                velocity_.x = 0.0f;
            }
            if (std::fabs(velocity_.y) < 1.0f) {
                velocity_.y = 0.0f;
            }
            Vector2 target = position + velocity_ * dt;
            const Vector2 offset = ClampOffset(target - position);
            // Hitting an edge ends the glide on that axis only; the other one carries on.
            if (offset.x != 0.0f) {
                target.x += offset.x;
                velocity_.x = 0.0f;
            }
            if (offset.y != 0.0f) {
                target.y += offset.y;
                velocity_.y = 0.0f;
            }
            MoveContentTo(target);
        }
    }
    // Read back after the move, so the next frame's drag speed covers just the distance since this
    // one.
    previousPosition_ = c->AnchoredPosition();
}

}  // namespace engine::ui
