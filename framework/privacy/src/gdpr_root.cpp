/*
 * Puts the consent dialog, the privacy settings window and the button that opens it on a canvas of
 * their own. Construct has to supply the controller before anything can be shown; until then
 * Update runs without effect. Update then starts the state check, waits over later frames for its
 * task, and calls ShowDialog if the result is true. The button is brought in line with the current
 * state on every Update, and its click leads to ShowPrivacySettings.
 */
#include <fw/privacy/gdpr_root.h>

#include <fw/privacy/analytics_hooks.h>

#include <engine/core/application.h>
#include <engine/core/game_object.h>
#include <engine/core/player.h>
#include <engine/core/scene.h>
#include <engine/ui/canvas.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/selectable.h>
#include <engine/ui/ui_system.h>

namespace fw::privacy {

void GdprRoot::Construct(GdprController& controller, GdprLinksSettings& links,
                         OfflineCountryLimitations& limitations) {
    controller_ = &controller;
    links_ = &links;
    limitations_ = &limitations;
    instance_ = &controller;
}

void GdprRoot::Awake() {
    engine::GameObject& canvasObject = engine::ui::CreateUiObject("GdprCanvas", transform());
    auto& canvas = canvasObject.AddComponent<engine::ui::Canvas>();
    canvas.SetSortingOrder(kCanvasSortingOrder);
    canvas.SetOverrideSorting(true);
    canvas.SetReferenceResolution({1080, 1920}, 0.0f);
    canvas_ = canvasObject.transform();
}

void GdprRoot::OnDestroy() {
    settingsClick_.Disconnect();
    dialogController_.reset();
    windowController_.reset();
    // Another root may have put its own controller in instance_ since, and that one must stay.
    if (instance_ == controller_) {
        instance_ = nullptr;
    }
}

bool GdprRoot::GdprSettingButtonAvailable() const {
    return controller_ != nullptr && controller_->SettingsAvailable();
}

void GdprRoot::Update() {
    UpdateSettingsButton();
    if (checked_ || controller_ == nullptr) {
        return;
    }
    engine::Task<bool>* check = controller_->ShowGdprDialog();
    // A null task means that no check has been started yet; its outcome is looked at from the next
    // frame on.
    if (check == nullptr) {
        controller_->StartStateCheck();
        return;
    }
    if (!check->IsDone()) {
        return;
    }
    // Set for a failed task too, so a failure shows no dialog and this root does not try again.
    checked_ = true;
    if (check->IsCompletedSuccessfully() && check->Result()) {
        ShowDialog();
    }
}

void GdprRoot::ShowDialog() {
    engine::Transform* canvas = canvas_.Get();
    // The canvas may be gone by now, and a second dialog must not be put over an existing one.
    if (canvas == nullptr || dialog_) {
        return;
    }
    GdprInterfaceView& view = BuildGdprInterfaceView(*canvas);
    dialog_ = view;
    dialogController_ =
        std::make_unique<GdprInterfaceController>(view, *controller_, *links_, GetPlayer().App());
    dialogController_->Initialize(limitations_->GetWordFromAge(controller_->Model().MinAge()));
}

void GdprRoot::ShowPrivacySettings() {
    engine::Transform* canvas = canvas_.Get();
    if (canvas == nullptr || controller_ == nullptr) {
        return;
    }
    // The window is built on first use, and later calls reuse its controller.
    if (!windowController_) {
        PrivacySettingsWindowView& view = BuildPrivacySettingsWindowView(*canvas);
        window_ = view;
        windowController_ =
            std::make_unique<PrivacySettingsWindowController>(view, controller_->Model(), *links_);
    }
    GdprModel* model = &controller_->Model();
    // The callback holds the model's address, so the model has to outlive the window controller.
    // The word settings tells these events from the popup ones that the controller sends on
    // acceptance.
    windowController_->Show([model] {
        AnalyticsEventDispatcher::InvokePrivacySettingsSaved(model->UserZone(), "settings",
                                                             model->ShareAdvertisementData(),
                                                             model->ShareAnalyticsAndSupportData());
    });
}

void GdprRoot::UpdateSettingsButton() {
    const bool covered = dialog_ || (window_ && window_->gameObject().ActiveSelf());
    const bool wanted = showSettingsButton_ && !covered && GdprSettingButtonAvailable();
    engine::ui::Button* button = settingsButton_.Get();
    if (button == nullptr) {
        engine::Transform* canvas = canvas_.Get();
        // The button is created only when it is first wanted, so no hidden object is made for a
        // player who has no settings to open.
        if (!wanted || canvas == nullptr) {
            return;
        }
        engine::GameObject& object =
            engine::ui::CreateUiObject("PrivacySettingsButton", *canvas, {1, 1}, {1, 1}, {170, 60});
        auto& rect = static_cast<engine::ui::RectTransform&>(object.transform());
        rect.SetPivot({1, 1});
        // Anchors and pivot share the {1, 1} corner, so the negative offsets move the button 16
        // and 12 units inwards from it.
        rect.SetAnchoredPosition({-16, -12});
        object.AddComponent<engine::ui::Image>("builtin/rounded")
            .SetColor(engine::Color(0.1f, 0.12f, 0.2f, 0.7f));
        button = &object.AddComponent<engine::ui::Button>();
        auto& caption = engine::ui::CreateUiObject("Caption", object.transform(), {0, 0}, {1, 1})
                            .AddComponent<engine::ui::Text>("Privacy");
        caption.SetFontSize(28);
        caption.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
        // The caption is stretched over the whole button, so it is left out of raycasts to let
        // presses reach the button's own image.
        caption.SetRaycastTarget(false);
        settingsButton_ = *button;
        settingsClick_ = button->OnClick().ConnectExplicit([this] { ShowPrivacySettings(); });
    }
    // This runs each frame, so SetActive is called only when the state really changes.
    if (button->gameObject().ActiveSelf() != wanted) {
        button->gameObject().SetActive(wanted);
    }
}

GdprRoot& AddGdprRoot(engine::Scene& scene) {
    return engine::ui::CreateUiObject(scene, "GdprRoot").AddComponent<GdprRoot>();
}

}  // namespace fw::privacy
