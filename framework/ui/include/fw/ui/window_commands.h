#pragma once
// Commands of the stacked windows. Screens never call WindowsController directly: they take a command
// factory or provider by constructor injection and execute a fresh command (show, show modal, hide,
// hide modal). A command holds only the service and may be executed more than once; each execution
// returns the service's task. WindowsSystemInstaller binds the whole system in a scene container.
//
// Ownership: a command belongs to whoever created it; the service, factories and providers are single
// instances owned by the container that binds them.

#include <fw/ui/window_views.h>
#include <fw/ui/windows_controller.h>

#include <engine/di/factory.h>
#include <engine/di/installer.h>

#include <memory>

namespace engine::ui {
class RectTransform;
}

namespace fw::ui {

class BaseWindowCommand {
  public:
    using Inject = engine::di::Ctor<WindowsController&>;
    explicit BaseWindowCommand(WindowsController& windowsController)
        : windowsController_(&windowsController) {}
    virtual ~BaseWindowCommand() = default;

    WindowsController& Service() const { return *windowsController_; }

  private:
    WindowsController* windowsController_;
};

class ShowWindowCommand : public BaseWindowCommand {
  public:
    using BaseWindowCommand::BaseWindowCommand;
    template <class T>
    engine::Task<void> Execute() {
        return Service().ShowWindow<T>();
    }
    engine::Task<void> Execute(const WindowType& windowType) { return Service().ShowWindow(windowType); }
};

class ShowModalWindowCommand : public BaseWindowCommand {
  public:
    using BaseWindowCommand::BaseWindowCommand;
    template <class T>
    engine::Task<void> Execute() {
        return Service().ShowModalWindow<T>();
    }
    engine::Task<void> Execute(const WindowType& windowType) { return Service().Show(windowType); }
};

class HideWindowCommand : public BaseWindowCommand {
  public:
    using BaseWindowCommand::BaseWindowCommand;
    engine::Task<void> Execute() { return Service().HideWindow(); }
};

class HideModalWindowCommand : public BaseWindowCommand {
  public:
    using BaseWindowCommand::BaseWindowCommand;
    engine::Task<void> Execute() { return Service().HideModalWindow(); }
};

// Container factories: each Create() makes a new command with the service injected.
class ShowWindowCommandFactory : public engine::di::Factory<ShowWindowCommand> {};
class ShowModalWindowCommandFactory : public engine::di::Factory<ShowModalWindowCommand> {};
class HideWindowCommandFactory : public engine::di::Factory<HideWindowCommand> {};
class HideModalWindowCommandFactory : public engine::di::Factory<HideModalWindowCommand> {};

// Providers hand out new commands from their factory.
template <class Factory>
class WindowCommandProvider {
  public:
    using Inject = engine::di::Ctor<Factory&>;
    explicit WindowCommandProvider(Factory& factory) : factory_(&factory) {}

    auto Create() { return factory_->Create(); }

  private:
    Factory* factory_;
};

class ShowWindowCommandProvider : public WindowCommandProvider<ShowWindowCommandFactory> {
  public:
    using WindowCommandProvider::WindowCommandProvider;
};
class ShowModalWindowCommandProvider : public WindowCommandProvider<ShowModalWindowCommandFactory> {
  public:
    using WindowCommandProvider::WindowCommandProvider;
};
class HideWindowCommandProvider : public WindowCommandProvider<HideWindowCommandFactory> {
  public:
    using WindowCommandProvider::WindowCommandProvider;
};
class HideModalWindowCommandProvider : public WindowCommandProvider<HideModalWindowCommandFactory> {
  public:
    using WindowCommandProvider::WindowCommandProvider;
};

// Binds the stacked-window system in a scene container, each as one shared instance: the four
// command factories, the controllers factory, the views factory (with the views container and the
// views root), the four providers and WindowsController.
class WindowsSystemInstaller : public engine::di::Installer {
  public:
    WindowsSystemInstaller(std::shared_ptr<WindowsViewContainer> windowsViewContainer,
                           engine::ui::RectTransform* viewsRoot);

    // The views root lives in the scene, which is built after the installer is made: the scene's
    // recipe hands it over here before the scene's container is built.
    void SetViewsRoot(engine::ui::RectTransform* viewsRoot) { viewsRoot_ = viewsRoot; }

    void InstallBindings(engine::di::Container& container) override;

  private:
    std::shared_ptr<WindowsViewContainer> windowsViewContainer_;
    engine::WeakRef<engine::ui::RectTransform> viewsRoot_;
};

}  // namespace fw::ui
