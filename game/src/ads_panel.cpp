#include <drill/ads_panel.h>

#include <engine/log.h>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdio>

namespace drill {

AdsPanel::AdsPanel(platform::desktop::DesktopBackend& backend, sdk::mediation::MediationSdk& sdk,
                   AdsDebugController& controller, bool debugPanel)
    : backend_(backend), sdk_(sdk), controller_(controller), debugPanel_(debugPanel) {
    SDL_Window* window = backend_.Window().Sdl();
    if (window == nullptr) {
        return;  // off-screen: nothing to draw into or take input from
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing written beside the program
    ImGui::StyleColorsDark();
    ready_ = ImGui_ImplSDL2_InitForOpenGL(window, SDL_GL_GetCurrentContext()) &&
             ImGui_ImplOpenGL3_Init(epoxy_is_desktop_gl() ? "#version 330 core" : "#version 300 es");
    if (!ready_) {
        engine::log::Error("Ads panel: Dear ImGui could not start on this GL context; ads show without it");
    }
    // The player closes a shown ad with its close button.
    sdk_.Settings().autoClose = false;
}

AdsPanel::~AdsPanel() {
    if (ImGui::GetCurrentContext() != nullptr) {
        if (ready_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
        }
        ImGui::DestroyContext();
    }
}

bool AdsPanel::HandleEvent(const SDL_Event& event) {
    if (!ready_) {
        return false;
    }
    if (debugPanel_ && event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F4 &&
        event.key.repeat == 0) {
        open_ = !open_;
        return true;
    }
    ImGui_ImplSDL2_ProcessEvent(&event);
    const bool pointer = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
                         event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEWHEEL ||
                         event.type == SDL_FINGERDOWN || event.type == SDL_FINGERUP ||
                         event.type == SDL_FINGERMOTION;
    // A full-screen ad takes every pointer event; the panel takes those over itself.
    return pointer && (sdk_.Showing() != nullptr || ImGui::GetIO().WantCaptureMouse);
}

void AdsPanel::Draw(int width, int height) {
    if (!ready_) {
        return;
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // The frame is drawn at the screen's pixel size; the window may be scaled.
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    ImGui::NewFrame();

    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float scale = h / 960.0f;

    if (sdk_.BannerVisible() && sdk_.Showing() == nullptr) {
        ImGui::SetNextWindowPos(ImVec2(0, h - 50.0f * scale));
        ImGui::SetNextWindowSize(ImVec2(w, 50.0f * scale));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.95f, 0.8f, 0.1f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.1f, 0.1f, 0.1f, 1.0f));
        ImGui::Begin("##banner", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                         ImGuiWindowFlags_NoInputs);
        ImGui::SetWindowFontScale(1.6f * scale);
        ImGui::TextUnformatted("TEST BANNER  -  ad-mediation stand-in");
        ImGui::End();
        ImGui::PopStyleColor(2);
    }

    if (const sdk::mediation::ShowingAd* ad = sdk_.Showing(); ad != nullptr) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(w, h));
        ImGui::SetNextWindowFocus();
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.12f, 0.14f, 0.22f, 1.0f));
        ImGui::Begin(
            "##test-ad", nullptr,
            ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
        ImGui::SetWindowFontScale(2.4f * scale);
        const bool rewarded = ad->format == sdk::mediation::AdFormat::Rewarded;
        ImGui::SetCursorPos(ImVec2(40.0f * scale, 200.0f * scale));
        ImGui::TextColored(ImVec4(1.0f, 0.85f, 0.2f, 1.0f), "%s",
                           rewarded ? "TEST AD - REWARDED" : "TEST AD - INTERSTITIAL");
        ImGui::SetCursorPos(ImVec2(40.0f * scale, 260.0f * scale));
        ImGui::TextUnformatted("stand-in, not a real ad");
        char countdown[64];
        if (ad->secondsLeft > 0.0) {
            std::snprintf(countdown, sizeof countdown, "%d", static_cast<int>(ad->secondsLeft + 0.999));
        } else {
            std::snprintf(countdown, sizeof countdown, "%s", rewarded ? "close: reward" : "done");
        }
        ImGui::SetCursorPos(ImVec2(40.0f * scale, 330.0f * scale));
        ImGui::SetWindowFontScale(4.0f * scale);
        ImGui::TextUnformatted(countdown);
        ImGui::SetWindowFontScale(2.4f * scale);
        ImGui::SetCursorPos(ImVec2(w - 200.0f * scale, 30.0f * scale));
        if (ImGui::Button(ad->secondsLeft > 0.0 && rewarded ? "Skip  X" : "Close  X",
                          ImVec2(170.0f * scale, 60.0f * scale))) {
            sdk_.PressClose();
        }
        ImGui::End();
        ImGui::PopStyleColor();
    } else if (debugPanel_ && open_) {
        ImGui::SetNextWindowPos(ImVec2(20.0f * scale, 120.0f * scale), ImGuiCond_Once);
        ImGui::Begin("Ads debug (F4)", &open_,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
        ImGui::SetWindowFontScale(1.6f * scale);
        const ImVec2 button(240.0f * scale, 50.0f * scale);
        if (ImGui::Button("Banner", button)) {
            controller_.OnBannerClick();
        }
        if (ImGui::Button("Hide banner", button)) {
            controller_.OnHideBannerClick();
        }
        if (ImGui::Button("Interstitial", button)) {
            controller_.OnInterClick();
        }
        if (ImGui::Button("Rewarded", button)) {
            controller_.OnRewardedClick();
        }
        // The platform's reachability, to watch the ads follow the network.
        if (ImGui::Button(offline_ ? "Network: off" : "Network: on", button)) {
            offline_ = !offline_;
            backend_.SetForcedOffline(offline_);
        }
        ImGui::Text("SDK %s, impressions %d", sdk_.IsSdkInitialized() ? "running" : "not started",
                    sdk_.Impressions());
        ImGui::End();
    }
    ImGui::Render();
    glViewport(0, 0, width, height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

std::unique_ptr<AdsPanelHost> AdsPanelHost::Create(platform::desktop::DesktopBackend& backend,
                                                   engine::di::Container& project, bool debugPanel,
                                                   bool openPanel) {
    auto* sdk = project.TryResolve<sdk::mediation::MediationSdk>();
    auto* available = project.TryResolve<fw::ads::IAdsAvailableService>();
    auto* display = project.TryResolve<fw::ads::IAdsDisplayService>();
    if (sdk == nullptr || available == nullptr || display == nullptr || backend.Window().Sdl() == nullptr) {
        return nullptr;
    }
    std::unique_ptr<AdsPanelHost> host(new AdsPanelHost(backend, *sdk, *available, *display, debugPanel));
    host->panel_.SetPanelOpen(debugPanel && openPanel);
    backend.SetOverlay(&host->panel_);
    return host;
}

AdsPanelHost::AdsPanelHost(platform::desktop::DesktopBackend& backend, sdk::mediation::MediationSdk& sdk,
                           fw::ads::IAdsAvailableService& available, fw::ads::IAdsDisplayService& display,
                           bool debugPanel)
    : backend_(backend), controller_(available, display), panel_(backend, sdk, controller_, debugPanel) {}

AdsPanelHost::~AdsPanelHost() {
    backend_.SetOverlay(nullptr);
}

}  // namespace drill
