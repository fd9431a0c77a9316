/*
 * Builds the full settings window and the compact settings widget, and registers both as view
 * templates. Each builder makes a backdrop and card, fills the view's weak references and leaves
 * the root inactive. On Start a view forwards its toggles and buttons to its own signals, while
 * UpdateConfig decides which controls are shown and UpdateData sets their states. Toggle colours
 * are handled apart from the views, by a small component on each toggle's object.
 */
#include <fw/screens/settings_window.h>

#include <engine/core/game_object.h>
#include <engine/core/scene.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <fw/ui/window_kit.h>

namespace fw::screens {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Transform;
namespace kit = ui::kit;
using kit::Button;
using kit::Label;

const Color kTitle = kit::kInk;
const Color kOn = kit::kGo;
// Also the colour tracks and tiles are created with, before ToggleTint paints their actual state.
const Color kOff = Color::FromBytes(170, 162, 150);
const Color kKnob = Color::FromBytes(255, 255, 255);
const Color kAction = Color::FromBytes(80, 130, 220);
const Color kClose = Color::FromBytes(220, 90, 70);
// The settings window's button captions run a size under the other windows'.
constexpr int kSettingsFontSize = 48;

// Paints a toggle's graphic in the on or off colour whenever the toggle changes, so the state shows with
// the shared sprites alone. Lives on the toggle's object; the connection ends with it.
class ToggleTint final : public engine::Component {
  public:
    // Painting is driven by the toggle's signal, so the component has no per-frame work.
    ToggleTint() { SetReceivesFrameCalls(false); }
    void Watch(hud::UIToggle& toggle, engine::ui::Image& image) {
        image_ = &image;
        connection_ = toggle.onValueChanged().Connect([this](bool on) { Paint(on); });
        // The signal reports changes only, so the current state is painted once here; without this
        // a toggle that is already on would keep its creation colour until switched.
        Paint(toggle.IsOn());
    }

  private:
    void Paint(bool on) {
        if (engine::ui::Image* image = image_.Get()) {
            image->SetColor(on ? kOn : kOff);
        }
    }
    // Held weakly, so a change arriving after the image is gone paints nothing.
    engine::WeakRef<engine::ui::Image> image_;
    engine::ScopedConnection connection_;
};

// A dimmed full-screen backdrop that takes the taps reaching no control, and a card.
GameObject& Root(engine::Scene& scene, Transform* parent, const std::string& name, engine::Vector2 cardMin,
                 engine::Vector2 cardMax, Transform*& card) {
    GameObject& root = kit::StretchedRoot(scene, parent, name);
    kit::Backdrop(root);
    // Hands the card back through the reference parameter, since callers need both: the root for
    // the view component and the card as parent for the controls.
    card = &kit::Card(root.transform(), cardMin, cardMax).transform();
    return root;
}

// One switch row: a caption on the left and a sliding switch on the right.
hud::SwitchToggle& SwitchRow(Transform& card, const std::string& name, const std::string& caption, float top,
                             engine::WeakRef<engine::ui::RectTransform>& container) {
    // The row hangs down from top and is 0.1 of the card high. Tops of 0.85, 0.73 and 0.61
    // therefore give rows at 0.75 to 0.85, 0.63 to 0.73 and 0.51 to 0.61, with gaps of 0.02.
    GameObject& row = engine::ui::CreateUiObject(name, card, {0.06f, top - 0.1f}, {0.94f, top});
    // Gives the view the whole row, so that hiding a setting takes its caption away along with the
    // switch.
    container = engine::ui::AsRect(row.transform());
    Label(row.transform(), "Caption", caption, 54, {0.02f, 0}, {0.6f, 1}, kTitle,
          engine::ui::TextAnchor::MiddleLeft);
    GameObject& track = engine::ui::CreateUiObject("Switch", row.transform(), {0.66f, 0.18f}, {0.98f, 0.82f});
    auto& trackImage = kit::Rounded(track, kOff);
    auto& toggle = track.AddComponent<hud::SwitchToggle>();
    toggle.background = &trackImage;
    // Both states use the same sprite, so the sprite swap shows no difference and the tint has to
    // carry the state.
    toggle.enabledSprite = "builtin/rounded";
    toggle.disabledSprite = "builtin/rounded";
    // Both x anchors are 0.5, so the width comes only from the size delta of 88, while the y
    // anchors make the knob 80 percent of the track's height.
    GameObject& knob = engine::ui::CreateUiObject("Knob", track.transform(), {0.5f, 0.1f}, {0.5f, 0.9f});
    if (engine::ui::RectTransform* rect = engine::ui::AsRect(knob.transform())) {
        rect->SetSizeDelta({88.0f, 0.0f});
    }
    auto& knobImage = knob.AddComponent<engine::ui::Image>("builtin/round");
    knobImage.SetColor(kKnob);
    // Lets a tap on the knob go through to the track, which holds the toggle.
    knobImage.SetRaycastTarget(false);
    toggle.checkMark = &knobImage;
    track.AddComponent<ToggleTint>().Watch(toggle, trackImage);
    return toggle;
}

// A square tile with a caption that lights up when on.
hud::SimpleToggle& TileToggle(Transform& card, const std::string& name, const std::string& caption,
                              engine::Vector2 min, engine::Vector2 max) {
    GameObject& tile = engine::ui::CreateUiObject(name, card, min, max);
    auto& image = kit::Rounded(tile, kOff);
    auto& toggle = tile.AddComponent<hud::SimpleToggle>();
    toggle.targetGraphic = &image;
    toggle.onSprite = "builtin/rounded";
    toggle.offSprite = "builtin/rounded";
    Label(tile.transform(), "Caption", caption, 40, {0, 0}, {1, 1}, Color::White());
    // Attached to the tile itself, so the tint colours the whole tile behind its caption.
    tile.AddComponent<ToggleTint>().Watch(toggle, image);
    return toggle;
}

// Accepts null so callers can pass the result of a weak reference directly.
void ShowObject(engine::Component* component, bool shown) {
    if (component != nullptr) {
        component->gameObject().SetActive(shown);
    }
}

}  // namespace

// ---- full window

void SettingsWindowView::Start() {
    // The connections are appended to controls_ with no clearing first, so Start relies on running
    // once; a second run would raise each signal twice per change. Missing controls are skipped.
    if (hud::SwitchToggle* t = soundToggle.Get()) {
        controls_.push_back(t->onValueChanged().Connect([this](bool on) { soundsSwitch_.Raise(on); }));
    }
    if (hud::SwitchToggle* t = musicToggle.Get()) {
        controls_.push_back(t->onValueChanged().Connect([this](bool on) { musicSwitch_.Raise(on); }));
    }
    if (hud::SwitchToggle* t = hapticToggle.Get()) {
        controls_.push_back(t->onValueChanged().Connect([this](bool on) { hapticsSwitch_.Raise(on); }));
    }
    if (engine::ui::Button* b = rateUsButton.Get()) {
        controls_.push_back(b->OnClick().Connect([this] { rateUsClick_.Raise(); }));
    }
    if (engine::ui::Button* b = contactUsButton.Get()) {
        controls_.push_back(b->OnClick().Connect([this] { contactUsClick_.Raise(); }));
    }
    if (engine::ui::Button* b = privacyPolicyButton.Get()) {
        controls_.push_back(b->OnClick().Connect([this] { privacyPolicyClick_.Raise(); }));
    }
    if (engine::ui::Button* b = closeButton.Get()) {
        controls_.push_back(b->OnClick().Connect([this] { closeClick_.Raise(); }));
    }
}

void SettingsWindowView::SetBuildNumber(const std::string& value) {
    if (engine::ui::Text* label = buildNumberLabel.Get()) {
        label->SetText(value);
    }
}

void SettingsWindowView::UpdateConfig(const settings::SettingsViewConfig& config) {
    // Switches whole rows, not only the toggles inside them.
    ShowObject(soundContainer.Get(), config.SoundTrigger);
    ShowObject(musicContainer.Get(), config.MusicTrigger);
    ShowObject(hapticContainer.Get(), config.HapticTrigger);
}

void SettingsWindowView::UpdateData(const settings::SettingsDataConfig& dataConfig) {
    if (hud::SwitchToggle* t = soundToggle.Get()) {
        t->SetIsOn(dataConfig.SoundEnabled);
    }
    if (hud::SwitchToggle* t = musicToggle.Get()) {
        t->SetIsOn(dataConfig.MusicEnabled);
    }
    if (hud::SwitchToggle* t = hapticToggle.Get()) {
        t->SetIsOn(dataConfig.HapticEnabled);
    }
    // The label is built with empty text, so the build number first appears when data arrives.
    SetBuildNumber(dataConfig.BuildNumber());
}

engine::Task<void> SettingsWindowView::Hide() {
    // Hide is a plain function, not a coroutine, so the window disappears as soon as it is called,
    // even before the returned base task is awaited.
    gameObject().SetActive(false);
    return BaseWindowView::Hide();
}

// ---- compact widget

void SettingsWidgetView::Start() {
    if (hud::SimpleToggle* t = soundToggle.Get()) {
        controls_.push_back(t->onValueChanged().Connect([this](bool on) { soundsSwitch_.Raise(on); }));
    }
    if (hud::SimpleToggle* t = hapticToggle.Get()) {
        controls_.push_back(t->onValueChanged().Connect([this](bool on) { hapticsSwitch_.Raise(on); }));
    }
    if (engine::ui::Button* b = closeButton.Get()) {
        controls_.push_back(b->OnClick().Connect([this] { closeClick_.Raise(); }));
    }
}

void SettingsWidgetView::UpdateConfig(const settings::SettingsViewConfig& config) {
    // A tile carries its own caption, so hiding the toggle's object is enough and no separate
    // container is needed.
    ShowObject(soundToggle.Get(), config.SoundTrigger);
    ShowObject(hapticToggle.Get(), config.HapticTrigger);
}

void SettingsWidgetView::UpdateData(const settings::SettingsDataConfig& dataConfig) {
    if (hud::SimpleToggle* t = soundToggle.Get()) {
        t->SetIsOn(dataConfig.SoundEnabled);
    }
    if (hud::SimpleToggle* t = hapticToggle.Get()) {
        t->SetIsOn(dataConfig.HapticEnabled);
    }
}

engine::Task<void> SettingsWidgetView::Hide() {
    // Runs at the call itself, as in the full window, and the base class supplies the task.
    gameObject().SetActive(false);
    return BaseWindowView::Hide();
}

// ---- building

SettingsWindowView& BuildSettingsWindow(engine::Scene& scene, engine::Transform* parent) {
    Transform* card = nullptr;
    // Positions inside the card are fractions of the card, not of the screen. The card spans 0.2
    // to 0.8 of the height, so the Sound row's top at 0.85 lands at 0.2 + 0.85 * 0.6 = 0.71 of the
    // root.
    GameObject& root = Root(scene, parent, "SettingsWindow", {0.08f, 0.2f}, {0.92f, 0.8f}, card);
    auto& view = root.AddComponent<SettingsWindowView>();
    Label(*card, "Title", "SETTINGS", 72, {0.05f, 0.88f}, {0.95f, 0.98f}, kTitle);
    view.closeButton = &Button(*card, "CloseButton", "X", {0.85f, 0.9f}, {0.97f, 0.98f}, kClose, 56);
    view.soundToggle = &SwitchRow(*card, "SoundContainer", "Sound", 0.85f, view.soundContainer);
    view.musicToggle = &SwitchRow(*card, "MusicContainer", "Music", 0.73f, view.musicContainer);
    view.hapticToggle = &SwitchRow(*card, "HapticContainer", "Vibration", 0.61f, view.hapticContainer);
    // The three action buttons keep the rhythm of the rows above, 0.1 high with 0.02 between them,
    // so a fourth would not fit between CONTACT US and the build number.
    view.rateUsButton =
        &Button(*card, "RateUsButton", "RATE US", {0.12f, 0.37f}, {0.88f, 0.47f}, kAction, kSettingsFontSize);
    view.privacyPolicyButton = &Button(*card, "PrivacyPolicyButton", "PRIVACY POLICY", {0.12f, 0.25f},
                                       {0.88f, 0.35f}, kAction, kSettingsFontSize);
    view.contactUsButton = &Button(*card, "ContactUsButton", "CONTACT US", {0.12f, 0.13f}, {0.88f, 0.23f},
                                   kAction, kSettingsFontSize);
    view.buildNumberLabel =
        &Label(*card, "BuildNumber", "", 36, {0.05f, 0.02f}, {0.95f, 0.1f}, Color::FromBytes(120, 108, 96));
    // Left inactive so that building the window does not put it on screen.
    root.SetActive(false);
    return view;
}

SettingsWidgetView& BuildSettingsWidget(engine::Scene& scene, engine::Transform* parent) {
    Transform* card = nullptr;
    GameObject& root = Root(scene, parent, "SettingsWidget", {0.08f, 0.41f}, {0.92f, 0.59f}, card);
    auto& view = root.AddComponent<SettingsWidgetView>();
    view.soundToggle = &TileToggle(*card, "SoundToggle", "SOUND", {0.04f, 0.12f}, {0.36f, 0.88f});
    view.musicToggle = &TileToggle(*card, "MusicToggle", "MUSIC", {0.4f, 0.12f}, {0.72f, 0.88f});
    // The widget has no music switch; the toggle stays in the template, hidden and not connected.
    view.musicToggle.Get()->gameObject().SetActive(false);
    // Takes exactly the cell of the hidden music tile. Showing the music toggle would lay the two
    // over each other unless one is moved.
    view.hapticToggle = &TileToggle(*card, "HapticToggle", "VIBRATION", {0.4f, 0.12f}, {0.72f, 0.88f});
    view.closeButton = &Button(*card, "CloseButton", "X", {0.76f, 0.12f}, {0.96f, 0.88f}, kClose, 72);
    root.SetActive(false);
    return view;
}

// Appends one template for each view type. The lambdas capture nothing and get the scene and
// parent when called, so a template does not depend on the scene that was current at registration.
void AddSettingsViewTemplates(ui::WindowsViewContainer& views) {
    views.appViews.push_back(
        ui::ViewTemplate::Of<SettingsWindowView>([](engine::Scene& scene, Transform* parent) -> GameObject& {
            return BuildSettingsWindow(scene, parent).gameObject();
        }));
    views.appViews.push_back(
        ui::ViewTemplate::Of<SettingsWidgetView>([](engine::Scene& scene, Transform* parent) -> GameObject& {
            return BuildSettingsWidget(scene, parent).gameObject();
        }));
}

}  // namespace fw::screens
