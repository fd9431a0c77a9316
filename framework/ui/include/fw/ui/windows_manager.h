#pragma once
// Managed windows: window components owned by one WindowsManager per scene.
//
// Every window draws on its own UI canvas. The manager stacks open windows by the canvas sorting order
// (the first one at 2, each next one above the current top, or below it when the window is not a "top"
// window), can show a full-screen dimmer (sorting order 1) while any window is open, can lock the
// window below a new one (its input group stops taking input; a locked window that closes gets its
// input back, so it is not reused frozen), and closes the top window when the
// player taps outside the UI. A window is either found among the manager's descendants or built from a
// template of the manager's configuration. Unique windows are hidden and reused when closed; others
// are destroyed and built again on their next show.
//
// Ownership: windows are components owned by their objects, which the manager keeps under its own
// object; the manager refers to the open ones weakly. The configuration is shared (std::shared_ptr).
// The core manager and the state machine are the scene container's; the manager only hands them on.

#include <fw/states/core_manager.h>
#include <fw/states/scene_states_manager.h>
#include <fw/states/type_name.h>

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/core/scene.h>
#include <engine/di/scene_context.h>
#include <engine/log.h>
#include <engine/math.h>
#include <engine/signal.h>
#include <engine/ui/pointer_events.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
class Camera;
}
namespace engine::ui {
class Canvas;
class CanvasGroup;
class RectTransform;
}  // namespace engine::ui

namespace fw::ui {

class WindowsManager;
class WindowController;

// The arguments a window is shown with.
using WindowParams = std::vector<std::any>;

namespace managers {

// The managed-window role.
class IWindowController {
  public:
    virtual ~IWindowController() = default;

    virtual engine::GameObject& WindowObject() const = 0;
    virtual WindowsManager* Manager() const = 0;
    virtual void SetManager(WindowsManager* manager) = 0;
    virtual bool Unique() const = 0;
    virtual bool OutsideTap() const = 0;
    virtual bool LockInteractable() const = 0;
    virtual bool Top() const = 0;
    virtual bool IsShowed() const = 0;
    virtual bool IsClosed() const = 0;
    virtual int Layer() const = 0;
    virtual void SetLayer(int layer) = 0;
    virtual bool OverrideSorting() const = 0;
    virtual void SetOverrideSorting(bool value) = 0;
    virtual void SetCloseCondition(std::function<bool()> condition) = 0;
    virtual engine::Sink<> OnClosed() = 0;
    virtual engine::Sink<> OnShowed() = 0;
    virtual void Show(const WindowParams& params) = 0;
    virtual void Close() = 0;
    virtual void DoOutsideTap() = 0;
};

}  // namespace managers

// What a window reports to whoever listens to its results.
struct WindowResult {
    explicit WindowResult(managers::IWindowController& controller) : Controller(&controller) {}
    managers::IWindowController* Controller;
};

// A window type that has no window in the scene nor in the configuration, on Close<T>().
class WindowNotFoundError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Base of every managed window. Its object carries the window's canvas (and, for a window that may lie
// below a locking one, an input group).
class WindowController : public engine::Component, public managers::IWindowController {
  public:
    engine::GameObject& WindowObject() const override { return gameObject(); }

    // Not read by the framework; for windows that open each other.
    managers::IWindowController* Parent() const { return parent_; }
    void SetParent(managers::IWindowController* parent) { parent_ = parent; }

    WindowsManager* Manager() const override { return manager_; }
    void SetManager(WindowsManager* manager) override { manager_ = manager; }
    bool IsClosed() const override { return isClosed_; }
    // True from the first show on, also after closing.
    bool IsShowed() const override { return isShowed_; }

    // The sorting order and override flag of the canvas on the window's own object.
    int Layer() const override;
    void SetLayer(int layer) override;
    bool OverrideSorting() const override;
    void SetOverrideSorting(bool value) override;

    // Overridable properties.
    bool Unique() const override { return true; }
    virtual bool Blocker() const { return false; }
    bool OutsideTap() const override { return true; }
    bool Top() const override { return true; }
    bool LockInteractable() const override { return false; }

    // Raised by a tap outside the UI while the window is on top (set in the editor or by code).
    engine::Sink<> OnOutsideTap() { return onOutsideTap_; }
    engine::Sink<> OnClosed() override { return onClosed_; }
    engine::Sink<const WindowResult&> OnResult() { return onResult_; }
    engine::Sink<> OnShowed() override { return onShowed_; }
    // Checked every frame while the window is shown; true closes it.
    void SetCloseCondition(std::function<bool()> condition) override {
        closeCondition_ = std::move(condition);
    }
    bool HasCloseCondition() const { return static_cast<bool>(closeCondition_); }

    // Called by the manager. Shows the object, listens for one outside tap (when OutsideTap), raises
    // OnShowed once.
    void Show(const WindowParams& params) override;
    // Runs Closed(): hides the window and hands it back to its manager.
    void Close() final;
    // Raises the result (a result for this window when none is given) when someone listens.
    void SendResult(std::optional<WindowResult> result = std::nullopt);
    // Raises OnOutsideTap and drops its listeners: each showing reacts to one outside tap at most.
    void DoOutsideTap() override;

  protected:
    WindowController() = default;

    virtual void Showed();
    // Hides the object, raises OnClosed, drops the listeners and calls the manager's RemoveView. A
    // window that animates out may run this base step later, when its animation ends.
    virtual void Closed();
    void Update() override;
    void OnDestroy() override;

  private:
    engine::ui::Canvas* OwnCanvas() const;

    managers::IWindowController* parent_ = nullptr;
    WindowsManager* manager_ = nullptr;
    bool isClosed_ = false;
    bool isShowed_ = false;
    engine::Signal<> onOutsideTap_;
    engine::Signal<> onClosed_;
    engine::Signal<const WindowResult&> onResult_;
    engine::Signal<> onShowed_;
    std::function<bool()> closeCondition_;
};

// One window template of the configuration: a recipe that builds the window's hierarchy, and the
// class of the window component on its top object (none for a template without one).
class WindowTemplate {
  public:
    WindowTemplate() = default;
    template <class W>
    static WindowTemplate Of(engine::Recipe recipe) {
        static_assert(std::is_base_of_v<WindowController, W>, "a window template builds a WindowController");
        WindowTemplate t;
        t.recipe_ = std::move(recipe);
        t.throwType_ = [] { throw static_cast<W*>(nullptr); };
        return t;
    }
    // A template whose top object carries no managed window.
    static WindowTemplate Plain(engine::Recipe recipe) {
        WindowTemplate t;
        t.recipe_ = std::move(recipe);
        return t;
    }

    bool HasWindow() const { return throwType_ != nullptr; }
    // Whether the template's window is a T (T itself or a base of it).
    template <class T>
    bool IsA() const {
        if (throwType_ == nullptr) {
            return false;
        }
        // C++ offers no base-class query on a run-time type: a thrown W* caught as T* is the
        // language's own derived-to-base test. Only used when a window is built, never per frame.
        try {
            throwType_();
        } catch (T*) {
            return true;
        } catch (...) {
            return false;
        }
        return false;
    }
    const engine::Recipe& Recipe() const { return recipe_; }

  private:
    engine::Recipe recipe_;
    void (*throwType_)() = nullptr;
};

// The configuration asset of a manager: its window templates, in order.
class WindowsManagerConfig {
  public:
    WindowsManagerConfig() = default;
    explicit WindowsManagerConfig(std::vector<WindowTemplate> uiprefabs) : uiprefabs_(std::move(uiprefabs)) {}

    void Add(WindowTemplate entry) { uiprefabs_.push_back(std::move(entry)); }
    const std::vector<WindowTemplate>& Uiprefabs() const { return uiprefabs_; }

  private:
    std::vector<WindowTemplate> uiprefabs_;
};

class WindowsManager : public engine::Component, public engine::di::Injectable<WindowsManager> {
  public:
    // A container factory from a window template to a managed window, for scenes that build windows
    // through their container (BindFactory<WindowsManager::Factory>().FromMethod(...)); the manager
    // itself builds from its configuration.
    class Factory : public engine::di::Factory<WindowController, const WindowTemplate&> {};

    WindowsManager() = default;

    // Shows the window of type T (found under the manager, else built from the configuration) and
    // returns it; logs "View not found: <T>" and returns null when there is none. A window that is
    // already open is placed again over the others and still counts once.
    template <class T>
    T* Show(const WindowParams& params = {});
    // The first active T under the manager, or null.
    template <class T>
    T* GetWindow() const;
    // Closes the first active T; logs and throws WindowNotFoundError when there is none.
    template <class T>
    void Close();
    // The first active T's IsShowed; logs and returns false when there is none.
    template <class T>
    bool IsShowed() const;

    // Called by a window when it closes.
    void RemoveView(WindowController& window);

    // Raised when the last open window has closed.
    engine::Sink<> OnAllClosed() { return onAllClosed_; }
    // The open window with the highest layer (the earliest of equals); null when none is open.
    WindowController* Upper() const;
    std::size_t Count() const;

    // The camera set for the manager, else the first camera under it (taken once, on first use).
    engine::Camera* Camera();
    void SetCamera(engine::Camera* camera);

    const std::shared_ptr<const WindowsManagerConfig>& Config() const { return config_; }
    void SetConfig(std::shared_ptr<const WindowsManagerConfig> config) { config_ = std::move(config); }

    // Designer settings.
    engine::ui::RectTransform* FadePanel() const;
    void SetFadePanel(engine::ui::RectTransform* panel);
    bool FadeScreen() const { return fadeScreen_; }
    void SetFadeScreen(bool fade) { fadeScreen_ = fade; }
    engine::Color FadeColor() const { return fadeColor_; }
    void SetFadeColor(engine::Color color) { fadeColor_ = color; }
    bool OutsideTap() const { return outsideTap_; }
    void SetOutsideTap(bool detect) { outsideTap_ = detect; }

    // Unique windows closed at least once, each once.
    std::size_t ClosedUniqueCount() const { return uniquesList_.size(); }

    // For windows and subclasses; injected by the scene's container (each may stay null).
    fw::states::ICoreManager* CoreApi = nullptr;
    fw::states::SceneStatesManager* StatesManager = nullptr;

    using InjectFields = engine::di::Fields<engine::di::Optional(&WindowsManager::CoreApi),
                                            engine::di::Optional(&WindowsManager::StatesManager)>;

  protected:
    // Outside taps.
    void Update() override;

  private:
    template <class T>
    T* FindWindow(bool includeInactive) const;
    template <class T>
    T* ShowInternal(T* model, const WindowParams& params);
    // Steps 2 to 5 of a show: placement, layer, lock, dimmer, then the window's own Show.
    void OpenWindow(WindowController& window, const WindowParams& params);
    static void LogNotFound(const std::type_info& type);
    static void SetGroupInteractive(WindowController* window, bool interactive);

    engine::WeakRef<engine::Camera> camera_;
    bool cameraSearched_ = false;
    std::shared_ptr<const WindowsManagerConfig> config_;
    std::vector<engine::WeakRef<WindowController>> modelsList_;
    std::vector<engine::WeakRef<WindowController>> uniquesList_;
    // Windows whose input group this manager switched off, until it switches it on again.
    std::vector<engine::WeakRef<WindowController>> lockedList_;
    engine::WeakRef<engine::ui::RectTransform> fadePanel_;
    bool fadeScreen_ = false;
    engine::Color fadeColor_ = engine::Color::Black();
    bool outsideTap_ = false;
    engine::Signal<> onAllClosed_;
    std::vector<engine::ui::RaycastResult> hits_;
};

// ---- templates ---------------------------------------------------------------------------------

template <class T>
T* WindowsManager::FindWindow(bool includeInactive) const {
    static_assert(std::is_base_of_v<WindowController, T>, "managed windows derive from WindowController");
    T* found = nullptr;
    // A window destroyed earlier in this frame is still in the hierarchy until the frame ends.
    for (T* window : gameObject().GetComponentsInChildren<T>(includeInactive)) {
        if (!window->gameObject().IsDestroyPending()) {
            found = window;
            break;
        }
    }
    return found;
}

template <class T>
T* WindowsManager::Show(const WindowParams& params) {
    T* window = FindWindow<T>(true);
    if (window == nullptr && config_ != nullptr) {
        for (const WindowTemplate& entry : config_->Uiprefabs()) {
            if (!entry.IsA<T>()) {
                continue;
            }
            engine::GameObject& root = Scenes().Instantiate(entry.Recipe(), &transform());
            window = root.GetComponent<T>();
            break;
        }
    }
    if (window == nullptr) {
        LogNotFound(typeid(T));
        return nullptr;
    }
    return ShowInternal<T>(window, params);
}

template <class T>
T* WindowsManager::ShowInternal(T* model, const WindowParams& params) {
    if (model == nullptr) {
        LogNotFound(typeid(T));
        return nullptr;
    }
    OpenWindow(*model, params);
    return model;
}

template <class T>
T* WindowsManager::GetWindow() const {
    return FindWindow<T>(false);
}

template <class T>
void WindowsManager::Close() {
    T* window = FindWindow<T>(false);
    if (window == nullptr) {
        LogNotFound(typeid(T));
        throw WindowNotFoundError("View not found: " + fw::states::SimpleTypeName<T>());
    }
    window->Close();
}

template <class T>
bool WindowsManager::IsShowed() const {
    T* window = FindWindow<T>(false);
    if (window == nullptr) {
        LogNotFound(typeid(T));
        return false;
    }
    return window->IsShowed();
}

}  // namespace fw::ui
