#pragma once
// Shared widgets: two on/off toggles, a fill-and-percentage progress bar, a numbered label and a graphic
// that draws nothing (an invisible touch area). Scene components; the images and labels they drive are
// held weakly, so a widget whose parts were destroyed does nothing. Main thread only.

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/di/scene_context.h>
#include <engine/math.h>
#include <engine/signal.h>
#include <engine/tween/tween.h>
#include <engine/ui/graphic.h>
#include <engine/ui/pointer_events.h>
#include <engine/ui/rect_transform.h>

#include <string>

namespace fw::hud {

// "{0:0}": the count rounded half away from zero, no decimals.
std::string FormatWhole(double value);
// "{0:0.#}%": at most one decimal, no trailing ".0", then a percent sign.
std::string FormatPercent(double percent);

// Base of the toggles: a click flips IsOn; setting IsOn stores it, raises onValueChanged, then shows it.
class UIToggle : public engine::Component, public engine::ui::IPointerClickHandler {
  public:
    bool isOn = false;

    bool IsOn() const { return isOn; }
    void SetIsOn(bool value);
    engine::Sink<bool> onValueChanged() const { return onValueChanged_; }

    void OnPointerClick(engine::ui::PointerEventData& data) override;

  protected:
    virtual void SetValue(bool value) = 0;

  private:
    engine::Signal<bool> onValueChanged_;
};

class SimpleToggle final : public UIToggle {
  public:
    std::string onSprite;
    std::string offSprite;
    engine::WeakRef<engine::ui::Image> targetGraphic;

  protected:
    void SetValue(bool value) override;
};

// A knob that slides between two ends of its track over 0.2 s (cubic ease-in); the track's sprite
// changes when the knob arrives. The ends are measured each time the toggle is enabled; the first showing
// (Start) puts the knob at its end at once, so a window opening never shows its switches sliding.
class SwitchToggle final : public UIToggle, public engine::di::Injectable<SwitchToggle> {
  public:
    static constexpr float kMoveSeconds = 0.2f;

    engine::WeakRef<engine::ui::Image> checkMark;
    engine::WeakRef<engine::ui::Image> background;
    std::string enabledSprite;
    std::string disabledSprite;

    void Construct(engine::TweenManager& tweens) { tweens_ = &tweens; }
    using InjectMethods = engine::di::Methods<&SwitchToggle::Construct>;

    float TargetPosition() const { return targetPosition_; }
    engine::Vector2 EnabledPosition() const { return enabledPosition_; }
    engine::Vector2 DisabledPosition() const { return disabledPosition_; }

  protected:
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;
    void SetValue(bool value) override;

  private:
    engine::TweenManager* tweens_ = nullptr;
    float targetPosition_ = 0.0f;
    engine::Vector2 enabledPosition_{};
    engine::Vector2 disabledPosition_{};
    engine::TweenHandle changeStateTween_;
    bool snapNext_ = false;
};

// Resizes Filler to a fraction of Original's width and writes the percentage. The fill is clamped to
// [0, 1] of the full width, as the label is to [0, 100] %, so a value past the end never draws outside
// the bar's frame.
class MaskableProgress final : public engine::Component {
  public:
    engine::WeakRef<engine::ui::RectTransform> Original;
    engine::WeakRef<engine::ui::RectTransform> Filler;
    engine::WeakRef<engine::ui::Text> ScoreLabel;

    // `percentage` as a fraction, 1 = full.
    void DrawProgress(float percentage);
    // Replaces the percentage text.
    void DrawLabel(const std::string& label);

  protected:
    void OnEnable() override { ReadSize(); }

  private:
    void ReadSize();
    float _width = 0.0f;
    float _height = 0.0f;
};

class NumberedPanel final : public engine::Component {
  public:
    engine::WeakRef<engine::ui::Text> _scoreLabel;
    void Draw(int score);
};

// Catches the pointer, draws nothing.
class NonDrawingGraphic final : public engine::ui::Graphic {
  public:
    bool IsDrawn() const override { return false; }
};

}  // namespace fw::hud
