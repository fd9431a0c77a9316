/*
 * Draws debug panels over the game's picture with Dear ImGui and offers them the SDL events that
 * arrive. Create hooks the host into the desktop backend and the destructor unhooks it. Dear ImGui
 * starts at the first Register, so until a panel is registered HandleEvent and Draw return at
 * once. The panel list sits in a shared object that a Registration watches through a weak pointer,
 * so a handle may outlive the host.
 */
#include <drill/debug_overlay.h>

#include <engine/log.h>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>

namespace drill {

DebugOverlayHost::Registration::Registration(Registration&& other) noexcept
    : panels_(std::move(other.panels_)), panel_(other.panel_) {
    // The move empties the weak pointer but only copies the raw one, so it is cleared by hand to
    // leave the source inactive.
    other.panel_ = nullptr;
}

DebugOverlayHost::Registration& DebugOverlayHost::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        // Gives up the panel held so far; overwriting it would leave that panel listed with no
        // handle to remove it.
        Reset();
        panels_ = std::move(other.panels_);
        panel_ = other.panel_;
        other.panel_ = nullptr;
    }
    return *this;
}

void DebugOverlayHost::Registration::Reset() {
    // The lock fails once the host is gone, and then there is no list left to edit.
    if (std::shared_ptr<Panels> panels = panels_.lock(); panels != nullptr && panel_ != nullptr) {
        auto& list = panels->list;
        auto it = std::find(list.begin(), list.end(), panel_);
        if (it != list.end()) {
            // Erasing during Draw would shift later panels under its index loop and skip one, so
            // the slot is blanked and Draw compacts the list afterwards.
            if (panels->drawing) {
                *it = nullptr;
            } else {
                list.erase(it);
            }
        }
    }
    panels_.reset();
    panel_ = nullptr;
}

bool DebugOverlayHost::Registration::Active() const {
    return panel_ != nullptr && !panels_.expired();
}

std::unique_ptr<DebugOverlayHost> DebugOverlayHost::Create(platform::desktop::DesktopBackend& backend) {
    // Without an SDL window there is nothing to draw on, so callers must be ready for a null host.
    if (backend.Window().Sdl() == nullptr) {
        return nullptr;
    }
    std::unique_ptr<DebugOverlayHost> host(new DebugOverlayHost(backend));
    // The backend gets a plain pointer while the caller owns the host, so the backend has to
    // outlive it.
    backend.SetOverlay(host.get());
    return host;
}

DebugOverlayHost::DebugOverlayHost(platform::desktop::DesktopBackend& backend)
    : backend_(backend), panels_(std::make_shared<Panels>()) {}

DebugOverlayHost::~DebugOverlayHost() {
    backend_.SetOverlay(nullptr);
    if (started_ && ImGui::GetCurrentContext() != nullptr) {
        if (ready_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
        }
        ImGui::DestroyContext();
    }
}

void DebugOverlayHost::StartImGui() {
    // Set before the attempt, so a failed start is not repeated at the next Register; ready_ then
    // keeps events and drawing off.
    started_ = true;
    SDL_Window* window = backend_.Window().Sdl();
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing written beside the program
    ImGui::StyleColorsDark();
    // The renderer starts only after the SDL side succeeds, with a shader header chosen for
    // desktop GL or GL ES.
    ready_ = window != nullptr && ImGui_ImplSDL2_InitForOpenGL(window, SDL_GL_GetCurrentContext()) &&
             ImGui_ImplOpenGL3_Init(epoxy_is_desktop_gl() ? "#version 330 core" : "#version 300 es");
    if (!ready_) {
        engine::log::Error("Debug overlay: Dear ImGui could not start on this GL context; no panel draws");
    }
}

DebugOverlayHost::Registration DebugOverlayHost::Register(IDebugPanel& panel) {
    if (!started_) {
        StartImGui();
    }
    auto& list = panels_->list;
    // Registering the same panel again adds no second slot, so it still draws once a frame.
    if (std::find(list.begin(), list.end(), &panel) == list.end()) {
        list.push_back(&panel);
    }
    return Registration(panels_, &panel);
}

std::size_t DebugOverlayHost::PanelCount() const {
    return static_cast<std::size_t>(std::count_if(panels_->list.begin(), panels_->list.end(),
                                                  [](IDebugPanel* p) { return p != nullptr; }));
}

bool DebugOverlayHost::HandleEvent(const SDL_Event& event) {
    if (!ready_ || panels_->list.empty()) {
        return false;
    }
    // Panels come first: an event one of them takes reaches neither Dear ImGui nor the checks
    // below.
    for (IDebugPanel* panel : panels_->list) {
        if (panel != nullptr && panel->TakeEvent(event)) {
            return true;
        }
    }
    ImGui_ImplSDL2_ProcessEvent(&event);
    const bool pointer = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
                         event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEWHEEL ||
                         event.type == SDL_FINGERDOWN || event.type == SDL_FINGERUP ||
                         event.type == SDL_FINGERMOTION;
    // Keys and other events are shown to Dear ImGui but reported as not consumed.
    if (!pointer) {
        return false;
    }
    if (ImGui::GetIO().WantCaptureMouse) {
        return true;  // over a panel's window
    }
    return std::any_of(panels_->list.begin(), panels_->list.end(),
                       [](IDebugPanel* p) { return p != nullptr && p->CapturesPointer(); });
}

void DebugOverlayHost::Draw(int width, int height) {
    if (!ready_ || panels_->list.empty()) {
        return;
    }
    // Both backends begin their frame before ImGui::NewFrame. The display size is set after the
    // SDL call, which writes the window's own size there.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // The frame is drawn at the screen's pixel size; the window may be scaled.
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    ImGui::NewFrame();
    // The scale is relative to a height of 960: a screen 1920 pixels high gives 2.0.
    const DebugFrame frame{static_cast<float>(width), static_cast<float>(height),
                           static_cast<float>(height) / 960.0f};
    // A panel may register or leave from its own Draw: indices, and removals only blank a slot.
    panels_->drawing = true;
    // The size is read again at each step, so a panel registered by another's Draw is drawn in
    // this same frame.
    for (std::size_t i = 0; i < panels_->list.size(); ++i) {
        if (IDebugPanel* panel = panels_->list[i]) {
            panel->Draw(frame);
        }
    }
    panels_->drawing = false;
    auto& list = panels_->list;
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    ImGui::Render();
    glViewport(0, 0, width, height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace drill
