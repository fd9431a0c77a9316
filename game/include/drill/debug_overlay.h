#pragma once
// The window's one overlay, shared by the debug panels (the ads layer, the quests' debug controller): each
// panel registers with a scoped handle and draws inside the host's single Dear ImGui frame per window
// frame. Dear ImGui is started at the first registration, so a window nobody asks a panel for loads none
// of it; without a window (off-screen, headless) there is no host at all.
//
// Ownership: borrows the backend, which must outlive the host; owns the Dear ImGui context. A handle may
// outlive the host (it then does nothing), and panels may register or leave while others draw. Main thread
// only.

#include <platform/desktop/desktop_backend.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace drill {

// What a panel draws on: the frame's size in pixels and the scale of a 960-pixel-high window.
struct DebugFrame {
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
};

class IDebugPanel {
  public:
    virtual ~IDebugPanel() = default;
    // Before Dear ImGui sees the event (a panel's own hot key); true takes it from everyone after.
    virtual bool TakeEvent(const SDL_Event& event) {
        (void)event;
        return false;
    }
    // True while the panel takes every pointer event from the game (a full-screen page).
    virtual bool CapturesPointer() const { return false; }
    // Inside the host's frame, in registration order: Begin/End windows of its own.
    virtual void Draw(const DebugFrame& frame) = 0;
};

class DebugOverlayHost final : public platform::desktop::Overlay {
    struct Panels;

  public:
    // Leaves the host's list when destroyed or reset.
    class Registration {
      public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration() { Reset(); }
        void Reset();
        bool Active() const;

      private:
        friend class DebugOverlayHost;
        Registration(std::weak_ptr<Panels> panels, IDebugPanel* panel)
            : panels_(std::move(panels)), panel_(panel) {}
        std::weak_ptr<Panels> panels_;
        IDebugPanel* panel_ = nullptr;
    };

    // Null when the backend has no window to draw into. Installs itself as the backend's overlay.
    static std::unique_ptr<DebugOverlayHost> Create(platform::desktop::DesktopBackend& backend);
    ~DebugOverlayHost() override;
    DebugOverlayHost(const DebugOverlayHost&) = delete;
    DebugOverlayHost& operator=(const DebugOverlayHost&) = delete;

    [[nodiscard]] Registration Register(IDebugPanel& panel);
    std::size_t PanelCount() const;
    platform::desktop::DesktopBackend& Backend() { return backend_; }
    // Dear ImGui started and bound to the window's GL context.
    bool Ready() const { return ready_; }

    bool HandleEvent(const SDL_Event& event) override;
    void Draw(int width, int height) override;

  private:
    struct Panels {
        std::vector<IDebugPanel*> list;
        bool drawing = false;  // removals only blank their slot; the list is compacted after the frame
    };

    explicit DebugOverlayHost(platform::desktop::DesktopBackend& backend);
    void StartImGui();

    platform::desktop::DesktopBackend& backend_;
    std::shared_ptr<Panels> panels_;
    bool started_ = false;
    bool ready_ = false;
};

}  // namespace drill
