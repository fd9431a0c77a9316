/*
 * Builds the consent dialog and the privacy settings window in code as trees of UI objects, and
 * runs each through its own controller. The builders lay out a 1080x1920 frame and keep references
 * in a view component; the controllers fill in texts, connect buttons and read the toggles. The
 * dialog is used once: confirming destroys its view and passes the two choices to the consent
 * controller. The window is kept, shown and hidden, and writes its choices to the model.
 * Controllers hold views by weak reference and check that they still exist before using them.
 */
#include <fw/privacy/consent_views.h>

#include <engine/core/application.h>
#include <engine/core/game_object.h>
#include <engine/core/player.h>
#include <engine/core/scene.h>
#include <engine/ui/ui_system.h>

namespace fw::privacy {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::ui::RectTransform;

// Button and toggle events, connected in one place so the views share one way to subscribe.
engine::Connection OnClick(engine::WeakRef<engine::ui::Button>& button, std::function<void()> handler) {
    // A missing button gives an empty connection, which the callers store like any other.
    if (engine::ui::Button* b = button.Get()) {
        return b->OnClick().ConnectExplicit(std::move(handler));
    }
    return {};
}

// The cast is not checked: the object must have been created as a UI object, whose transform is a
// RectTransform.
RectTransform& RectOf(GameObject& object) {
    return static_cast<RectTransform&>(object.transform());
}

// A child placed by pixels of the 1080x1920 reference frame, from the parent's bottom-left.
GameObject& Place(Transform& parent, const std::string& name, float x, float y, float w, float h) {
    GameObject& object = engine::ui::CreateUiObject(name, parent);
    RectTransform& rect = RectOf(object);
    // With both anchors and the pivot at the bottom-left corner, the position is the offset
    // between the two corners and the size delta is the full size. The confirm button at 140, 170
    // with size 800 x 120 thus spans x 140 to 940 and y 170 to 290, which leaves 140 on either
    // side of a 1080 frame.
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetPivot({0, 0});
    rect.SetSizeDelta({w, h});
    rect.SetAnchoredPosition({x, y});
    return object;
}

// Anchored to all four corners of the parent, so the child follows the parent's size instead of
// having its own.
GameObject& Stretch(Transform& parent, const std::string& name) {
    return engine::ui::CreateUiObject(name, parent, {0, 0}, {1, 1});
}

engine::ui::Text& Label(Transform& parent, const std::string& name, float x, float y, float w, float h,
                        int size, Color color = Color(0.15f, 0.15f, 0.18f, 1.0f),
                        engine::ui::TextAnchor anchor = engine::ui::TextAnchor::UpperLeft) {
    auto& text = Place(parent, name, x, y, w, h).AddComponent<engine::ui::Text>();
    text.SetFontSize(size);
    text.SetColor(color);
    text.SetAlignment(anchor);
    text.SetRichText(true);
    // Plain labels ignore the pointer; the partner lists, which hold links, turn this on again
    // after creation.
    text.SetRaycastTarget(false);
    return text;
}

engine::ui::Button& MakeButton(Transform& parent, const std::string& name, const std::string& caption,
                               float x, float y, float w, float h,
                               Color color = Color(0.20f, 0.48f, 0.96f, 1.0f),
                               Color textColor = Color::White()) {
    GameObject& object = Place(parent, name, x, y, w, h);
    auto& image = object.AddComponent<engine::ui::Image>("builtin/rounded");
    image.SetColor(color);
    auto& button = object.AddComponent<engine::ui::Button>();
    auto& text = Stretch(object.transform(), name + "Text").AddComponent<engine::ui::Text>(caption);
    // The caption's size follows the button's height, cut to a whole number: a height of 120 gives
    // 50, a height of 64 gives 26.
    text.SetFontSize(static_cast<int>(h * 0.42f));
    text.SetColor(textColor);
    text.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    // The caption covers the whole button, so it must not catch the pointer in place of the image
    // below it.
    text.SetRaycastTarget(false);
    return button;
}

CustomToggle& MakeToggle(Transform& parent, const std::string& name, float x, float y) {
    constexpr float kWidth = 150, kHeight = 84;
    GameObject& object = Place(parent, name, x, y, kWidth, kHeight);
    auto& background = object.AddComponent<engine::ui::Image>("builtin/round");
    // Anchored to the middle of the toggle, so the knob's x is measured from the centre and the on
    // and off positions are mirror images. The knob is 84 - 12 = 72 wide and high.
    GameObject& knob = engine::ui::CreateUiObject(name + "Knob", object.transform(), {0.5f, 0.5f},
                                                  {0.5f, 0.5f}, {kHeight - 12, kHeight - 12});
    knob.AddComponent<engine::ui::Image>("builtin/round").SetColor(Color::White());
    knob.GetComponent<engine::ui::Image>()->SetRaycastTarget(false);
    auto& toggle = object.AddComponent<CustomToggle>();
    // These references are set only after AddComponent, so an earlier OnEnable finds them empty
    // and computes nothing; Apply runs it again for that reason.
    toggle.rectTransform = RectOf(object);
    toggle.checkMark = RectOf(knob);
    toggle.background = background;
    return toggle;
}

GameObject& Panel(Transform& parent, const std::string& name, Color color) {
    GameObject& object = Stretch(parent, name);
    object.AddComponent<engine::ui::Image>().SetColor(color);
    return object;
}

// This helper and the two after it do nothing when the object behind the weak reference is gone,
// so callers need no check of their own for each part of a view.
void SetInteractable(engine::WeakRef<engine::ui::Button>& button, bool on) {
    if (engine::ui::Button* b = button.Get()) {
        b->SetInteractable(on);
    }
}

void SetText(engine::WeakRef<engine::ui::Text>& label, std::string text) {
    if (engine::ui::Text* t = label.Get()) {
        t->SetText(std::move(text));
    }
}

void SetActive(engine::WeakRef<GameObject>& object, bool on) {
    if (GameObject* o = object.Get()) {
        o->SetActive(on);
    }
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // searched text is not replaced again and the loop ends. The searched text must not be empty,
    // since that would match at every step without end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

// ---- CustomToggle ------------------------------------------------------------------------------------

void CustomToggle::OnEnable() {
    RectTransform* own = rectTransform.Get();
    RectTransform* knob = checkMark.Get();
    // Without both rectangles the earlier positions stay as they are.
    if (own == nullptr || knob == nullptr) {
        return;
    }
    const engine::Rect rect = own->GetRect();
    // This is how far the knob's centre moves from the middle. For a 150 x 84 toggle it is (150 -
    // 84) / 2 = 33; a knob 72 wide then ends at 33 + 36 = 69, which leaves 6 to the edge at 75.
    targetPosition = (rect.width - rect.height) / 2.0f;
    const float y = knob->AnchoredPosition().y;
    enabledPosition = {targetPosition, y};
    disabledPosition = {-targetPosition, y};
}

// Raises the event on every call, even when the value stays the same. The new value is stored
// first, so a handler that asks IsOn sees it, while the knob and colours follow only after the
// handlers have run.
void CustomToggle::SetIsOn(bool on) {
    isOn_ = on;
    onValueChanged_.Raise(on);
    Apply();
}

void CustomToggle::Apply() {
    OnEnable();  // the rectangle may have changed (or the references come after enabling)
    if (RectTransform* knob = checkMark.Get()) {
        knob->SetAnchoredPosition(isOn_ ? enabledPosition : disabledPosition);
    }
    if (engine::ui::Image* image = background.Get()) {
        image->SetSprite(isOn_ ? enabledSprite : disabledSprite);
        image->SetColor(isOn_ ? enabledColor : disabledColor);
    }
}

void CustomToggle::OnPointerClick(engine::ui::PointerEventData&) {
    SetIsOn(!isOn_);
}

// ---- ClickableLink -----------------------------------------------------------------------------------

void ClickableLink::OnPointerClick(engine::ui::PointerEventData& data) {
    // The text must sit on the same object as this component; without it the click is ignored.
    const engine::ui::Text* text = gameObject().GetComponent<engine::ui::Text>();
    if (text == nullptr) {
        return;
    }
    // The partner lines made by ConvertToText carry the URL in their link tag, so what is found
    // here can be opened directly. An empty result means the click hit no link.
    const std::string link = text->LinkAtScreenPoint(data.position);
    if (!link.empty()) {
        GetPlayer().App().OpenURL(link);
    }
}

// ---- views -------------------------------------------------------------------------------------------

GdprInterfaceView& BuildGdprInterfaceView(Transform& parent) {
    GameObject& root = Panel(parent, "GdprInterface", Color(0.97f, 0.97f, 0.98f, 1.0f));
    auto& view = root.AddComponent<GdprInterfaceView>();
    Transform& r = root.transform();
    view.welcomeText = Label(r, "welcomeText", 80, 1560, 920, 300, 56, Color(0.1f, 0.1f, 0.12f, 1.0f),
                             engine::ui::TextAnchor::UpperCenter);
    // Only the first line of the greeting; Initialize appends the product name to whatever stands
    // here.
    view.welcomeText->SetText("Welcome to");
    view.explanationText = Label(r, "explanationText", 80, 1330, 920, 220, 34);

    // The toggles and the partner lists are two full-size groups of which one is shown at a time.
    // The confirm and learn-more buttons are children of the root instead, so they stay visible
    // with either group.
    GameObject& checks = Stretch(r, "checkMarks");
    view.checkMarks = checks;
    Transform& c = checks.transform();
    // The three toggles are 330 apart (1130, 800, 470). Each ends at x 80 + 150 = 230, and its
    // text and button start at 260.
    view.shareAdvertisementData = MakeToggle(c, "shareAdvertisementData", 80, 1130);
    view.advertisementText = Label(c, "advertisementText", 260, 1010, 740, 210, 32);
    view.openAdvertisementsPartners =
        MakeButton(c, "openAdvertisementsPartners", "Partners", 260, 940, 260, 64,
                   Color(0.9f, 0.92f, 0.96f, 1.0f), Color(0.2f, 0.48f, 0.96f, 1.0f));
    view.shareAnalyticsData = MakeToggle(c, "shareAnalyticsData", 80, 800);
    view.analyticsText = Label(c, "analyticsText", 260, 680, 740, 210, 32);
    view.openAnalyticsPartners = MakeButton(c, "openAnalyticsPartners", "Partners", 260, 610, 260, 64,
                                            Color(0.9f, 0.92f, 0.96f, 1.0f), Color(0.2f, 0.48f, 0.96f, 1.0f));
    view.acceptPrivacyPolicy = MakeToggle(c, "acceptPrivacyPolicy", 80, 470);
    view.privacyPolicyText = Label(c, "privacyPolicyText", 260, 380, 740, 180, 32);
    view.openPrivacyPolicy = MakeButton(c, "openPrivacyPolicy", "Privacy policy", 260, 310, 360, 64,
                                        Color(0.9f, 0.92f, 0.96f, 1.0f), Color(0.2f, 0.48f, 0.96f, 1.0f));

    GameObject& partners = Stretch(r, "partnersLinks");
    view.partnersLinks = partners;
    Transform& p = partners.transform();
    Label(p, "advertisementTitle", 80, 1180, 920, 60, 38).SetText("Advertisement partners");
    view.advertisementPartnersLinks = Label(p, "advertisementPartnersLinks", 80, 880, 920, 290, 34);
    view.advertisementPartnersLinks->SetColor(Color(0.2f, 0.48f, 0.96f, 1.0f));
    // ClickableLink gets its clicks through this text, so the raycast that Label switched off must
    // be on.
    view.advertisementPartnersLinks->SetRaycastTarget(true);
    view.advertisementPartnersLinks->gameObject().AddComponent<ClickableLink>();
    Label(p, "analyticsTitle", 80, 800, 920, 60, 38).SetText("Analytics and support partners");
    view.analyticsAndSupportPartnersLinks =
        Label(p, "analyticsAndSupportPartnersLinks", 80, 500, 920, 290, 34);
    view.analyticsAndSupportPartnersLinks->SetColor(Color(0.2f, 0.48f, 0.96f, 1.0f));
    view.analyticsAndSupportPartnersLinks->SetRaycastTarget(true);
    view.analyticsAndSupportPartnersLinks->gameObject().AddComponent<ClickableLink>();
    view.closePartnersLinks = MakeButton(p, "closePartnersLinks", "Back", 80, 380, 300, 90);
    // Starts hidden, with the toggles showing; the Partners buttons swap the two groups and Back
    // swaps them again.
    partners.SetActive(false);

    view.confirmButton = MakeButton(r, "confirmButton", "Confirm", 140, 170, 800, 120);
    view.learnMoreButton = MakeButton(r, "learnMoreButton", "Learn more", 340, 60, 400, 80,
                                      Color(0.97f, 0.97f, 0.98f, 1.0f), Color(0.2f, 0.48f, 0.96f, 1.0f));
    return view;
}

// Returns the window hidden, with its partner lists still empty and its toggles not yet set: the
// controller's constructor fills those in, and Show makes the window visible.
PrivacySettingsWindowView& BuildPrivacySettingsWindowView(Transform& parent) {
    GameObject& root = Panel(parent, "PrivacySettingsWindow", Color(0.97f, 0.97f, 0.98f, 1.0f));
    auto& view = root.AddComponent<PrivacySettingsWindowView>();
    Transform& r = root.transform();
    Label(r, "title", 80, 1700, 920, 120, 56, Color(0.1f, 0.1f, 0.12f, 1.0f),
          engine::ui::TextAnchor::UpperCenter)
        .SetText("Privacy settings");
    view.shareAdvertisementDataToggle = MakeToggle(r, "shareAdvertisementDataToggle", 80, 1500);
    Label(r, "adsLabel", 260, 1480, 740, 120, 36).SetText("Share advertisement data");
    view.adsPartnersLinks = Label(r, "adsPartnersLinks", 260, 1220, 740, 250, 32);
    view.adsPartnersLinks->SetColor(Color(0.2f, 0.48f, 0.96f, 1.0f));
    view.adsPartnersLinks->SetRaycastTarget(true);
    view.adsPartnersLinks->gameObject().AddComponent<ClickableLink>();
    view.shareAnalyticsAndSupportDataToggle = MakeToggle(r, "shareAnalyticsAndSupportDataToggle", 80, 1060);
    Label(r, "analyticsLabel", 260, 1040, 740, 120, 36).SetText("Share analytics and support data");
    view.analyticsPartnersLinks = Label(r, "analyticsPartnersLinks", 260, 780, 740, 250, 32);
    view.analyticsPartnersLinks->SetColor(Color(0.2f, 0.48f, 0.96f, 1.0f));
    view.analyticsPartnersLinks->SetRaycastTarget(true);
    view.analyticsPartnersLinks->gameObject().AddComponent<ClickableLink>();
    view.saveMyChoicesButton = MakeButton(r, "saveMyChoicesButton", "Save my choices", 140, 300, 800, 120);
    view.backToSettingsButton = MakeButton(r, "backToSettingsButton", "Back", 340, 170, 400, 90,
                                           Color(0.97f, 0.97f, 0.98f, 1.0f), Color(0.2f, 0.48f, 0.96f, 1.0f));

    // Stretched over the whole window and made after the choices; its black at 0.6 opacity dims
    // them while the question is open.
    GameObject& confirm = Panel(r, "confirmationScreen", Color(0.0f, 0.0f, 0.0f, 0.6f));
    view.confirmationScreen = confirm;
    Transform& c = confirm.transform();
    // Centred in the frame: 90 + 900 + 90 = 1080 across and 640 + 640 + 640 = 1920 up. The
    // positions of the question and its buttons count from the card's corner, not the window's.
    GameObject& card = Place(c, "card", 90, 640, 900, 640);
    card.AddComponent<engine::ui::Image>("builtin/rounded").SetColor(Color::White());
    Label(card.transform(), "question", 50, 300, 800, 300, 38)
        .SetText(
            "Some partners will no longer receive your data, and some offers may be less suited to you. "
            "Apply the changes?");
    view.confirmChangesButton =
        MakeButton(card.transform(), "confirmChangesButton", "Apply", 50, 160, 800, 110);
    view.backToChoicesButton = MakeButton(card.transform(), "backToChoicesButton", "Back to my choices", 150,
                                          40, 600, 90, Color::White(), Color(0.2f, 0.48f, 0.96f, 1.0f));
    confirm.SetActive(false);
    // The whole window stays inactive until Show is called.
    root.SetActive(false);
    return view;
}

// ---- GdprInterfaceController -------------------------------------------------------------------------

GdprInterfaceController::GdprInterfaceController(GdprInterfaceView& view, GdprController& controller,
                                                 const GdprLinksSettings& links, engine::Application& app)
    : view_(view), controller_(controller), links_(links), app_(app) {}

// Call it once for a view: a second call would connect every handler again and append the product
// name to the greeting twice. The given age word takes the place of each "<age>" in the privacy
// policy text.
void GdprInterfaceController::Initialize(const std::string& ageWord) {
    GdprInterfaceView* view = view_.Get();
    if (view == nullptr) {
        return;
    }
    connections_.push_back(OnClick(view->confirmButton, [this] { OnConfirm(); }));
    // The player can confirm only while the policy toggle is on. If the view has no such toggle,
    // this block is skipped and the buttons keep the state they were built with.
    if (CustomToggle* accept = view->acceptPrivacyPolicy.Get()) {
        connections_.push_back(accept->OnValueChanged().ConnectExplicit([this](bool on) {
            if (GdprInterfaceView* v = view_.Get()) {
                SetInteractable(v->confirmButton, on);
                SetInteractable(v->learnMoreButton, on);
            }
        }));
        // The handler above runs only when the toggle is set, so the starting state has to be
        // applied by hand.
        SetInteractable(view->confirmButton, accept->IsOn());
        SetInteractable(view->learnMoreButton, accept->IsOn());
    }
    auto openPolicy = [this] { app_.OpenURL(links_.PrivacyPolicyURL); };
    connections_.push_back(OnClick(view->openPrivacyPolicy, openPolicy));
    connections_.push_back(OnClick(view->learnMoreButton, openPolicy));
    // Both Partners buttons share this handler because the one panel lists the advertising and the
    // analytics partners together.
    auto showPartners = [this] {
        if (GdprInterfaceView* v = view_.Get()) {
            SetActive(v->checkMarks, false);
            SetActive(v->partnersLinks, true);
        }
    };
    connections_.push_back(OnClick(view->openAnalyticsPartners, showPartners));
    connections_.push_back(OnClick(view->openAdvertisementsPartners, showPartners));
    connections_.push_back(OnClick(view->closePartnersLinks, [this] {
        if (GdprInterfaceView* v = view_.Get()) {
            SetActive(v->checkMarks, true);
            SetActive(v->partnersLinks, false);
        }
    }));
    SetText(view->advertisementPartnersLinks, links_.GetAdsUrlsText());
    SetText(view->analyticsAndSupportPartnersLinks, links_.GetSupportUrlsText());
    if (engine::ui::Text* welcome = view->welcomeText.Get()) {
        // Keeps the text the view was built with and puts the product name on a second line,
        // larger and in its own colour.
        welcome->SetText(welcome->GetText() + "\n<color=#4CD964><size=80>" + app_.ProductName());
    }
    SetText(view->explanationText, links_.ExplanationText);
    SetText(view->privacyPolicyText, ReplaceAll(links_.PrivacyPolicyDescription, "<age>", ageWord));
    SetText(view->advertisementText, links_.AdvertisementDescription);
    SetText(view->analyticsText, links_.AnalyticsDescription);
}

// The order matters: the choices are read while the view exists, the handlers are disconnected,
// the view is destroyed, and only then is the choice passed on. From the Destroy call on, nothing
// here touches the view.
void GdprInterfaceController::OnConfirm() {
    GdprInterfaceView* view = view_.Get();
    if (view == nullptr) {
        return;
    }
    // A toggle that is missing counts as off, so sharing is never switched on without a toggle
    // that says so.
    const bool ads = view->shareAdvertisementData ? view->shareAdvertisementData->IsOn() : false;
    const bool analytics = view->shareAnalyticsData ? view->shareAnalyticsData->IsOn() : false;
    // No button of the dialog may reach this controller again, so a further click cannot confirm a
    // second time.
    for (engine::Connection& connection : connections_) {
        connection.Disconnect();
    }
    view->GetPlayer().Scenes().Destroy(view->gameObject());
    controller_.AcceptPrivacyPolicy(ads, analytics);
    // Raised last, so whoever waits for the confirmation runs after the consent controller has
    // been given the choice.
    confirmed_.Raise();
}

// ---- PrivacySettingsWindowController -----------------------------------------------------------------

PrivacySettingsWindowController::PrivacySettingsWindowController(PrivacySettingsWindowView& view,
                                                                 GdprModel& model,
                                                                 const GdprLinksSettings& links)
    : view_(view), model_(model) {
    // Connected once for the controller's whole life, since the window is reused: Show and Close
    // only switch it on and off and leave these connections alone.
    connections_.push_back(OnClick(view.saveMyChoicesButton, [this] { SaveMyChoices(); }));
    connections_.push_back(OnClick(view.confirmChangesButton, [this] { ConfirmChanges(); }));
    connections_.push_back(OnClick(view.backToChoicesButton, [this] {
        if (PrivacySettingsWindowView* v = view_.Get()) {
            SetActive(v->confirmationScreen, false);
        }
    }));
    connections_.push_back(OnClick(view.backToSettingsButton, [this] { Close(); }));
    SetText(view.adsPartnersLinks, links.GetAdsUrlsText());
    SetText(view.analyticsPartnersLinks, links.GetSupportUrlsText());
    SetTogglesFromModel();
}

// The handlers capture this controller, and the view can outlive it, so they must be disconnected
// here.
PrivacySettingsWindowController::~PrivacySettingsWindowController() {
    for (engine::Connection& connection : connections_) {
        connection.Disconnect();
    }
}

// Overwrites both toggles with the model's values, so switches the player moved but did not save
// are dropped.
void PrivacySettingsWindowController::SetTogglesFromModel() {
    if (PrivacySettingsWindowView* v = view_.Get()) {
        if (CustomToggle* ads = v->shareAdvertisementDataToggle.Get()) {
            ads->SetIsOn(model_.ShareAdvertisementData());
        }
        if (CustomToggle* analytics = v->shareAnalyticsAndSupportDataToggle.Get()) {
            analytics->SetIsOn(model_.ShareAnalyticsAndSupportData());
        }
    }
}

void PrivacySettingsWindowController::Show(std::function<void()> settingChanged) {
    PrivacySettingsWindowView* v = view_.Get();
    if (v == nullptr) {
        return;
    }
    // Replaces the callback of an earlier Show. It may be empty, in which case Apply calls
    // nothing.
    settingChanged_ = std::move(settingChanged);
    v->gameObject().SetActive(true);
    // Moves the window behind no sibling, whatever was added to the parent since it was built.
    v->transform().SetAsLastSibling();
    // The toggles may still stand as the player left them when closing without saving, so they are
    // read from the model at each opening.
    SetTogglesFromModel();
}

bool PrivacySettingsWindowController::IsShown() const {
    const PrivacySettingsWindowView* v = view_.Get();
    // Looks at the window's own active flag only, not at whether its parents are active. A view
    // that is gone counts as not shown.
    return v != nullptr && v->gameObject().ActiveSelf();
}

// With both toggles on, the choices are applied and the window closes at once. If one or both are
// off, nothing is written yet: the question appears, and only ConfirmChanges applies the choices.
// The toggles alone decide this, so the question also comes when a choice was already off before.
void PrivacySettingsWindowController::SaveMyChoices() {
    PrivacySettingsWindowView* v = view_.Get();
    if (v == nullptr) {
        return;
    }
    const bool ads = v->shareAdvertisementDataToggle && v->shareAdvertisementDataToggle->IsOn();
    const bool analytics =
        v->shareAnalyticsAndSupportDataToggle && v->shareAnalyticsAndSupportDataToggle->IsOn();
    if (ads && analytics) {
        Apply();
        Close();
        return;
    }
    SetActive(v->confirmationScreen, true);
}

void PrivacySettingsWindowController::ConfirmChanges() {
    // Must come before Close, which clears the callback that Apply calls. Apply reads the toggles
    // again, so no values need to be carried over from SaveMyChoices.
    Apply();
    if (PrivacySettingsWindowView* v = view_.Get()) {
        SetActive(v->confirmationScreen, false);
    }
    Close();
}

void PrivacySettingsWindowController::Apply() {
    PrivacySettingsWindowView* v = view_.Get();
    if (v == nullptr) {
        return;
    }
    // Both values are written before the callback runs, so the callback finds the model complete.
    // As in SaveMyChoices, a missing toggle counts as off.
    model_.ShareAdvertisementDataNotify(v->shareAdvertisementDataToggle &&
                                        v->shareAdvertisementDataToggle->IsOn());
    model_.ShareAnalyticsAndSupportDataNotify(v->shareAnalyticsAndSupportDataToggle &&
                                              v->shareAnalyticsAndSupportDataToggle->IsOn());
    if (settingChanged_) {
        // Called through a copy because the callback may itself call Close or Show, which would
        // clear or replace the stored function while it is running.
        std::function<void()> callback = settingChanged_;
        callback();
    }
}

void PrivacySettingsWindowController::Close() {
    // Dropped so that the callback belongs to one opening of the window. Closing writes nothing to
    // the model, which makes the Back button a way to leave without saving.
    settingChanged_ = nullptr;
    if (PrivacySettingsWindowView* v = view_.Get()) {
        v->gameObject().SetActive(false);
    }
}

}  // namespace fw::privacy
