#pragma once
// The game scene's windows: the run window (lever, distance bar, speed slider, drill button), the win
// window with its fade, and the rest and fall windows with their widgets (ready views no flow opens).
// They hold no game rules: the run states drive them and they report presses.
//
// Ownership: windows and widgets are components owned by their objects, under the scene's
// GameSceneWindowsManager. Their references to child controls are borrowed WeakRefs set when the scene
// is built. Listeners added to a window's controls are owned by those controls' events and cleared when
// the window closes (or by Reset / ClearSuscribers).

// The UI headers come first: inline setters below (and in the transitions) need the complete types.
#include <engine/ui/canvas.h>
#include <engine/ui/graphic.h>
#include <engine/ui/selectable.h>

#include <fw/ui/transitions.h>
#include <fw/ui/windows_manager.h>

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/di/scene_context.h>
#include <engine/services/curves.h>
#include <engine/ui/pointer_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {
class Material;
class TweenManager;
}  // namespace engine

namespace drill {

// The scene's window manager; a WindowsManager with nothing added.
class GameSceneWindowsManager final : public fw::ui::WindowsManager {};

// The lever display: its object tilts about X with the speed.
class Lever : public engine::Component {
  public:
    Lever() { SetReceivesFrameCalls(false); }

    float minAngle = -45.0f;
    float maxAngle = 45.0f;

    // ratio 0 gives minAngle, 1 gives maxAngle; clamped to 0..1.
    void SetSpeed(float ratio);
    void Reset();
};

// The lever's grab area: pressing or dragging on it tilts the lever toward the finger by setting the
// speed slider, so lever and slider always show one value and the run hears of it through the slider.
class LeverHandle : public engine::Component,
                    public engine::ui::IPointerDownHandler,
                    public engine::ui::IInitializePotentialDragHandler,
                    public engine::ui::IDragHandler {
  public:
    LeverHandle() { SetReceivesFrameCalls(false); }
    // The hub the stick turns about, the stick whose screen tilt is matched, and the slider set.
    void SetReferences(engine::Transform* hub, engine::Transform* stick, drill::Lever* lever,
                       engine::ui::Slider* slider);

    // The slider ratio (0..1) whose lever tilt points nearest to the screen point.
    float RatioAt(engine::Vector2 screenPoint) const;
    // The screen point `reach` pixels from the hub along the stick's tilt at `ratio`, and the centre
    // of the grab area: where a finger takes and leaves the lever for that ratio.
    engine::Vector2 PointAt(float ratio, float reach) const;
    engine::Vector2 GrabPoint() const;
    // Presses and drags the lever has taken.
    std::uint32_t Moves() const { return moves_; }

    void OnPointerDown(engine::ui::PointerEventData& data) override;
    void OnInitializePotentialDrag(engine::ui::PointerEventData& data) override;
    void OnDrag(engine::ui::PointerEventData& data) override;

  private:
    // Screen angle of the stick (degrees clockwise from straight up) at a lever ratio.
    float TiltAt(float ratio) const;
    void Drive(engine::Vector2 screenPoint);

    engine::WeakRef<engine::Transform> hub_;
    engine::WeakRef<engine::Transform> stick_;
    engine::WeakRef<drill::Lever> lever_;
    engine::WeakRef<engine::ui::Slider> slider_;
    std::uint32_t moves_ = 0;
};

class LevelInfoWindow final : public fw::ui::WindowController {
  public:
    void SetReferences(engine::ui::Slider* distanceSlider, engine::ui::Slider* speedSlider,
                       engine::ui::Button* changeDrillButton, drill::Lever* lever);
    // The slide transition a designer may give the window; this window's code does not run it.
    fw::ui::RectTransition transition;

    // Adds listeners: onSpeedChanged(value) on the speed slider, onClick() on the drill button.
    void AddListeners(std::function<void(float)> onSpeedChanged, std::function<void()> onClick);
    // Drops the listeners added here; the distance bar to 0, the speed slider to its minimum and the
    // lever to its start angle, as the rig is back at the top and stopped.
    void Reset();
    // The distance bar's normalized value (clamped by the slider).
    void SetSliderValue(float value);
    // The depth bar's readout: whole metres covered, "<n> m" (negative or non-finite read as 0).
    void SetDepthReadout(engine::ui::Text* text) { depthReadout_ = text; }
    void SetDepth(float metres);
    // The drill button's captions (text and its shadow) and one pip per head, lit for the fitted one.
    void SetDrillIndicator(std::vector<engine::ui::Text*> captions, std::vector<engine::ui::Image*> pips);
    // Shows head `index` (0-based, wrapped) of `count` on the drill button: "DRILL <n>" and its pip.
    void ShowDrill(std::size_t index, std::size_t count);

    drill::Lever* Lever() const { return lever_.Get(); }
    engine::ui::Slider* SpeedSlider() const { return speedSlider_.Get(); }
    engine::ui::Slider* DistanceSlider() const { return distanceSlider_.Get(); }
    engine::ui::Button* ChangeDrillButton() const { return changeDrillButton_.Get(); }

  protected:
    void Closed() override;

  private:
    engine::WeakRef<engine::ui::Slider> distanceSlider_;
    engine::WeakRef<engine::ui::Slider> speedSlider_;
    engine::WeakRef<engine::ui::Button> changeDrillButton_;
    engine::WeakRef<drill::Lever> lever_;
    std::vector<engine::WeakRef<engine::ui::Text>> drillCaptions_;
    engine::WeakRef<engine::ui::Text> depthReadout_;
    long long shownMetres_ = -1;
    std::vector<engine::WeakRef<engine::ui::Image>> drillPips_;
    std::vector<engine::ScopedConnection> listeners_;
};

// The win window's confetti: its pieces (children rects) fall, sway and spin while the window shows,
// wrapping from the bottom back to the top, so the shower keeps going for as long as the card is up.
class Confetti : public engine::Component {
  public:
    // Takes every child of this object as a piece; each one's motion comes from its index.
    void Collect();
    std::size_t PieceCount() const { return pieces_.size(); }
    // Seconds the shower has played.
    float Elapsed() const { return elapsed_; }

  protected:
    void Awake() override { Collect(); }
    void Update() override;

  private:
    struct Piece {
        engine::WeakRef<engine::Transform> rect;
        engine::Vector2 anchor{};  // where it was laid out (fraction of the parent)
        float fall = 0.0f;         // canvas units per second
        float sway = 0.0f;         // canvas units either side
        float phase = 0.0f;
        float spin = 0.0f;  // degrees per second
        float angle = 0.0f;
    };
    std::vector<Piece> pieces_;
    float elapsed_ = 0.0f;
};

// One button that starts the next run; it takes presses only once the fade-in has finished, and the
// window stays visible while it fades out.
class WinWindow final : public fw::ui::WindowController, public engine::di::Injectable<WinWindow> {
  public:
    void SetWinButton(engine::ui::Button* button) { winButton_ = button; }
    engine::ui::Button* WinButton() const { return winButton_.Get(); }
    // The card's depth, "<n> m": the run that was just won, whatever its distance.
    void SetDepthLabel(engine::ui::Text* label) { depthLabel_ = label; }
    void ShowDepth(float metres);
    fw::ui::FadeTransition transition;

    void Show(const fw::ui::WindowParams& params) override;
    void SubscribeWinButton(std::function<void()> onClick);
    void ClearSuscribers();

    // The scene's tween manager, for the fade (without one the fade jumps to its end).
    engine::TweenManager* tweens = nullptr;
    using InjectFields = engine::di::Fields<engine::di::Optional(&WinWindow::tweens)>;

  protected:
    void Closed() override;

  private:
    engine::WeakRef<engine::ui::Button> winButton_;
    engine::WeakRef<engine::ui::Text> depthLabel_;
    std::vector<engine::ScopedConnection> listeners_;
};

// An upgrade offer: a button, a price and a level label, and images that turn grey when it is off.
class UpgradeButton : public engine::Component {
  public:
    UpgradeButton() { SetReceivesFrameCalls(false); }

    // Set before the object wakes: Awake gives each image its own copy of the material.
    void SetReferences(engine::ui::Button* increaceButton, engine::ui::Text* priceText,
                       engine::ui::Text* upgradeText, std::shared_ptr<engine::Material> greayscaleMaterial,
                       std::vector<engine::ui::Image*> sprites);

    void SetPriceText(int cost);
    void SetUpgradeText(int cost);
    void SubscribeButton(std::function<void()> onClick);
    void ClearSubsribers();
    void SetActiveButton(bool value);
    // 0 = full colour, 1 = grey, on every image of this button.
    void SetGrayscale(int amount);

    engine::ui::Button* IncreaceButton() const { return increaceButton_.Get(); }

  protected:
    void Awake() override;

  private:
    engine::WeakRef<engine::ui::Button> increaceButton_;
    engine::WeakRef<engine::ui::Text> priceText_;
    engine::WeakRef<engine::ui::Text> upgradeText_;
    std::shared_ptr<engine::Material> greayscaleMaterial_;
    std::vector<engine::WeakRef<engine::ui::Image>> sprites_;
    std::vector<engine::ScopedConnection> listeners_;
};

class RestWindow final : public fw::ui::WindowController {
  public:
    void SetReferences(UpgradeButton* speed, UpgradeButton* nitro, UpgradeButton* income,
                       engine::ui::Button* toBattleButton);
    fw::ui::RectTransition transition;  // not run by this window's code

    UpgradeButton* Speed() const { return speed_.Get(); }
    UpgradeButton* Nitro() const { return nitro_.Get(); }
    UpgradeButton* Income() const { return income_.Get(); }

    void SubscribeWinButton(std::function<void()> onClick);
    void ClearSuscribers();

  protected:
    void Closed() override;

  private:
    engine::WeakRef<UpgradeButton> speed_;
    engine::WeakRef<UpgradeButton> nitro_;
    engine::WeakRef<UpgradeButton> income_;
    engine::WeakRef<engine::ui::Button> toBattleButton_;
    std::vector<engine::ScopedConnection> listeners_;
};

// Hold-to-boost: calls Down when pressed on its area, Up when released.
class NitroButton : public engine::Component,
                    public engine::ui::IPointerDownHandler,
                    public engine::ui::IPointerUpHandler {
  public:
    NitroButton() { SetReceivesFrameCalls(false); }
    std::function<void()> Down;
    std::function<void()> Up;

    void Subscribe(std::function<void()> onDown, std::function<void()> onUp);
    void ClearSubscribers();

    void OnPointerDown(engine::ui::PointerEventData& data) override;
    void OnPointerUp(engine::ui::PointerEventData& data) override;
};

// The nitro gauge: a slider whose fill takes the gradient's colour at its value.
class NitroSlider : public engine::Component {
  public:
    NitroSlider() { SetReceivesFrameCalls(false); }
    void SetReferences(engine::ui::Slider* slider, engine::Gradient hpGradient, engine::ui::Image* fill);

    void SetSliderValue(float fillPart);
    void SetActiveSlider(bool value);

  private:
    engine::WeakRef<engine::ui::Slider> slider_;
    engine::Gradient hpGradient_;
    engine::WeakRef<engine::ui::Image> fill_;
};

class FallWindow final : public fw::ui::WindowController {
  public:
    void SetReferences(NitroSlider* nitroSlider, NitroButton* nitroButton, engine::ui::Text* distanceText);

    void SubscribeNitroButton(std::function<void()> onDown, std::function<void()> onUp);
    void Reset();
    void SetSliderValue(float value);
    // The distance truncated toward zero, then "m": 12.9 shows "12m".
    void SetDistanceText(float distance);

  protected:
    void Closed() override;

  private:
    engine::WeakRef<NitroSlider> nitroSlider_;
    engine::WeakRef<NitroButton> nitroButton_;
    engine::WeakRef<engine::ui::Text> distanceText_;
};

}  // namespace drill
