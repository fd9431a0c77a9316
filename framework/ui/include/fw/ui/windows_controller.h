#pragma once
// Stacked windows: one controller per controller class and a stack of open windows.
//
// A controller is a plain object deriving from BaseWindowController<View>; it is created through the
// scene's container on the first show of its class (constructor injection, then its view is built by
// the views factory, then Initialize) and reused for every later show. ShowWindow hides the current
// top and shows the new window on top; ShowModalWindow shows on top and leaves the one below visible;
// HideWindow hides the top and shows the one below again; HideModalWindow only hides the top. Every
// operation returns a task that completes when the views' animations have finished. Overlapping
// commands are not serialized: each acts on the stack as it is when it runs.
//
// Window classes are named at run time by WindowType, made with WindowType::Of<T>(); a class that
// does not implement the stacked-window role can be named, and showing it throws.
//
// Ownership: WindowsController owns the controllers (created on first use, disposed and destroyed
// with it, that is when its container is torn down); the stack refers to them. A controller refers to
// its view weakly: the view is a scene component that may go first.

#include <fw/states/type_name.h>
#include <fw/ui/window_views.h>

#include <engine/di/container.h>
#include <engine/di/roles.h>
#include <engine/tasks/task.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace fw::ui {

namespace screens {

// The stacked-window role.
class IWindowController {
  public:
    virtual ~IWindowController() = default;
    virtual engine::Task<void> ShowWindow() = 0;
    virtual engine::Task<void> HideWindow() = 0;
};

}  // namespace screens

namespace detail {
// Continuation of a show: the view takes input again once its show has completed, unless the window was
// shown or hidden again meanwhile (`changes` then no longer holds `changesAtShow`).
engine::Task<void> EnableAfterShow(engine::Task<void> show, engine::WeakRef<BaseWindowView> view,
                                   std::shared_ptr<const std::uint64_t> changes, std::uint64_t changesAtShow);
}  // namespace detail

// Base of every stacked-window controller; T is its view class.
template <class T>
class BaseWindowController : public engine::di::IInitializable,
                             public engine::di::IDisposable,
                             public screens::IWindowController {
    static_assert(std::is_base_of_v<BaseWindowView, T>, "a window controller's view is a BaseWindowView");

  public:
    // Null when the views container has no template for T.
    T* WindowView() const { return view_.Get(); }

    // Injection points, called in this order right after construction.
    void InjectViewFactory(WindowViewsFactory& windowViewsFactory) {
        view_ = windowViewsFactory.CreateView<T>();
    }
    void Initialize() override { DoInitialize(); }
    void Dispose() override { DoDispose(); }

    // The view stops taking input, shows, and takes input again when its show has completed.
    engine::Task<void> ShowWindow() override {
        T* view = WindowView();
        if (view == nullptr) {
            return engine::CompletedTask();
        }
        const std::uint64_t change = ++*changes_;
        view->SetViewInteractable(false);
        engine::Task<void> show = view->Show();
        return detail::EnableAfterShow(std::move(show), engine::WeakRef<BaseWindowView>(view), changes_,
                                       change);
    }
    // The view stops taking input (until it is shown again) and hides.
    engine::Task<void> HideWindow() override {
        T* view = WindowView();
        if (view == nullptr) {
            return engine::CompletedTask();
        }
        ++*changes_;
        view->SetViewInteractable(false);
        return view->Hide();
    }

  protected:
    BaseWindowController() = default;
    // Subclasses subscribe to their view's events here and unsubscribe in DoDispose.
    virtual void DoInitialize() {}
    virtual void DoDispose() {}

  private:
    engine::WeakRef<T> view_;
    // Shows and hides so far; shared with pending show continuations, which may outlive the controller.
    std::shared_ptr<std::uint64_t> changes_ = std::make_shared<std::uint64_t>(0);
};

// A window class named at run time.
class WindowType {
  public:
    using Creator = std::unique_ptr<screens::IWindowController> (*)(engine::di::Container&);

    template <class T>
    static WindowType Of() {
        WindowType type(typeid(T));
        if constexpr (std::is_base_of_v<screens::IWindowController, T>) {
            type.create_ = &CreateWith<T>;
        }
        return type;
    }

    const std::type_info& Info() const { return *info_; }
    std::string Name() const { return fw::states::FullTypeName(*info_); }
    // Whether the class implements the stacked-window role.
    bool IsWindow() const { return create_ != nullptr; }
    Creator GetCreator() const { return create_; }

    bool operator==(const WindowType& other) const { return *info_ == *other.info_; }

  private:
    explicit WindowType(const std::type_info& info) : info_(&info) {}

    template <class T>
    static std::unique_ptr<screens::IWindowController> CreateWith(engine::di::Container& container) {
        std::unique_ptr<T> controller = container.Instantiate<T>();
        if constexpr (requires(T & t, WindowViewsFactory & f) { t.InjectViewFactory(f); }) {
            controller->InjectViewFactory(container.Resolve<WindowViewsFactory>());
        }
        if constexpr (std::is_base_of_v<engine::di::IInitializable, T>) {
            static_cast<engine::di::IInitializable&>(*controller).Initialize();
        }
        return controller;
    }

    const std::type_info* info_;
    Creator create_ = nullptr;
};

// Showing a class that does not implement the stacked-window role.
class InvalidWindowError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

class WindowControllersFactory {
  public:
    using Inject = engine::di::Ctor<engine::di::Container&>;
    explicit WindowControllersFactory(engine::di::Container& container) : container_(&container) {}

    // A new controller of that class through the container; InvalidWindowError when the class is no
    // stacked window.
    std::unique_ptr<screens::IWindowController> Create(const WindowType& windowType);

  private:
    engine::di::Container* container_;
};

class WindowsController : public engine::di::IDisposable {
  public:
    using Inject = engine::di::Ctor<WindowControllersFactory&>;
    explicit WindowsController(WindowControllersFactory& windowControllersFactory);
    ~WindowsController() override;
    WindowsController(const WindowsController&) = delete;
    WindowsController& operator=(const WindowsController&) = delete;

    template <class T>
    engine::Task<void> ShowWindow() {
        return ShowWindow(WindowType::Of<T>());
    }
    // Hides the current top (it stays on the stack) and shows the window on top.
    engine::Task<void> ShowWindow(const WindowType& windowType);
    template <class T>
    engine::Task<void> ShowModalWindow() {
        return Show(WindowType::Of<T>());
    }
    engine::Task<void> ShowModalWindow(const WindowType& windowType) { return Show(windowType); }
    // Shows the window on top without hiding the current one. Throws InvalidWindowError, before
    // anything changes, for a class that is no stacked window.
    engine::Task<void> Show(const WindowType& windowType);
    // Hides the top window and shows again the one below it.
    engine::Task<void> HideWindow();
    // Hides the top window only; completed at once on an empty stack.
    engine::Task<void> HideModalWindow();

    std::size_t OpenedCount() const { return openedWindows_.size(); }
    // The window shown last, or null.
    screens::IWindowController* TopWindow() const {
        return openedWindows_.empty() ? nullptr : openedWindows_.back();
    }
    // The controller of class T once it has been created, else null.
    template <class T>
    T* GetController() const {
        auto it = windows_.find(std::type_index(typeid(T)));
        return it == windows_.end() ? nullptr : dynamic_cast<T*>(it->second.get());
    }

    // Disposes the controllers, latest created first.
    void Dispose() override;

  private:
    static void Validate(const WindowType& windowType);

    WindowControllersFactory* windowControllersFactory_;
    std::vector<screens::IWindowController*> openedWindows_;  // the back is the top
    std::unordered_map<std::type_index, std::unique_ptr<screens::IWindowController>> windows_;
    std::vector<screens::IWindowController*> creationOrder_;
    bool disposed_ = false;
};

}  // namespace fw::ui
