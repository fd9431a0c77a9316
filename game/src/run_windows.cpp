/*
 * Holds the run's user interface: the speed lever and its drag handle, the run and win windows,
 * falling confetti, and the upgrade and nitro controls. The windows know nothing of the game:
 * callers push values in and hand over callbacks, whose connections are kept in listeners_ and die
 * when that list is cleared. Input goes the other way, as the handle turns a finger position into
 * a slider value and the slider's listeners do the rest. References to other objects are checked
 * for null at use, so a control that is not there is skipped. Closing a window drops its callbacks
 * before the base class closes it.
 */
#include <drill/run_windows.h>
#include <drill/scenery.h>

#include <engine/render/material.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/selectable.h>

#include <cmath>
#include <string>

namespace drill {

using engine::Quaternion;
using engine::Vector3;

// ---- Lever --------------------------------------------------------------------------------------------

void Lever::SetSpeed(float ratio) {
    // The ratio is clamped, so a speed outside 0 to 1 rests the lever at an end stop. With limits
    // of -30 and 30 degrees, 0.75 gives -30 + 60 * 0.75 = 15.
    const float t = engine::mathf::Clamp01(ratio);
    const float angle = minAngle + (maxAngle - minAngle) * t;
    transform().SetLocalRotation(Quaternion::AngleAxis(angle, Vector3::Right()));
}

void Lever::Reset() {
    transform().SetLocalRotation(Quaternion::AngleAxis(minAngle, Vector3::Right()));
}

// ---- LeverHandle --------------------------------------------------------------------------------------

void LeverHandle::SetReferences(engine::Transform* hub, engine::Transform* stick, drill::Lever* lever,
                                engine::ui::Slider* slider) {
    hub_ = hub;
    stick_ = stick;
    lever_ = lever;
    slider_ = slider;
}

// Works out how far the stick would lean on screen at a given ratio, in degrees from upright and
// positive to the right. It is built from the lever's limits and not its present rotation, so the
// answer is the same while the lever is moving.
float LeverHandle::TiltAt(float ratio) const {
    const drill::Lever* lever = lever_.Get();
    const engine::Transform* stick = stick_.Get();
    if (lever == nullptr || stick == nullptr) {
        return 0.0f;
    }
    const engine::Transform* mount = lever->transform().Parent();
    const Quaternion above = mount != nullptr ? mount->Rotation() : Quaternion::Identity();
    const float angle = lever->minAngle + (lever->maxAngle - lever->minAngle) * engine::mathf::Clamp01(ratio);
    // Parent, lever and stick rotations are multiplied in that order, which takes the stick to be
    // a direct child of the lever. The angle must follow the same formula as Lever::SetSpeed(), or
    // the handle and the drawn lever drift apart.
    const Vector3 up =
        above * Quaternion::AngleAxis(angle, Vector3::Right()) * stick->LocalRotation() * Vector3::Up();
    return std::atan2(up.x, up.y) * 57.29578f;
}

// Turns a screen point into a lever ratio from its direction around the hub; the distance from the
// hub hardly matters. With end tilts of -40 and 40 degrees, a finger 10 right and 17.3 up points
// at 30 degrees and gives 70 / 80 = 0.875.
float LeverHandle::RatioAt(engine::Vector2 screenPoint) const {
    const engine::Transform* hub = hub_.Get();
    if (hub == nullptr) {
        return 0.0f;
    }
    const Vector3 centre = hub->Position();
    const float dx = screenPoint.x - centre.x;
    const float dy = screenPoint.y - centre.y;
    // The tilt is linear in the ratio, so the ends' tilts give the whole mapping.
    const float from = TiltAt(0.0f);
    const float to = TiltAt(1.0f);
    // Ends that look alike on screen leave nothing to steer by and would divide by almost zero. A
    // missing lever or stick ends up here too, since both tilts are then 0.
    if (std::fabs(to - from) < 1e-3f) {
        return 0.0f;
    }
    // Below the hub the finger still steers by its side, as if the stick were grabbed at its foot.
    const float pointed = std::atan2(dx, std::fabs(dy) + 1e-3f) * 57.29578f;
    return engine::mathf::Clamp01((pointed - from) / (to - from));
}

// The reverse of RatioAt(): the screen point at the given reach from the hub where the stick would
// aim. Feeding it back gives about the same ratio as long as the tilt stays within 90 degrees of
// upright.
engine::Vector2 LeverHandle::PointAt(float ratio, float reach) const {
    const engine::Transform* hub = hub_.Get();
    if (hub == nullptr) {
        return {};
    }
    const float tilt = TiltAt(ratio) / 57.29578f;
    const Vector3 centre = hub->Position();
    return {centre.x + reach * std::sin(tilt), centre.y + reach * std::cos(tilt)};
}

engine::Vector2 LeverHandle::GrabPoint() const {
    const auto* rect = engine::ui::AsRect(transform());
    if (rect == nullptr) {
        return {};
    }
    const engine::Rect r = rect->ScreenRect();
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

// Moves the slider, not the lever. The lever turns when the slider's listener passes the speed on,
// so the slider stays the one source of the speed.
void LeverHandle::Drive(engine::Vector2 screenPoint) {
    engine::ui::Slider* slider = slider_.Get();
    if (slider == nullptr || !slider->IsInteractable()) {
        return;
    }
    // Counts only input that reached a usable slider.
    ++moves_;
    const float ratio = RatioAt(screenPoint);
    // The ratio is spread over the slider's own range: with a range of 0.2 to 1, a ratio of 0.5
    // sets 0.6.
    slider->SetValue(slider->MinValue() + (slider->MaxValue() - slider->MinValue()) * ratio);
}

void LeverHandle::OnPointerDown(engine::ui::PointerEventData& data) {
    // A press alone already sets the speed, before any drag.
    Drive(data.position);
}

void LeverHandle::OnInitializePotentialDrag(engine::ui::PointerEventData& data) {
    // Follow the finger from the first pixel, as the slider does.
    data.useDragThreshold = false;
}

void LeverHandle::OnDrag(engine::ui::PointerEventData& data) {
    Drive(data.position);
}

// ---- LevelInfoWindow ----------------------------------------------------------------------------------

void LevelInfoWindow::SetReferences(engine::ui::Slider* distanceSlider, engine::ui::Slider* speedSlider,
                                    engine::ui::Button* changeDrillButton, drill::Lever* lever) {
    distanceSlider_ = distanceSlider;
    speedSlider_ = speedSlider;
    changeDrillButton_ = changeDrillButton;
    lever_ = lever;
}

// Adds to the connections already held, so calling it twice without Reset() in between would run
// each callback twice. An empty callback or a missing control is passed over.
void LevelInfoWindow::AddListeners(std::function<void(float)> onSpeedChanged, std::function<void()> onClick) {
    if (engine::ui::Slider* speed = speedSlider_.Get(); speed != nullptr && onSpeedChanged) {
        listeners_.push_back(speed->OnValueChanged().Connect(std::move(onSpeedChanged)));
    }
    if (engine::ui::Button* button = changeDrillButton_.Get(); button != nullptr && onClick) {
        listeners_.push_back(button->OnClick().Connect(std::move(onClick)));
    }
}

void LevelInfoWindow::Reset() {
    // Listeners go first, so nothing below can call back into a run that is over.
    listeners_.clear();
    if (engine::ui::Slider* speed = speedSlider_.Get()) {
        // Set silently: whoever needs the starting speed reads the slider afterwards, as RunState
        // does.
        speed->SetValueWithoutNotify(speed->MinValue());
    }
    SetSliderValue(0.0f);
    SetDepth(0.0f);
    if (drill::Lever* lever = lever_.Get()) {
        lever->Reset();
    }
}

void LevelInfoWindow::SetSliderValue(float value) {
    if (engine::ui::Slider* distance = distanceSlider_.Get()) {
        distance->SetNormalizedValue(value);
    }
}

void LevelInfoWindow::SetDepth(float metres) {
    engine::ui::Text* text = depthReadout_.Get();
    if (text == nullptr) {
        return;
    }
    // NaN, infinite, negative and very large depths read as 0, which also keeps the cast to an
    // integer within range. The cast drops the fraction, so 12.9 shows as 12 m.
    const bool usable = std::isfinite(metres) && metres > 0.0f && metres < 1e9f;
    const long long whole = usable ? static_cast<long long>(metres) : 0LL;
    // Only a new whole metre changes the text, so a steady frame does not rebuild it.
    if (whole != shownMetres_) {
        shownMetres_ = whole;
        text->SetText(std::to_string(whole) + " m");
    }
}

// Replaces the earlier lists. The order of the pips matters, because the pip at position i stands
// for drill i.
void LevelInfoWindow::SetDrillIndicator(std::vector<engine::ui::Text*> captions,
                                        std::vector<engine::ui::Image*> pips) {
    drillCaptions_.assign(captions.begin(), captions.end());
    drillPips_.assign(pips.begin(), pips.end());
}

void LevelInfoWindow::ShowDrill(std::size_t index, std::size_t count) {
    // Leaves early because the wrap below would divide by zero.
    if (count == 0) {
        return;
    }
    // Wraps a counter that has run past the last drill: 4 with three drills becomes 1, so the
    // caption reads DRILL 2 and the second pip lights up.
    index %= count;
    const std::string caption = "DRILL " + std::to_string(index + 1);
    for (auto& ref : drillCaptions_) {
        if (engine::ui::Text* text = ref.Get()) {
            text->SetText(caption);
        }
    }
    for (std::size_t i = 0; i < drillPips_.size(); ++i) {
        if (engine::ui::Image* pip = drillPips_[i].Get()) {
            // Spare pips are hidden, so the same row serves any number of drills up to its length.
            pip->gameObject().SetActive(i < count);
            pip->SetColor(i == index ? engine::Color::White() : engine::Color(1, 1, 1, 0.35f));
        }
    }
}

void LevelInfoWindow::Closed() {
    // Clears the callbacks while the window is still whole, then lets the base class finish
    // closing.
    Reset();
    WindowController::Closed();
}

// ---- Confetti -----------------------------------------------------------------------------------------

void Confetti::Collect() {
    pieces_.clear();
    for (std::size_t i = 0; i < transform().ChildCount(); ++i) {
        engine::Transform* child = transform().GetChild(i);
        const auto* rect = engine::ui::AsRect(*child);
        if (rect == nullptr) {
            continue;
        }
        // A fixed hash per piece: each falls and turns at its own pace, the same every time.
        const std::uint32_t h = (static_cast<std::uint32_t>(i) + 7u) * 2246822519u;
        // Takes eight bits of the hash as a fraction from 0 to 1. That gives a fall of 160 to 360
        // units a second, a sway of 20 to 60 units and a spin of -270 to 270 degrees a second.
        const auto unit = [h](int shift) { return static_cast<float>((h >> shift) & 255u) / 255.0f; };
        Piece piece;
        piece.rect = *child;
        piece.anchor = rect->AnchorMin();
        piece.fall = 160.0f + 200.0f * unit(3);
        piece.sway = 20.0f + 40.0f * unit(11);
        piece.phase = 6.2831853f * unit(19);
        piece.spin = (unit(24) - 0.5f) * 540.0f;
        piece.angle = child->LocalEulerAngles().z;
        pieces_.push_back(piece);
    }
}

// Each pose is computed from the total elapsed time and not from the last pose, so rounding errors
// do not build up.
void Confetti::Update() {
    const auto* area = engine::ui::AsRect(transform());
    if (area == nullptr) {
        return;
    }
    elapsed_ += FrameDeltaTime(*this);
    const engine::Rect r = area->GetRect();
    const float margin = 60.0f;
    // The margin above and below lets a piece leave the area before it reappears at the other
    // edge.
    const float span = r.height + 2.0f * margin;
    for (Piece& piece : pieces_) {
        engine::Transform* placed = piece.rect.Get();
        engine::ui::RectTransform* rect = placed != nullptr ? engine::ui::AsRect(*placed) : nullptr;
        if (rect == nullptr || span <= 0.0f) {
            continue;
        }
        // Height above the area's bottom edge, wrapped into the area plus a margin either side.
        const float start = piece.anchor.y * r.height + margin;
        // fmod keeps the sign of its input, so the span is added and the remainder taken again.
        // With height 1000, anchor 0.5, fall 200 and 4 seconds: 560 - 800 = -240, wrapped in 1120
        // to 880, less the margin 820.
        const float y = std::fmod(std::fmod(start - piece.fall * elapsed_, span) + span, span) - margin;
        const float x = piece.sway * std::sin(piece.phase + 2.2f * elapsed_);
        // An anchored position counts from the anchor, so the anchor's own height is taken off
        // again: 820 - 500 = 320.
        rect->SetAnchoredPosition({x, y - piece.anchor.y * r.height});
        rect->SetLocalRotation(Quaternion::Euler(0, 0, piece.angle + piece.spin * elapsed_));
    }
}

// ---- WinWindow ----------------------------------------------------------------------------------------

void WinWindow::ShowDepth(float metres) {
    if (engine::ui::Text* label = depthLabel_.Get()) {
        const long long whole = std::isfinite(metres) && metres > 0.0f ? static_cast<long long>(metres) : 0;
        label->SetText(std::to_string(whole) + " m");
    }
}

// The win button stays dead until the opening transition has finished, so a tap meant for the run
// cannot skip the window.
void WinWindow::Show(const fw::ui::WindowParams& params) {
    WindowController::Show(params);
    // The tween manager is handed over on first use, and one that the transition already has is
    // kept. Closed() does the same, as it may run without Show() before it.
    if (transition.TweenManager() == nullptr) {
        transition.SetTweenManager(tweens);
    }
    if (engine::ui::Button* button = winButton_.Get()) {
        button->SetInteractable(false);
    }
    // The callback holds a weak reference, because the window may be destroyed before the
    // transition ends.
    engine::WeakRef<WinWindow> self(this);
    transition.Open([self] {
        if (WinWindow* window = self.Get()) {
            if (engine::ui::Button* button = window->winButton_.Get()) {
                button->SetInteractable(true);
            }
        }
    });
}

void WinWindow::SubscribeWinButton(std::function<void()> onClick) {
    if (engine::ui::Button* button = winButton_.Get(); button != nullptr && onClick) {
        listeners_.push_back(button->OnClick().Connect(std::move(onClick)));
    }
}

void WinWindow::ClearSuscribers() {
    listeners_.clear();
}

// Closes in two stages: input is cut off at once, but the base class closes the window only after
// the closing transition. Until then it is still there and visible.
void WinWindow::Closed() {
    ClearSuscribers();
    if (engine::ui::Button* button = winButton_.Get()) {
        button->SetInteractable(false);
    }
    if (transition.TweenManager() == nullptr) {
        transition.SetTweenManager(tweens);
    }
    engine::WeakRef<WinWindow> self(this);
    transition.Close([self] {
        if (WinWindow* window = self.Get()) {
            // The qualified call goes straight to the base class; a plain Closed() would come back
            // here and start the transition again.
            window->WindowController::Closed();
        }
    });
}

// ---- UpgradeButton ------------------------------------------------------------------------------------

void UpgradeButton::SetReferences(engine::ui::Button* increaceButton, engine::ui::Text* priceText,
                                  engine::ui::Text* upgradeText,
                                  std::shared_ptr<engine::Material> greayscaleMaterial,
                                  std::vector<engine::ui::Image*> sprites) {
    increaceButton_ = increaceButton;
    priceText_ = priceText;
    upgradeText_ = upgradeText;
    greayscaleMaterial_ = std::move(greayscaleMaterial);
    sprites_.clear();
    for (engine::ui::Image* image : sprites) {
        sprites_.emplace_back(image);
    }
}

// Needs SetReferences() to have run already, since the images and the material come from there.
// Without a material the images keep what they have.
void UpgradeButton::Awake() {
    if (greayscaleMaterial_ == nullptr) {
        return;
    }
    // Each image gets its own copy so greying this button never greys another one.
    for (auto& ref : sprites_) {
        if (engine::ui::Image* image = ref.Get()) {
            image->SetMaterial(engine::Material::Instantiate(*greayscaleMaterial_));
        }
    }
}

void UpgradeButton::SetPriceText(int cost) {
    if (engine::ui::Text* text = priceText_.Get()) {
        text->SetText(std::to_string(cost));
    }
}

void UpgradeButton::SetUpgradeText(int cost) {
    if (engine::ui::Text* text = upgradeText_.Get()) {
        text->SetText(std::to_string(cost));
    }
}

void UpgradeButton::SubscribeButton(std::function<void()> onClick) {
    if (engine::ui::Button* button = increaceButton_.Get(); button != nullptr && onClick) {
        listeners_.push_back(button->OnClick().Connect(std::move(onClick)));
    }
}

void UpgradeButton::ClearSubsribers() {
    listeners_.clear();
}

// Couples the two signs of a locked button: when it cannot be pressed its images are grey, and the
// other way round.
void UpgradeButton::SetActiveButton(bool value) {
    if (engine::ui::Button* button = increaceButton_.Get()) {
        button->SetInteractable(value);
    }
    SetGrayscale(value ? 0 : 1);
}

// Writes into each image's material, which is why Awake() hands out copies; on a shared one the
// change would show everywhere it is used.
void UpgradeButton::SetGrayscale(int amount) {
    for (auto& ref : sprites_) {
        engine::ui::Image* image = ref.Get();
        if (image != nullptr && image->GetMaterial() != nullptr) {
            image->GetMaterial()->SetFloat("_GrayscaleAmount", static_cast<float>(amount));
        }
    }
}

// ---- RestWindow ---------------------------------------------------------------------------------------

void RestWindow::SetReferences(UpgradeButton* speed, UpgradeButton* nitro, UpgradeButton* income,
                               engine::ui::Button* toBattleButton) {
    speed_ = speed;
    nitro_ = nitro;
    income_ = income;
    toBattleButton_ = toBattleButton;
}

void RestWindow::SubscribeWinButton(std::function<void()> onClick) {
    if (engine::ui::Button* button = toBattleButton_.Get(); button != nullptr && onClick) {
        listeners_.push_back(button->OnClick().Connect(std::move(onClick)));
    }
}

// Also clears the three upgrade buttons, although their callbacks are added on the buttons
// themselves and not through this window.
void RestWindow::ClearSuscribers() {
    listeners_.clear();
    for (auto* ref : {&speed_, &nitro_, &income_}) {
        if (UpgradeButton* upgrade = ref->Get()) {
            upgrade->ClearSubsribers();
        }
    }
}

void RestWindow::Closed() {
    ClearSuscribers();
    WindowController::Closed();
}

// ---- NitroButton / NitroSlider / FallWindow -----------------------------------------------------------

void NitroButton::Subscribe(std::function<void()> onDown, std::function<void()> onUp) {
    Down = std::move(onDown);
    Up = std::move(onUp);
}

// After this, presses and releases are ignored; a button held down at that moment reports no
// release.
void NitroButton::ClearSubscribers() {
    Down = nullptr;
    Up = nullptr;
}

void NitroButton::OnPointerDown(engine::ui::PointerEventData& /*data*/) {
    if (Down) {
        Down();
    }
}

void NitroButton::OnPointerUp(engine::ui::PointerEventData& /*data*/) {
    if (Up) {
        Up();
    }
}

void NitroSlider::SetReferences(engine::ui::Slider* slider, engine::Gradient hpGradient,
                                engine::ui::Image* fill) {
    slider_ = slider;
    hpGradient_ = std::move(hpGradient);
    fill_ = fill;
}

void NitroSlider::SetSliderValue(float fillPart) {
    engine::ui::Slider* slider = slider_.Get();
    if (slider == nullptr) {
        return;
    }
    slider->SetValue(fillPart);
    if (engine::ui::Image* fill = fill_.Get()) {
        // The colour is read from the slider after the value is set, so it follows the filled part
        // and not the raw number: 50 on a range of 0 to 200 takes the gradient at 0.25.
        fill->SetColor(hpGradient_.Evaluate(slider->NormalizedValue()));
    }
}

void NitroSlider::SetActiveSlider(bool value) {
    if (engine::ui::Slider* slider = slider_.Get()) {
        slider->gameObject().SetActive(value);
    }
}

void FallWindow::SetReferences(NitroSlider* nitroSlider, NitroButton* nitroButton,
                               engine::ui::Text* distanceText) {
    nitroSlider_ = nitroSlider;
    nitroButton_ = nitroButton;
    distanceText_ = distanceText;
}

void FallWindow::SubscribeNitroButton(std::function<void()> onDown, std::function<void()> onUp) {
    if (NitroButton* button = nitroButton_.Get()) {
        button->Subscribe(std::move(onDown), std::move(onUp));
    }
}

// Clears only the nitro button's callbacks; the slider and the distance text keep their last
// values.
void FallWindow::Reset() {
    if (NitroButton* button = nitroButton_.Get()) {
        button->ClearSubscribers();
    }
}

void FallWindow::SetSliderValue(float value) {
    if (NitroSlider* slider = nitroSlider_.Get()) {
        slider->SetSliderValue(value);
    }
}

void FallWindow::SetDistanceText(float distance) {
    if (engine::ui::Text* text = distanceText_.Get()) {
        // Out-of-range values (NaN, huge) would make the cast undefined; they read as 0.
        const bool representable = std::isfinite(distance) && std::fabs(distance) < 1e15f;
        // The cast cuts towards zero and, unlike the run window's readout, keeps the sign: 12.9
        // reads 12m and -3.7 reads -3m.
        text->SetText(std::to_string(representable ? static_cast<long long>(distance) : 0LL) + "m");
    }
}

void FallWindow::Closed() {
    // Drops the callbacks first, so a press during closing does not reach the game.
    Reset();
    WindowController::Closed();
}

}  // namespace drill
