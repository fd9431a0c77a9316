#pragma once
// The UI layer of a scene: the stacked-window system over a views root on a canvas of its own, the
// screens' models, and the UiSceneController that shows the main screen on its first frame and then, when
// the remote minimal version is above the installed one, the update prompt modally over it.
//
// Other modules add their window templates to the scene's WindowsViewContainer (bound here) from their
// own scene install; the lookup is built at the first show.
//
// Ownership: everything bound here belongs to the scene's container; the canvas and the controller
// component are objects of the scene. Main thread only.

#include <engine/ui/rect_transform.h>

#include <fw/screens/app_update.h>
#include <fw/ui/window_commands.h>
#include <fw/ui/window_views.h>
#include <fw/ui/windows_controller.h>

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/di/container.h>
#include <engine/di/installer.h>
#include <engine/di/scene_context.h>
#include <engine/ui/rect_transform.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fw::screens {

// The update prompt as a stacked window: its view hosts the prompt's card; its close button leaves the
// stack (a modal hide), its store button opens the store page and keeps the window.
class AppUpdateWindowHost final : public fw::ui::BaseWindowView {
  public:
    engine::WeakRef<AppUpdateWindowView> window;
    engine::Task<void> Show() override;
    engine::Task<void> Hide() override;
};

class AppUpdateWindow final : public fw::ui::BaseWindowController<AppUpdateWindowHost> {
  public:
    using Inject = engine::di::Ctor<const AppVersionComparerSettings&, engine::Application&,
                                    fw::ui::HideModalWindowCommandProvider&>;
    AppUpdateWindow(const AppVersionComparerSettings& settings, engine::Application& app,
                    fw::ui::HideModalWindowCommandProvider& hideModal)
        : settings_(&settings), app_(&app), hideModal_(&hideModal) {}

  protected:
    void DoInitialize() override;
    void DoDispose() override;

  private:
    const AppVersionComparerSettings* settings_;
    engine::Application* app_;
    fw::ui::HideModalWindowCommandProvider* hideModal_;
    std::optional<AppUpdateWindowController> controller_;
    engine::ScopedConnection close_;
};

class UiSceneController final : public engine::Component, public engine::di::Injectable<UiSceneController> {
  public:
    void Construct(fw::ui::ShowWindowCommandFactory& showWindowCommandFactory,
                   AppVersionComparerService* appVersionComparerService,
                   fw::ui::ShowModalWindowCommandProvider& showModalWindowCommandProvider);
    using InjectMethods = engine::di::Methods<&UiSceneController::Construct>;

    bool Started() const { return started_; }
    bool UpdatePrompted() const { return updatePrompted_; }

  protected:
    void Update() override;

  private:
    fw::ui::ShowWindowCommandFactory* showFactory_ = nullptr;
    AppVersionComparerService* comparer_ = nullptr;
    fw::ui::ShowModalWindowCommandProvider* showModal_ = nullptr;
    bool started_ = false;
    bool updatePrompted_ = false;
};

// The templates of the UI layer's views: main screen, game screen, update prompt (and every window a
// framework module adds to the UI layer).
std::vector<fw::ui::ViewTemplate> UiSceneViewTemplates();

struct UiSceneOptions {
    int canvasSortingOrder = 55;
    bool showRestartButton = true;
    bool showTestButtons = true;
    bool interstitialOnStage = true;
    // The installed build's version, against the remote minimal one; empty: the application's.
    std::string installedVersion;
    // The remote minimal version; empty: "minimal_app_version" of the configuration assets' remote record.
    std::function<std::string()> minimalAppVersion;
    // What the main screen's settings button opens modally (the screens module sets its settings window).
    std::optional<fw::ui::WindowType> settingsWindow;
};

// Binds the UI layer into a scene's container: the stacked windows (with the views container, also bound
// so other modules can add templates), MainScreenWindowModel, GameScreenWindowModel, the version check
// when remote configuration is there, and a UiSceneController on a new object of the scene.
class UiSceneInstaller final : public engine::di::Installer {
  public:
    explicit UiSceneInstaller(UiSceneOptions options = {}) : options_(std::move(options)) {}
    void InstallBindings(engine::di::Container& container) override;

  private:
    UiSceneOptions options_;
};

}  // namespace fw::screens
