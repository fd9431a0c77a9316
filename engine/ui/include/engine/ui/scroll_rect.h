#pragma once
// ScrollRect: a content rectangle dragged inside a viewport, with an optional glide after release.
//
// Positions are those of the content's RectTransform; the content is expected to be a child of the
// viewport (the usual layout). NormalizedPosition is (0, 0) with the content's bottom-left corner at
// the viewport's bottom-left and (1, 1) with the top-right corners together, per axis that can scroll
// (0 on an axis where the content is not larger than the viewport).
//
// Ownership: component owned by its GameObject; content and viewport are borrowed (usually its own
// subtree) and read as null once destroyed.

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/math.h>
#include <engine/signal.h>
#include <engine/ui/pointer_events.h>

#include <cstdint>

namespace engine::ui {

class RectTransform;

enum class MovementType : std::uint8_t {
    Unrestricted,  // the content goes wherever it is dragged
    Clamped,       // the content never leaves the viewport's edges
};

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
  public:
    ScrollRect() = default;

    RectTransform* Content() const { return content_.Get(); }
    void SetContent(RectTransform* content);
    // The visible area; its own RectTransform when unset.
    RectTransform* Viewport() const;
    void SetViewport(RectTransform* viewport);

    bool Horizontal() const { return horizontal_; }
    void SetHorizontal(bool on) { horizontal_ = on; }
    bool Vertical() const { return vertical_; }
    void SetVertical(bool on) { vertical_ = on; }
    MovementType GetMovementType() const { return movementType_; }
    void SetMovementType(MovementType type) { movementType_ = type; }
    // Glide on after release, slowing by decelerationRate per second (0.135 keeps 13.5 % of the speed
    // after one second).
    bool Inertia() const { return inertia_; }
    void SetInertia(bool on) { inertia_ = on; }
    float DecelerationRate() const { return decelerationRate_; }
    void SetDecelerationRate(float rate);

    Vector2 NormalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
    float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    // Content speed in pixels per second (the glide's).
    Vector2 Velocity() const { return velocity_; }
    void SetVelocity(Vector2 velocity) { velocity_ = velocity; }
    void StopMovement() { velocity_ = {}; }
    bool IsDragging() const { return dragging_; }

    // Raised with NormalizedPosition() whenever the content moved.
    Sink<Vector2> OnValueChanged() { return onValueChanged_; }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;

  protected:
    void LateUpdate() override;
    void MoveContentTo(Vector2 anchoredPosition);

  private:
    // Content bounds and the view, both in the viewport's own space.
    bool Bounds(Rect& content, Rect& view) const;
    // How far the content must move so that it covers the view (Clamped), if it were moved by delta.
    Vector2 ClampOffset(Vector2 delta) const;
    bool PointerInViewport(Vector2 screen, Vector2& local) const;

    WeakRef<RectTransform> content_;
    WeakRef<RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = true;
    MovementType movementType_ = MovementType::Clamped;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    bool dragging_ = false;
    Vector2 pointerStart_{};
    Vector2 contentStart_{};
    Vector2 previousPosition_{};
    Vector2 velocity_{};
    Signal<Vector2> onValueChanged_;
};

}  // namespace engine::ui
