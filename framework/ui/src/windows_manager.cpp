/*
 * Shows, stacks and closes UI windows in layers. The manager's OpenWindow parents a window, picks
 * its sorting layer from the current uppermost one, lists it and then calls its Show; the window's
 * Closed raises its events and hands it back through RemoveView. Both sides rely on the Canvas
 * sorting order as the stacking value, and lists of weak entries tell which windows are open,
 * locked or kept for reuse. A window that locks input disables the one that was uppermost, and
 * closing it gives input back. Update turns a press outside the UI into an outside tap on the
 * uppermost window.
 */
#include <fw/ui/windows_manager.h>

#include <engine/core/player.h>
#include <engine/render/camera.h>
#include <engine/ui/canvas.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>

#include <algorithm>

namespace fw::ui {

using engine::ui::Canvas;
using engine::ui::CanvasGroup;

// ---- WindowController ----------------------------------------------------------------------------

Canvas* WindowController::OwnCanvas() const {
    return gameObject().GetComponent<Canvas>();
}

// A window without a Canvas reports layer 0, and SetLayer then has no effect on it.
int WindowController::Layer() const {
    const Canvas* canvas = OwnCanvas();
    return canvas != nullptr ? canvas->SortingOrder() : 0;
}

void WindowController::SetLayer(int layer) {
    if (Canvas* canvas = OwnCanvas()) {
        canvas->SetSortingOrder(layer);
    }
}

bool WindowController::OverrideSorting() const {
    const Canvas* canvas = OwnCanvas();
    return canvas != nullptr && canvas->OverrideSorting();
}

void WindowController::SetOverrideSorting(bool value) {
    if (Canvas* canvas = OwnCanvas()) {
        canvas->SetOverrideSorting(value);
    }
}

void WindowController::Show(const WindowParams& /*params*/) {
    gameObject().SetActive(true);
    if (OutsideTap()) {
        // Closing through the role, so a subclass's Closed runs.
        managers::IWindowController* self = this;
        // Closed clears this signal, so the connection has to be made again on each Show.
        onOutsideTap_.GetSink().ConnectExplicit([self] { self->Close(); }, this);
    }
    SetOverrideSorting(true);
    Showed();
    isClosed_ = false;
}

void WindowController::Showed() {
    if (!onShowed_.Empty()) {
        onShowed_.Raise();
    }
    // Subscriptions last for one showing: handlers are dropped once raised, so reopening a window
    // does not run old ones again.
    onShowed_.Clear();
    isShowed_ = true;
}

void WindowController::Close() {
    Closed();
}

// Handlers of onClosed_ run while the window is already inactive but still in the manager's list,
// because RemoveView comes after them. Without a manager the window is only hidden, neither
// destroyed nor kept for reuse.
void WindowController::Closed() {
    gameObject().SetActive(false);
    if (!onClosed_.Empty()) {
        onClosed_.Raise();
    }
    onClosed_.Clear();
    onResult_.Clear();
    onOutsideTap_.Clear();
    if (manager_ != nullptr) {
        manager_->RemoveView(*this);
    }
    isClosed_ = true;
}

// Does nothing without listeners. An empty optional is replaced by a result built from this
// window, so listeners always receive a value.
void WindowController::SendResult(std::optional<WindowResult> result) {
    if (onResult_.Empty()) {
        return;
    }
    if (!result) {
        result.emplace(*this);
    }
    onResult_.Raise(*result);
}

void WindowController::DoOutsideTap() {
    onOutsideTap_.Raise();
    onOutsideTap_.Clear();
}

void WindowController::Update() {
    if (closeCondition_ && closeCondition_()) {
        static_cast<managers::IWindowController*>(this)->Close();
    }
}

// Drops the handlers without raising them: a window destroyed without Close sends no closed event.
void WindowController::OnDestroy() {
    closeCondition_ = nullptr;
    onClosed_.Clear();
    onResult_.Clear();
    onOutsideTap_.Clear();
}

// ---- WindowsManager ------------------------------------------------------------------------------

void WindowsManager::LogNotFound(const std::type_info& type) {
    engine::log::Info("View not found: " + fw::states::SimpleTypeName(type));
}

engine::ui::RectTransform* WindowsManager::FadePanel() const {
    return fadePanel_.Get();
}

void WindowsManager::SetFadePanel(engine::ui::RectTransform* panel) {
    fadePanel_ = panel;
}

engine::Camera* WindowsManager::Camera() {
    // The child search runs once, even if it finds nothing, so a missing camera does not cost a
    // search per call. SetCamera(nullptr) allows a new search.
    if (camera_.Get() == nullptr && !cameraSearched_) {
        cameraSearched_ = true;
        camera_ = gameObject().GetComponentInChildren<engine::Camera>(true);
    }
    return camera_.Get();
}

void WindowsManager::SetCamera(engine::Camera* camera) {
    camera_ = camera;
    cameraSearched_ = camera != nullptr;
}

WindowController* WindowsManager::Upper() const {
    WindowController* upper = nullptr;
    for (const auto& entry : modelsList_) {
        WindowController* window = entry.Get();
        // The strict comparison keeps the earlier entry when two windows share a layer.
        if (window != nullptr && (upper == nullptr || window->Layer() > upper->Layer())) {
            upper = window;
        }
    }
    return upper;
}

// Entries of destroyed windows stay listed until the next RemoveView, so the list size may be
// larger than this count.
std::size_t WindowsManager::Count() const {
    return static_cast<std::size_t>(std::count_if(modelsList_.begin(), modelsList_.end(),
                                                  [](const auto& entry) { return !entry.Expired(); }));
}

void WindowsManager::SetGroupInteractive(WindowController* window, bool interactive) {
    if (window == nullptr) {
        return;
    }
    // The CanvasGroup is optional; a window without one keeps its input state.
    if (CanvasGroup* group = window->gameObject().GetComponent<CanvasGroup>()) {
        group->SetInteractable(interactive);
        group->SetBlocksRaycasts(interactive);
    }
}

void WindowsManager::OpenWindow(WindowController& window, const WindowParams& params) {
    // A window shown again while open is placed anew, not listed twice: one close must close it.
    std::erase_if(modelsList_, [&window](const auto& entry) { return entry.Get() == &window; });
    window.SetManager(this);
    window.SetOverrideSorting(true);
    window.transform().SetParent(&transform(), true);
    // Set after parenting, so it replaces whatever scale the reparenting left.
    window.transform().SetLocalScale(engine::Vector3::One());

    // The window is not listed yet, so Upper() cannot return the window itself. With one window at
    // layer 2, a Top window gets 3 and another gets 1.
    if (WindowController* upper = Upper()) {
        window.SetLayer(window.Top() ? upper->Layer() + 1 : upper->Layer() - 1);
        if (window.LockInteractable()) {
            SetGroupInteractive(upper, false);
            const bool known = std::any_of(lockedList_.begin(), lockedList_.end(),
                                           [upper](const auto& entry) { return entry.Get() == upper; });
            if (!known) {
                lockedList_.emplace_back(upper);
            }
        }
    } else {
        engine::ui::RectTransform* panel = FadePanel();
        if (fadeScreen_ && panel != nullptr && !panel->gameObject().ActiveInHierarchy()) {
            if (Canvas* canvas = panel->gameObject().GetComponent<Canvas>()) {
                canvas->SetSortingOrder(1);
            }
            panel->gameObject().SetActive(true);
        }
        // The first window goes on 2, just above the fade panel's 1.
        window.SetLayer(2);
    }

    // Listed before Show, so a handler that runs during Show already sees this window counted as
    // open.
    modelsList_.emplace_back(&window);
    window.SetManager(this);
    static_cast<managers::IWindowController&>(window).Show(params);
}

void WindowsManager::RemoveView(WindowController& window) {
    auto it = std::find_if(modelsList_.begin(), modelsList_.end(),
                           [&window](const auto& entry) { return entry.Get() == &window; });
    if (it != modelsList_.end()) {
        modelsList_.erase(it);
    }
    // Windows that went away without closing do not count as open.
    std::erase_if(modelsList_, [](const auto& entry) { return entry.Expired(); });
    // A window closed while locked leaves with its input back: a unique one is shown again as it is.
    std::erase_if(lockedList_, [](const auto& entry) { return entry.Expired(); });
    if (std::erase_if(lockedList_, [&window](const auto& entry) { return entry.Get() == &window; }) > 0) {
        SetGroupInteractive(&window, true);
    }

    if (window.Unique()) {
        // A unique window is kept inactive for reuse and remembered once, however often it closes;
        // others are destroyed.
        window.gameObject().SetActive(false);
        const bool known = std::any_of(uniquesList_.begin(), uniquesList_.end(),
                                       [&window](const auto& entry) { return entry.Get() == &window; });
        if (!known) {
            uniquesList_.emplace_back(&window);
        }
    } else {
        Scenes().Destroy(window.gameObject());
    }

    // Expired entries are already gone here, so an empty list means that no live window is left.
    if (modelsList_.empty()) {
        if (engine::ui::RectTransform* panel = FadePanel(); panel != nullptr && fadeScreen_) {
            panel->gameObject().SetActive(false);
        }
        if (!onAllClosed_.Empty()) {
            onAllClosed_.Raise();
        }
    } else if (window.LockInteractable()) {
        // Only the new uppermost window is unlocked; others in lockedList_ wait until they become
        // uppermost or close themselves.
        WindowController* upper = Upper();
        SetGroupInteractive(upper, true);
        std::erase_if(lockedList_, [upper](const auto& entry) { return entry.Get() == upper; });
    }
}

void WindowsManager::Update() {
    if (!outsideTap_ || Count() == 0) {
        return;
    }
    WindowController* upper = Upper();
    if (upper == nullptr || !upper->OutsideTap() || !upper->IsShowed()) {
        return;
    }
    const engine::Input& input = GetPlayer().GetInput();
    engine::Vector2 position;
    // Touch takes precedence over the mouse. A touch counts in whatever phase it is, the mouse
    // button only on the frame it goes down.
    if (input.TouchCount() > 0) {
        position = input.GetTouch(0).position;
    } else if (input.GetMouseButtonDown(0)) {
        position = input.MousePosition();
    } else {
        return;
    }
    // This world's UI, whether or not an event system runs in it (both hit-test the same list).
    engine::ui::UiSystem::Of(Scenes())->RaycastAll(position, hits_);
    // Only the front hit decides: an object on the "UI" layer swallows the tap, while no hit or a
    // front object on another layer lets it through.
    if (!hits_.empty() && hits_.front().gameObject != nullptr && hits_.front().gameObject->Layer() == "UI") {
        return;
    }
    upper->DoOutsideTap();
}

}  // namespace fw::ui
