#include <fw/privacy/gdpr_root.h>

#include <fw/privacy/analytics_hooks.h>

#include <engine/core/application.h>
#include <engine/core/game_object.h>
#include <engine/core/player.h>
#include <engine/core/scene.h>
#include <engine/ui/canvas.h>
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
    dialogController_.reset();
    windowController_.reset();
    if (instance_ == controller_) {
        instance_ = nullptr;
    }
}

bool GdprRoot::GdprSettingButtonAvailable() const {
    return controller_ != nullptr && controller_->SettingsAvailable();
}

void GdprRoot::Update() {
    if (checked_ || controller_ == nullptr) {
        return;
    }
    engine::Task<bool>* check = controller_->ShowGdprDialog();
    if (check == nullptr) {
        controller_->StartStateCheck();
        return;
    }
    if (!check->IsDone()) {
        return;
    }
    checked_ = true;
    if (check->IsCompletedSuccessfully() && check->Result()) {
        ShowDialog();
    }
}

void GdprRoot::ShowDialog() {
    engine::Transform* canvas = canvas_.Get();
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
    if (!windowController_) {
        PrivacySettingsWindowView& view = BuildPrivacySettingsWindowView(*canvas);
        window_ = view;
        windowController_ =
            std::make_unique<PrivacySettingsWindowController>(view, controller_->Model(), *links_);
    }
    GdprModel* model = &controller_->Model();
    windowController_->Show([model] {
        AnalyticsEventDispatcher::InvokePrivacySettingsSaved(model->UserZone(), "settings",
                                                             model->ShareAdvertisementData(),
                                                             model->ShareAnalyticsAndSupportData());
    });
}

GdprRoot& AddGdprRoot(engine::Scene& scene) {
    return engine::ui::CreateUiObject(scene, "GdprRoot").AddComponent<GdprRoot>();
}

}  // namespace fw::privacy
