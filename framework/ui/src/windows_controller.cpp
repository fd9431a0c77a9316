/*
 * Manages windows as a stack and keeps one controller per window type. ShowWindow hides the
 * current top and HideWindow brings back the one beneath, while Show and HideModalWindow leave the
 * window below untouched. The map owns the controllers; the stack and the creation list hold plain
 * pointers into it, so a controller must stay in the map while either still refers to it.
 */
#include <fw/ui/windows_controller.h>

#include <engine/log.h>

#include <algorithm>

namespace fw::ui {

namespace detail {
engine::Task<void> EnableAfterShow(engine::Task<void> show, engine::WeakRef<BaseWindowView> view,
                                   std::shared_ptr<const std::uint64_t> changes,
                                   std::uint64_t changesAtShow) {
    // Input is enabled only after the show has ended. The counter is compared with its value at
    // the start: 3 then and 4 now means something changed meanwhile, and the view is left as it
    // is.
    co_await show;
    // A hide that started before this show ended keeps the view out of input while it animates out.
    if (BaseWindowView* v = view.Get(); v != nullptr && *changes == changesAtShow) {
        v->SetViewInteractable(true);
    }
}
}  // namespace detail

std::unique_ptr<screens::IWindowController> WindowControllersFactory::Create(const WindowType& windowType) {
    if (!windowType.IsWindow()) {
        throw InvalidWindowError(windowType.Name() + " is not a stacked-window controller");
    }
    return windowType.GetCreator()(*container_);
}

WindowsController::WindowsController(WindowControllersFactory& windowControllersFactory)
    : windowControllersFactory_(&windowControllersFactory) {}

WindowsController::~WindowsController() {
    Dispose();
    // Destroys controllers newest first, since the map on its own gives no such order. Its key is
    // the type, so the entry is found by comparing pointers.
    for (auto it = creationOrder_.rbegin(); it != creationOrder_.rend(); ++it) {
        std::erase_if(windows_,
                      [controller = *it](const auto& entry) { return entry.second.get() == controller; });
    }
}

void WindowsController::Validate(const WindowType& windowType) {
    if (!windowType.IsWindow()) {
        throw InvalidWindowError("You're trying to show the invalid window : " + windowType.Name() +
                                 ". Type must contains IWindowController");
    }
}

engine::Task<void> WindowsController::Show(const WindowType& windowType) {
    Validate(windowType);
    auto it = windows_.find(std::type_index(windowType.Info()));
    if (it == windows_.end()) {
        // Created before anything is recorded, so an exception from the factory leaves the stack
        // and both collections as they were.
        std::unique_ptr<screens::IWindowController> created = windowControllersFactory_->Create(windowType);
        creationOrder_.push_back(created.get());
        it = windows_.emplace(std::type_index(windowType.Info()), std::move(created)).first;
    }
    screens::IWindowController* controller = it->second.get();
    // Pushed even if the controller is already in the stack, so each show needs a hide of its own.
    openedWindows_.push_back(controller);
    return controller->ShowWindow();
}

engine::Task<void> WindowsController::ShowWindow(const WindowType& windowType) {
    // Checked first, so an invalid class leaves the current top visible too.
    Validate(windowType);
    std::vector<engine::Task<void>> tasks;
    // The old top must be taken before Show pushes the new one. With [A] open, showing B hides A
    // and gives [A, B]; HideWindow then removes B and shows A again.
    if (!openedWindows_.empty()) {
        tasks.push_back(openedWindows_.back()->HideWindow());
    }
    tasks.push_back(Show(windowType));
    return engine::WhenAll(std::move(tasks));
}

engine::Task<void> WindowsController::HideWindow() {
    std::vector<engine::Task<void>> tasks;
    if (!openedWindows_.empty()) {
        screens::IWindowController* top = openedWindows_.back();
        openedWindows_.pop_back();
        tasks.push_back(top->HideWindow());
    }
    // Tested again after the pop: closing the last window leaves nothing to bring back.
    if (!openedWindows_.empty()) {
        tasks.push_back(openedWindows_.back()->ShowWindow());
    }
    return engine::WhenAll(std::move(tasks));
}

// The window below was never hidden by Show, so it isn't shown again here.
engine::Task<void> WindowsController::HideModalWindow() {
    if (openedWindows_.empty()) {
        return engine::CompletedTask();
    }
    screens::IWindowController* top = openedWindows_.back();
    openedWindows_.pop_back();
    return top->HideWindow();
}

void WindowsController::Dispose() {
    // The destructor calls this too, so a second call must not dispose the controllers twice.
    if (disposed_) {
        return;
    }
    disposed_ = true;
    openedWindows_.clear();
    // Newest first, so a controller is disposed before those created earlier. They remain in the
    // map until the destructor removes them.
    for (auto it = creationOrder_.rbegin(); it != creationOrder_.rend(); ++it) {
        if (auto* disposable = dynamic_cast<engine::di::IDisposable*>(*it)) {
            // Caught for each controller, so that one failing with a standard exception doesn't
            // keep the rest from being disposed.
            try {
                disposable->Dispose();
            } catch (const std::exception& error) {
                engine::log::Error(std::string("Window controller dispose failed: ") + error.what());
            }
        }
    }
}

}  // namespace fw::ui
