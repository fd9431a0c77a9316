/*
 * Prepares the UI scene and opens its first windows. UiSceneInstaller binds the view templates,
 * the window system, the models and the version check, then adds a UiSceneController to the scene.
 * On its first Update after Construct, that controller shows the main screen and, if the version
 * check asks for it, the update prompt. The prompt is wrapped in AppUpdateWindowHost, so it can be
 * stacked and closed like other windows.
 */
#include <fw/screens/main_screen.h>
#include <fw/screens/ui_scene.h>

#include <fw/remote/remote_config.h>

#include <engine/core/application.h>
#include <engine/core/game_object.h>
#include <engine/json/config_assets.h>
#include <engine/log.h>
#include <engine/ui/canvas.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>

#include <exception>
#include <string>

namespace fw::screens {

// ---- the update prompt as a stacked window

engine::Task<void> AppUpdateWindowHost::Show() {
    // The caller waits for the base class's task; the prompt inside is switched on without waiting
    // for it.
    engine::Task<void> shown = BaseWindowView::Show();
    if (AppUpdateWindowView* inner = window.Get()) {
        inner->gameObject().SetActive(true);
    }
    return shown;
}

engine::Task<void> AppUpdateWindowHost::Hide() {
    // The prompt is built beneath the host, so switching the host off hides both.
    gameObject().SetActive(false);
    return BaseWindowView::Hide();
}

void AppUpdateWindow::DoInitialize() {
    AppUpdateWindowHost* host = WindowView();
    AppUpdateWindowView* inner = host != nullptr ? host->window.Get() : nullptr;
    // Without a prompt neither the controller nor the close handler is made, which is why
    // DoDispose checks controller_ first.
    if (inner == nullptr) {
        return;
    }
    // The app pointer is captured by value, so opening the address does not depend on this window.
    controller_.emplace(*inner, *settings_, [app = app_](std::string_view url) { app->OpenURL(url); });
    close_ = inner->Close().Connect([this] {
        // Only this window leaves the stack: a modal hide takes whatever is on top.
        auto command = hideModal_->Create();
        // If another window lies on top, the close click does nothing.
        if (command->Service().TopWindow() == this) {
            engine::Forget(command->Execute());
        }
    });
}

void AppUpdateWindow::DoDispose() {
    // Disconnected first, so no close click can arrive while the controller is being disposed.
    close_.Disconnect();
    if (controller_.has_value()) {
        controller_->Dispose();
    }
}

// ---- the controller

void UiSceneController::Construct(fw::ui::ShowWindowCommandFactory& showWindowCommandFactory,
                                  AppVersionComparerService* appVersionComparerService,
                                  fw::ui::ShowModalWindowCommandProvider& showModalWindowCommandProvider) {
    showFactory_ = &showWindowCommandFactory;
    // May be null; Update then skips the version check.
    comparer_ = appVersionComparerService;
    showModal_ = &showModalWindowCommandProvider;
}

void UiSceneController::Update() {
    // Before Construct has run, this returns without using up the single start, so a later frame
    // can still do it.
    if (started_ || showFactory_ == nullptr) {
        return;
    }
    // Set before the attempt, so a failure is logged once and not repeated every frame.
    started_ = true;
    try {
        engine::Forget(showFactory_->Create()->Execute<MainScreenWindowController>());
    } catch (const std::exception& error) {
        engine::log::Error(std::string("UI scene: cannot show the main screen: ") + error.what());
        // Without a main screen no update prompt is shown either.
        return;
    }
    // Checked after the main screen was requested, so the prompt comes second and can lie above
    // it.
    if (comparer_ == nullptr || !comparer_->IsUpdateApp()) {
        return;
    }
    // Records that the prompt was due; it stays true even if showing it fails below.
    updatePrompted_ = true;
    engine::log::Info("UI scene: the remote minimal version is above this build's; the update prompt shows");
    try {
        engine::Forget(showModal_->Create()->Execute<AppUpdateWindow>());
    } catch (const std::exception& error) {
        engine::log::Error(std::string("UI scene: cannot show the update prompt: ") + error.what());
    }
}

// ---- the installer

std::vector<fw::ui::ViewTemplate> UiSceneViewTemplates() {
    std::vector<fw::ui::ViewTemplate> views;
    views.push_back(fw::ui::ViewTemplate::Of<MainScreenWindowView>(
        [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
            return BuildMainScreenView(scene, parent).gameObject();
        }));
    // The stage bar gets the tween manager by injection.
    views.push_back(fw::ui::ViewTemplate::Of<GameScreenWindowView>(
        [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
            return BuildGameScreenView(scene, parent, nullptr).gameObject();
        }));
    views.push_back(fw::ui::ViewTemplate::Of<AppUpdateWindowHost>(
        [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
            engine::GameObject& root = engine::ui::CreateUiObject(scene, "AppUpdate", parent);
            auto* rect = engine::ui::AsRect(root.transform());
            // Anchors at opposite corners and a zero size delta make the host fill its parent.
            rect->SetAnchors({0, 0}, {1, 1});
            rect->SetSizeDelta({0, 0});
            auto& host = root.AddComponent<AppUpdateWindowHost>();
            // AppUpdateWindow finds the prompt through this reference.
            host.window = &BuildAppUpdateWindow(root.transform());
            return root;
        }));
    return views;
}

void UiSceneInstaller::InstallBindings(engine::di::Container& c) {
    // Shared and bound as an instance, so InstallSettingsWindow can add the settings templates to
    // this same container.
    auto views = std::make_shared<fw::ui::WindowsViewContainer>(UiSceneViewTemplates());
    c.Bind<fw::ui::WindowsViewContainer>().FromInstance(views);

    // Stays null when the container has no scene; the window system is installed all the same.
    engine::ui::RectTransform* viewsRoot = nullptr;
    engine::Scene* scene = c.GetScene();
    if (scene != nullptr) {
        engine::GameObject& canvasObject = engine::ui::CreateUiObject(*scene, "UiScreens");
        auto& canvas = canvasObject.AddComponent<engine::ui::Canvas>();
        canvas.SetReferenceResolution({1080, 1920}, 0.5f);
        canvas.SetSortingOrder(options_.canvasSortingOrder);
        viewsRoot = engine::ui::AsRect(canvasObject.transform());
    }
    fw::ui::WindowsSystemInstaller(views, viewsRoot).InstallBindings(c);

    // The factories below copy the options they need, because they may run after this installer is
    // gone.
    c.Bind<MainScreenWindowModel>().AsSingle().FromMethod(
        [window = options_.settingsWindow](engine::di::Container&) {
            auto model = std::make_unique<MainScreenWindowModel>();
            if (window.has_value()) {
                model->SetSettingsWindow(*window);
            }
            return model;
        });
    c.Bind<GameScreenWindowModel>().AsSingle().FromMethod(
        [options = options_](engine::di::Container& container) {
            // Made by the container, so it can supply what the model's constructor needs.
            auto model = container.Instantiate<GameScreenWindowModel>();
            model->showRestartButton = options.showRestartButton;
            model->showTestButtons = options.showTestButtons;
            model->interstitialOnStage = options.interstitialOnStage;
            return model;
        });
    c.Bind<AppVersionComparerService>().AsSingle().FromMethod(
        [installed = options_.installedVersion,
         minimal = options_.minimalAppVersion](engine::di::Container& container) {
            engine::Application& app = container.Resolve<engine::Application>();
            // A version given in the options wins over the application's own.
            const std::string version = installed.empty() ? app.Version() : installed;
            // A source given in the options replaces the remote configuration completely.
            if (minimal) {
                return std::make_unique<AppVersionComparerService>(version, minimal);
            }
            auto* assets = container.TryResolve<engine::json::ConfigAssets>();
            // The configuration is read when the comparer asks, not when it is built. Missing
            // assets or a failed read give an empty text instead of an exception.
            return std::make_unique<AppVersionComparerService>(version, [assets]() -> std::string {
                if (assets == nullptr) {
                    return {};
                }
                try {
                    return assets->Get<fw::remote::GameAdsRemoteConfig>(fw::remote::kGameAdsRemoteAsset)
                        .minimalAppVersion;
                } catch (const std::exception& error) {
                    engine::log::Error(std::string("UI scene: no minimal version to check: ") + error.what());
                    return {};
                }
            });
        });
    // Comes last, when the bindings are in place. Without a scene there is no controller, so
    // nothing here opens a window.
    if (scene != nullptr) {
        engine::ui::CreateUiObject(*scene, "UiSceneController").AddComponent<UiSceneController>();
    }
}

}  // namespace fw::screens
