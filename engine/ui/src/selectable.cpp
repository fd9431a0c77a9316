/*
 * Implements a set of pointer-driven widgets: a base that shows its state as a tint on a target
 * graphic, with a button, a toggle and a slider built on it. Pointer handlers and setters change a
 * small piece of state, and RefreshTint derives the colour from CurrentState, repainting when the
 * state differs from the one last painted. A toggle leaves exclusivity to its ToggleGroup, which
 * calls back into SetIsOn. Slider value changes all pass through Set, which clamps, redraws and
 * then raises the event.
 */
#include "engine/ui/selectable.h"
#include "engine/ui/toggle_group.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// ---- Selectable ----

Selectable::Selectable() = default;

void Selectable::Awake() {
    // A graphic assigned before Awake wins; the one on the same object is a fallback.
    if (!targetGraphic_) {
        targetGraphic_ = GetComponent<Graphic>();
    }
}

void Selectable::OnEnable() {
    RefreshTint();
}

// White is applied directly because RefreshTint returns early once the component is inactive.
// Clearing tintApplied_ makes the next OnEnable paint again even if the state equals the
// remembered one.
void Selectable::OnDisable() {
    pressed_ = false;
    if (Graphic* g = targetGraphic_.Get()) {
        g->SetTint(Color::White());
    }
    tintApplied_ = false;
}

void Selectable::Update() {
    // Polling catches changes no setter here reports, such as a canvas group above turning
    // non-interactable. An unchanged state costs a comparison and no SetTint call.
    RefreshTint();
}

bool Selectable::IsInteractable() const {
    return interactable_ && IsActiveAndEnabled() && EffectiveGroupState(gameObject()).interactable;
}

SelectionState Selectable::CurrentState() const {
    // Disabled outranks pressed_, which stays set when only a group switches the control off;
    // Pressed then shows again if the group recovers before release.
    if (!IsInteractable()) {
        return SelectionState::Disabled;
    }
    return pressed_ ? SelectionState::Pressed : SelectionState::Normal;
}

void Selectable::SetInteractable(bool interactable) {
    interactable_ = interactable;
    if (!interactable) {
        pressed_ = false;
    }
    RefreshTint();
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    if (Graphic* old = targetGraphic_.Get(); old != nullptr && old != graphic) {
        old->SetTint(Color::White());
    }
    targetGraphic_ = graphic;
    // The new graphic has never received the tint, so the remembered state must not suppress the
    // first paint.
    tintApplied_ = false;
    RefreshTint();
}

void Selectable::SetColors(const ColorBlock& colors) {
    colors_ = colors;
    tintApplied_ = false;
    RefreshTint();
}

void Selectable::RefreshTint() {
    Graphic* g = targetGraphic_.Get();
    if (g == nullptr || !IsActiveAndEnabled()) {
        return;
    }
    const SelectionState state = CurrentState();
    if (tintApplied_ && state == tintedState_) {
        return;
    }
    tintedState_ = state;
    tintApplied_ = true;
    switch (state) {
        case SelectionState::Normal:
            g->SetTint(colors_.normalColor);
            break;
        case SelectionState::Pressed:
            g->SetTint(colors_.pressedColor);
            break;
        case SelectionState::Disabled:
            g->SetTint(colors_.disabledColor);
            break;
    }
}

void Selectable::OnPointerDown(PointerEventData& /*data*/) {
    if (!IsInteractable()) {
        return;
    }
    pressed_ = true;
    RefreshTint();
}

void Selectable::OnPointerUp(PointerEventData& /*data*/) {
    // Not gated by IsInteractable, so a control disabled during a press still gets released.
    pressed_ = false;
    RefreshTint();
}

// ---- Button ----

void Button::Press() {
    // Checked here and not in the click handler, so presses made from code obey it too.
    if (IsInteractable()) {
        onClick_.Raise();
    }
}

void Button::OnPointerClick(PointerEventData& /*data*/) {
    Press();
}

// ---- Toggle ----

void Toggle::SetIsOn(bool on) {
    // This return also ends the recursion between toggle and group: a group setting a toggle to
    // the state it already has goes no further.
    if (on == isOn_) {
        return;
    }
    isOn_ = on;
    OnIsOnChanged(on);
    onValueChanged_.Raise(on);
    // isOn_ is read again because a listener may have switched the toggle back off; the group must
    // then leave the other members alone.
    if (on && isOn_) {
        if (ToggleGroup* group = group_.Get()) {
            group->NotifyToggleOn(*this);
        }
    }
}

void Toggle::SetGroup(ToggleGroup* group) {
    ToggleGroup* old = group_.Get();
    if (old == group) {
        return;
    }
    // Must be set before the calls below: RegisterToggle compares Group() with itself and would
    // otherwise call SetGroup again instead of adding the toggle.
    group_ = group;
    if (old != nullptr) {
        old->Forget(*this);
    }
    if (group != nullptr) {
        group->RegisterToggle(*this);
        if (isOn_) {
            group->NotifyToggleOn(*this);
        }
    }
}

void Toggle::OnDestroy() {
    if (ToggleGroup* group = group_.Get()) {
        group->Forget(*this);
    }
    Selectable::OnDestroy();
}

// Neither listeners nor the group hear of this, so a group can end up with two members on.
void Toggle::SetIsOnWithoutNotify(bool on) {
    if (on != isOn_) {
        isOn_ = on;
        OnIsOnChanged(on);
    }
}

void Toggle::OnPointerClick(PointerEventData& /*data*/) {
    if (!IsInteractable()) {
        return;
    }
    // Only clicks are refused here; SetIsOn(false) from code still switches off the last active
    // toggle.
    if (ToggleGroup* group = group_.Get(); isOn_ && group != nullptr && !group->AllowSwitchOff()) {
        return;
    }
    SetIsOn(!isOn_);
}

// ---- Slider ----

float Slider::Clamped(float value) const {
    // The limits may be given in either order, for example 10 to 0 for a falling scale.
    const float lo = std::min(minValue_, maxValue_);
    const float hi = std::max(minValue_, maxValue_);
    float v = value < lo ? lo : (value > hi ? hi : value);
    if (wholeNumbers_) {
        v = std::round(v);
        // Rounding can step outside fractional limits. With 0.4 to 3.6, a value of 3.6 rounds to 4
        // and is brought back to 3, while 0.4 rounds to 0 and becomes 1.
        v = v < lo ? std::ceil(lo) : (v > hi ? std::floor(hi) : v);
    }
    return v;
}

void Slider::Set(float value, bool notify) {
    if (std::isnan(value)) {
        return;  // keeps the last good value
    }
    const float v = Clamped(value);
    const bool changed = v != value_;
    value_ = v;
    // Redrawn even when the value is unchanged, since a moved limit shifts its normalized
    // position, and before the event, so listeners find the rectangles up to date.
    UpdateVisuals();
    if (changed && notify) {
        onValueChanged_.Raise(v);
    }
}

void Slider::SetValue(float value) {
    Set(value, true);
}
void Slider::SetValueWithoutNotify(float value) {
    Set(value, false);
}

float Slider::NormalizedValue() const {
    if (std::fabs(maxValue_ - minValue_) < 1e-12f) {
        return 0.0f;
    }
    // The signed difference handles reversed limits: from 10 to 0, a value of 7.5 gives -2.5 / -10
    // = 0.25.
    const float n = (value_ - minValue_) / (maxValue_ - minValue_);
    return n < 0.0f ? 0.0f : (n > 1.0f ? 1.0f : n);
}

void Slider::SetNormalizedValue(float normalized) {
    if (std::isnan(normalized)) {
        return;
    }
    const float n = normalized < 0.0f ? 0.0f : (normalized > 1.0f ? 1.0f : normalized);
    Set(minValue_ + (maxValue_ - minValue_) * n, true);
}

void Slider::SetMinValue(float value) {
    if (std::isnan(value)) {
        return;
    }
    minValue_ = value;
    // Setting the current value again clamps it to the new range: with value 2, a minimum of 5
    // moves it to 5 and raises the event.
    Set(value_, true);
}

void Slider::SetMaxValue(float value) {
    if (std::isnan(value)) {
        return;
    }
    maxValue_ = value;
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool whole) {
    wholeNumbers_ = whole;
    Set(value_, true);
}

void Slider::SetDirection(SliderDirection direction) {
    direction_ = direction;
    UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* rect) {
    fillRect_ = rect;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rect) {
    handleRect_ = rect;
    UpdateVisuals();
}

// With n = 0.25, a left-to-right fill spans 0 to 0.25 and a right-to-left one 0.75 to 1. The
// handle's two anchors coincide along the slider and span the whole track across it.
void Slider::UpdateVisuals() {
    const float n = NormalizedValue();
    const bool horizontal =
        direction_ == SliderDirection::LeftToRight || direction_ == SliderDirection::RightToLeft;
    const bool reversed =
        direction_ == SliderDirection::RightToLeft || direction_ == SliderDirection::TopToBottom;
    if (RectTransform* fill = fillRect_.Get()) {
        Vector2 lo{0, 0};
        Vector2 hi{1, 1};
        float& from = horizontal ? lo.x : lo.y;
        float& to = horizontal ? hi.x : hi.y;
        if (reversed) {
            from = 1.0f - n;
        } else {
            to = n;
        }
        fill->SetAnchors(lo, hi);
    }
    if (RectTransform* handle = handleRect_.Get()) {
        const float at = reversed ? 1.0f - n : n;
        handle->SetAnchors(horizontal ? Vector2{at, 0} : Vector2{0, at},
                           horizontal ? Vector2{at, 1} : Vector2{1, at});
    }
}

RectTransform* Slider::TrackRect() const {
    if (RectTransform* handle = handleRect_.Get();
        handle != nullptr && handle->ParentRectTransform() != nullptr) {
        return handle->ParentRectTransform();
    }
    if (RectTransform* fill = fillRect_.Get(); fill != nullptr && fill->ParentRectTransform() != nullptr) {
        return fill->ParentRectTransform();
    }
    return AsRect(transform());
}

void Slider::UpdateFromPointer(Vector2 screenPosition) {
    RectTransform* track = TrackRect();
    if (track == nullptr) {
        return;
    }
    const Rect r = track->GetRect();
    const Vector3 local = track->InverseTransformPoint({screenPosition.x, screenPosition.y, 0.0f});
    const bool horizontal =
        direction_ == SliderDirection::LeftToRight || direction_ == SliderDirection::RightToLeft;
    const float span = horizontal ? r.width : r.height;
    // Written as a negated comparison so that a NaN span is rejected along with a zero one.
    if (!(std::fabs(span) > 1e-6f)) {
        return;
    }
    // On a track with x = -100 and width 200, local x = 50 gives 150 / 200 = 0.75, or 0.25 when
    // reversed. Positions beyond the ends are clamped by SetNormalizedValue.
    const float along = horizontal ? local.x - grabOffset_.x - r.x : local.y - grabOffset_.y - r.y;
    float n = along / span;
    if (direction_ == SliderDirection::RightToLeft || direction_ == SliderDirection::TopToBottom) {
        n = 1.0f - n;
    }
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (!IsInteractable()) {
        return;
    }
    // Cleared first so that an offset from an earlier handle grab does not shift this press.
    grabOffset_ = {};
    RectTransform* handle = handleRect_.Get();
    if (handle != nullptr && handle->ContainsScreenPoint(data.position)) {
        // Grabbing the handle keeps it under the finger instead of jumping its centre there.
        const Vector3 local = handle->InverseTransformPoint({data.position.x, data.position.y, 0.0f});
        grabOffset_ = Vector2{local.x, local.y} - handle->GetRect().Center();
        return;
    }
    UpdateFromPointer(data.position);
}

void Slider::OnInitializePotentialDrag(PointerEventData& data) {
    data.useDragThreshold = false;
}

void Slider::OnDrag(PointerEventData& data) {
    if (IsInteractable()) {
        UpdateFromPointer(data.position);
    }
}

}  // namespace engine::ui
