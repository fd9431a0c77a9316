/*
 * Formats numbers for labels and drives small widgets: toggles, a progress bar and a score panel.
 * A click goes through SetIsOn, which stores the state, raises the change and then calls SetValue,
 * where each kind of toggle draws itself. SwitchToggle relies on OnEnable to measure its knob
 * positions before Start draws the first state. Widget references are looked up at each use, and
 * drawing that needs a missing one is skipped.
 */
#include <fw/hud/widgets.h>

#include <engine/tween/ease.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fw::hud {

std::string FormatWhole(double value) {
    // llround has no specified result for NaN or infinity, so these never reach it.
    if (!std::isfinite(value)) {
        return "0";
    }
    return std::to_string(std::llround(value));
}

std::string FormatPercent(double percent) {
    // Works in whole tenths: 12.34 becomes 123 and prints "12.3%", 50 becomes 500 and prints
    // "50%". The percent must be finite.
    const long long tenths = std::llround(percent * 10.0);
    std::string text = std::to_string(tenths / 10);
    if (const long long rest = std::llabs(tenths % 10); rest != 0) {
        // Integer division loses the sign between -1 and 0: for -0.4, tenths is -4 and -4 / 10 is
        // 0, so the minus is put back.
        if (tenths < 0 && tenths / 10 == 0) {
            text = "-0";
        }
        text += '.';
        text += static_cast<char>('0' + rest);
    }
    return text + "%";
}

void UIToggle::SetIsOn(bool value) {
    // Stored first, so listeners that read isOn see the new state. The change is raised even when
    // the value is the same as before.
    isOn = value;
    onValueChanged_.Raise(value);
    SetValue(value);
}

void UIToggle::OnPointerClick(engine::ui::PointerEventData& /*data*/) {
    SetIsOn(!isOn);
}

void SimpleToggle::SetValue(bool value) {
    if (engine::ui::Image* image = targetGraphic.Get()) {
        image->SetSprite(value ? onSprite : offSprite);
    }
}

void SwitchToggle::OnEnable() {
    auto* rect = dynamic_cast<engine::ui::RectTransform*>(&transform());
    engine::ui::Image* knob = checkMark.Get();
    if (rect == nullptr || knob == nullptr || knob->GetRectTransform() == nullptr) {
        return;
    }
    const engine::Vector2 size = rect->Size();
    // A 100 by 50 track gives (100 - 50) / 2.5 = 20, so the knob rests at x = 20 when on and -20
    // when off.
    targetPosition_ = (size.x - size.y) / 2.5f;
    const float y = knob->GetRectTransform()->AnchoredPosition().y;
    enabledPosition_ = {targetPosition_, y};
    disabledPosition_ = {-targetPosition_, y};
}

void SwitchToggle::Start() {
    // The first showing puts the knob where it belongs; only later changes slide it there.
    snapNext_ = true;
    SetIsOn(isOn);
}

void SwitchToggle::OnDestroy() {
    changeStateTween_.Kill();
}

void SwitchToggle::SetValue(bool value) {
    // Ends a slide still under way, so two tweens do not pull the knob to different sides after
    // quick clicks.
    changeStateTween_.Kill();
    engine::ui::Image* knob = checkMark.Get();
    if (knob == nullptr || knob->GetRectTransform() == nullptr) {
        return;
    }
    const engine::Vector2 to = value ? enabledPosition_ : disabledPosition_;
    auto showTrack = [this, value] {
        if (engine::ui::Image* track = background.Get()) {
            track->SetSprite(value ? enabledSprite : disabledSprite);
        }
    };
    if (tweens_ == nullptr || snapNext_) {
        snapNext_ = false;
        knob->GetRectTransform()->SetAnchoredPosition(to);
        showTrack();
        return;
    }
    // The track changes its sprite when the knob arrives, not when it sets off.
    changeStateTween_ = tweens_->AnchorPos(*knob->GetRectTransform(), to, kMoveSeconds)
                            .SetEase(engine::Ease::InCubic)
                            .OnComplete(std::move(showTrack));
}

void MaskableProgress::ReadSize() {
    if (engine::ui::RectTransform* original = Original.Get()) {
        const engine::Vector2 size = original->Size();
        _width = size.x;
        _height = size.y;
    }
}

void MaskableProgress::DrawProgress(float percentage) {
    // A width near zero counts as not measured yet. Once measured it is kept, so a later resize
    // needs a ReadSize call.
    if (std::fabs(_width) < 0.1f) {
        ReadSize();
    }
    // NaN and both infinities draw as empty. For a width of 200, 0.125 gives a filler 25 wide and
    // the label "12.5%".
    const float fill = std::isfinite(percentage) ? std::clamp(percentage, 0.0f, 1.0f) : 0.0f;
    if (engine::ui::RectTransform* filler = Filler.Get()) {
        filler->SetSize({_width * fill, _height});
    }
    if (engine::ui::Text* label = ScoreLabel.Get()) {
        label->SetText(FormatPercent(static_cast<double>(fill) * 100.0));
    }
}

void MaskableProgress::DrawLabel(const std::string& label) {
    if (engine::ui::Text* text = ScoreLabel.Get()) {
        text->SetText(label);
    }
}

void NumberedPanel::Draw(int score) {
    if (engine::ui::Text* label = _scoreLabel.Get()) {
        label->SetText(std::to_string(score));
    }
}

}  // namespace fw::hud
