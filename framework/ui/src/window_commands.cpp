/*
 * Registers the window system with the dependency container: command factories and providers, the
 * factories for controllers and views, and the single controller that manages the windows.
 */
#include <fw/ui/window_commands.h>

#include <engine/ui/rect_transform.h>

namespace fw::ui {

WindowsSystemInstaller::WindowsSystemInstaller(std::shared_ptr<WindowsViewContainer> windowsViewContainer,
                                               engine::ui::RectTransform* viewsRoot)
    : windowsViewContainer_(std::move(windowsViewContainer)), viewsRoot_(viewsRoot) {}

void WindowsSystemInstaller::InstallBindings(engine::di::Container& container) {
    container.BindFactory<HideWindowCommandFactory>();
    container.BindFactory<HideModalWindowCommandFactory>();
    container.BindFactory<ShowWindowCommandFactory>();
    container.BindFactory<ShowModalWindowCommandFactory>();
    container.Bind<WindowControllersFactory>().AsSingle();
    // Needs a method of its own because the view container and the root come from this installer,
    // not from bindings. The lambda captures copies of both fields rather than this, so it doesn't
    // depend on the installer staying alive.
    container.Bind<WindowViewsFactory>().AsSingle().FromMethod(
        [views = windowsViewContainer_, root = viewsRoot_](engine::di::Container& c) {
            return c.Instantiate<WindowViewsFactory>(views, root.Get());
        });
    container.Bind<ShowWindowCommandProvider>().AsSingle();
    container.Bind<HideWindowCommandProvider>().AsSingle();
    container.Bind<ShowModalWindowCommandProvider>().AsSingle();
    container.Bind<HideModalWindowCommandProvider>().AsSingle();
    // Also bound as a disposable, so that an owner working through that interface can reach its
    // Dispose.
    container.Bind<WindowsController, engine::di::IDisposable>().AsSingle();
}

}  // namespace fw::ui
