#pragma once
// Interactive UI controls: Selectable (the shared interactable and pressed state), Button, Toggle and
// Slider. A control reacts to the pointer only while it is enabled on an active object, its own
// interactable flag is on, and every canvas group above allows interaction.
//
// The control tints its target graphic for the renderer (normal, pressed, disabled colours) through
// Graphic::SetTint, so the graphic's own colour stays what the game set.
//
// Subclasses that override Update, OnEnable, OnDisable or Awake call the Selectable version too: they
// keep the tint and the pressed state.
//
// Ownership: components owned by their GameObject. The target graphic, fill and handle rectangles are
// borrowed: they usually sit in the control's own subtree; a reference to a destroyed one reads as null.

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/math.h>
#include <engine/signal.h>
#include <engine/ui/pointer_events.h>

#include <cstdint>

namespace engine::ui {

class Graphic;
class RectTransform;
class ToggleGroup;

enum class SelectionState : std::uint8_t { Normal, Pressed, Disabled };

struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor = Color(0.78f, 0.78f, 0.78f, 1.0f);
    Color disabledColor = Color(0.78f, 0.78f, 0.78f, 0.5f);
};

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
  public:
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    // Own flag, enabled on an active object, and allowed by every canvas group above.
    bool IsInteractable() const;
    // Held down by a pointer that went down on it (while interactable).
    bool IsPressed() const { return pressed_ && IsInteractable(); }
    SelectionState CurrentState() const;

    Graphic* TargetGraphic() const { return targetGraphic_.Get(); }
    void SetTargetGraphic(Graphic* graphic);
    const ColorBlock& Colors() const { return colors_; }
    void SetColors(const ColorBlock& colors);

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

  protected:
    Selectable();
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;  // follows group changes for the tint
    // Re-tints the target graphic for the current state.
    void RefreshTint();

  private:
    WeakRef<Graphic> targetGraphic_;
    ColorBlock colors_;
    bool interactable_ = true;
    bool pressed_ = false;
    SelectionState tintedState_ = SelectionState::Normal;
    bool tintApplied_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
  public:
    Button() = default;

    // Raised on a click (pointer down and up on this button) while it is interactable.
    Sink<> OnClick() { return onClick_; }
    // Raises OnClick as a click would (when interactable); for scripted players and tests.
    void Press();

    void OnPointerClick(PointerEventData& data) override;

  private:
    Signal<> onClick_;
};

class Toggle : public Selectable, public IPointerClickHandler {
  public:
    Toggle() = default;

    bool IsOn() const { return isOn_; }
    // Stores the value; raises OnValueChanged (after OnIsOnChanged) when it changed. Turning on switches
    // the other toggles of its group off.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    Sink<bool> OnValueChanged() { return onValueChanged_; }

    // The group it belongs to (leaving the earlier one); null for none.
    void SetGroup(ToggleGroup* group);
    ToggleGroup* Group() const { return group_.Get(); }

    // A click flips the value; in a group that allows no switch-off, a click on the toggle that is on
    // leaves it on.
    void OnPointerClick(PointerEventData& data) override;

  protected:
    // For subclasses that show the state (a knob, a sprite swap); runs on every change.
    virtual void OnIsOnChanged(bool /*on*/) {}

    void OnDestroy() override;

  private:
    bool isOn_ = false;
    Signal<bool> onValueChanged_;
    WeakRef<ToggleGroup> group_;
};

enum class SliderDirection : std::uint8_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value between minValue and maxValue set by pressing or dragging along the slider. The fill
// rectangle's anchors cover [0, normalized] of its parent along the direction and the handle's
// anchors sit at normalized, so a renderer draws them where the value is.
class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
  public:
    Slider() = default;

    float MinValue() const { return minValue_; }
    void SetMinValue(float value);
    float MaxValue() const { return maxValue_; }
    void SetMaxValue(float value);
    bool WholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool whole);
    SliderDirection Direction() const { return direction_; }
    void SetDirection(SliderDirection direction);

    float Value() const { return value_; }
    // Clamped into the range (and rounded with whole numbers); raises OnValueChanged when it changed.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    // Position of the value in the range, 0..1 (0 when the range is empty).
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);  // clamped to [0, 1]
    Sink<float> OnValueChanged() { return onValueChanged_; }

    RectTransform* FillRect() const { return fillRect_.Get(); }
    void SetFillRect(RectTransform* rect);
    RectTransform* HandleRect() const { return handleRect_.Get(); }
    void SetHandleRect(RectTransform* rect);

    void OnPointerDown(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;

  private:
    float Clamped(float value) const;
    void Set(float value, bool notify);
    void UpdateVisuals();
    // The rectangle the pointer is measured along: the handle's parent, else the fill's, else own.
    RectTransform* TrackRect() const;
    void UpdateFromPointer(Vector2 screenPosition);

    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    float value_ = 0.0f;
    bool wholeNumbers_ = false;
    SliderDirection direction_ = SliderDirection::LeftToRight;
    WeakRef<RectTransform> fillRect_;
    WeakRef<RectTransform> handleRect_;
    Vector2 grabOffset_{};  // where on the handle it was grabbed, so it does not jump
    Signal<float> onValueChanged_;
};

}  // namespace engine::ui
