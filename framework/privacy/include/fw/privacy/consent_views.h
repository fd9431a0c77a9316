#pragma once
// The consent dialog and the privacy-settings window: their views (built in code as recipes), their
// controllers, and the two small controls they use (the CustomToggle switch and the ClickableLink label).
//
// Ownership: views and controls are components owned by their objects; a controller keeps references to
// the model/controller/settings it was given (which must outlive it) and WeakRefs to its view.

#include <fw/privacy/gdpr_controller.h>
#include <fw/privacy/gdpr_settings.h>

#include <engine/core/application.h>
#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/signal.h>
#include <engine/ui/graphic.h>
#include <engine/ui/pointer_events.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/selectable.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fw::privacy {

// A sliding switch: a tap flips it; the knob (checkMark) slides to the end that matches and the
// background shows the matching look.
class CustomToggle final : public engine::Component, public engine::ui::IPointerClickHandler {
  public:
    engine::WeakRef<engine::ui::RectTransform> rectTransform;
    engine::WeakRef<engine::ui::RectTransform> checkMark;
    engine::WeakRef<engine::ui::Image> background;
    std::string enabledSprite = "builtin/rounded";
    std::string disabledSprite = "builtin/rounded";
    engine::Color enabledColor{0.30f, 0.85f, 0.39f, 1.0f};
    engine::Color disabledColor{0.78f, 0.78f, 0.80f, 1.0f};
    float targetPosition = 0;
    engine::Vector2 enabledPosition{};
    engine::Vector2 disabledPosition{};

    bool IsOn() const { return isOn_; }
    // Stores the value, notifies, moves the knob and shows the matching background.
    void SetIsOn(bool on);
    engine::Sink<bool> OnValueChanged() { return onValueChanged_; }

    void OnPointerClick(engine::ui::PointerEventData& data) override;

  protected:
    void OnEnable() override;
    void Start() override { Apply(); }

  private:
    void Apply();

    bool isOn_ = false;
    engine::Signal<bool> onValueChanged_;
};

// A tap on a rich-text label opens the link under the pointer, if there is one, in the system browser.
class ClickableLink final : public engine::Component, public engine::ui::IPointerClickHandler {
  public:
    void OnPointerClick(engine::ui::PointerEventData& data) override;
};

// The parts of the consent dialog.
class GdprInterfaceView final : public engine::Component {
  public:
    engine::WeakRef<CustomToggle> shareAdvertisementData, shareAnalyticsData, acceptPrivacyPolicy;
    engine::WeakRef<engine::ui::Button> confirmButton, learnMoreButton, openPrivacyPolicy,
        openAnalyticsPartners, openAdvertisementsPartners, closePartnersLinks;
    engine::WeakRef<engine::GameObject> checkMarks, partnersLinks;
    engine::WeakRef<engine::ui::Text> advertisementPartnersLinks, analyticsAndSupportPartnersLinks,
        welcomeText, explanationText, advertisementText, analyticsText, privacyPolicyText;
};

// The parts of the privacy-settings window.
class PrivacySettingsWindowView final : public engine::Component {
  public:
    engine::WeakRef<engine::GameObject> confirmationScreen;
    engine::WeakRef<CustomToggle> shareAdvertisementDataToggle, shareAnalyticsAndSupportDataToggle;
    engine::WeakRef<engine::ui::Text> adsPartnersLinks, analyticsPartnersLinks;
    engine::WeakRef<engine::ui::Button> saveMyChoicesButton, backToSettingsButton, backToChoicesButton,
        confirmChangesButton;
};

// Builds the views full-screen under `parent` (a canvas of reference size 1080x1920).
GdprInterfaceView& BuildGdprInterfaceView(engine::Transform& parent);
PrivacySettingsWindowView& BuildPrivacySettingsWindowView(engine::Transform& parent);

class GdprInterfaceController {
  public:
    GdprInterfaceController(GdprInterfaceView& view, GdprController& controller,
                            const GdprLinksSettings& links, engine::Application& app);
    // Wires the view and fills its texts; `ageWord` replaces "<age>" in the policy text.
    void Initialize(const std::string& ageWord);
    // Raised after the player confirmed (the view is then being destroyed).
    engine::Sink<> Confirmed() { return confirmed_; }

  private:
    void OnConfirm();

    engine::WeakRef<GdprInterfaceView> view_;
    GdprController& controller_;
    const GdprLinksSettings& links_;
    engine::Application& app_;
    std::vector<engine::Connection> connections_;
    engine::Signal<> confirmed_;
};

class PrivacySettingsWindowController {
  public:
    PrivacySettingsWindowController(PrivacySettingsWindowView& view, GdprModel& model,
                                    const GdprLinksSettings& links);
    ~PrivacySettingsWindowController();
    // Shows the window as the last child of its parent, switches set from the model; `settingChanged` is
    // called after the choices were applied.
    void Show(std::function<void()> settingChanged);
    bool IsShown() const;

  private:
    void SaveMyChoices();
    void ConfirmChanges();
    void Apply();
    void Close();
    void SetTogglesFromModel();

    engine::WeakRef<PrivacySettingsWindowView> view_;
    GdprModel& model_;
    std::function<void()> settingChanged_;
    std::vector<engine::Connection> connections_;
};

}  // namespace fw::privacy
