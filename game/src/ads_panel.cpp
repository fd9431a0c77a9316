/*
 * Draws the test ads and the ads debug window with ImGui. What appears follows the mediation SDK's
 * state in each frame: a showing ad covers the whole screen and hides both the banner and the
 * debug window. Buttons go back to the SDK, the backend or the debug controller, and the result is
 * seen when a later frame reads the state again. The host resolves the ad services, owns the
 * controller and the panel, and registers the panel with the overlay.
 */
#include <drill/ads_panel.h>

#include <SDL.h>
#include <imgui.h>

#include <cstdio>

namespace drill {

AdsPanel::AdsPanel(platform::desktop::DesktopBackend& backend, sdk::mediation::MediationSdk& sdk,
                   AdsDebugController& controller, bool debugPanel)
    : backend_(backend), sdk_(sdk), controller_(controller), debugPanel_(debugPanel) {
    // The player closes a shown ad with its close button.
    sdk_.Settings().autoClose = false;
}

bool AdsPanel::TakeEvent(const SDL_Event& event) {
    // Key repeats are skipped, or holding F4 would flip the window open and shut.
    if (debugPanel_ && event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F4 &&
        event.key.repeat == 0) {
        open_ = !open_;
        return true;
    }
    return false;
}

// Only a full-screen ad claims the pointer here; the banner and the debug window do not count.
bool AdsPanel::CapturesPointer() const {
    return sdk_.Showing() != nullptr;
}

void AdsPanel::Draw(const DebugFrame& frame) {
    const float w = frame.width;
    const float h = frame.height;
    const float scale = frame.scale;

    if (sdk_.BannerVisible() && sdk_.Showing() == nullptr) {
        // The strip sits on the bottom edge: a height of 1920 at scale 1 puts its top at 1870.
        ImGui::SetNextWindowPos(ImVec2(0, h - 50.0f * scale));
        ImGui::SetNextWindowSize(ImVec2(w, 50.0f * scale));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.95f, 0.8f, 0.1f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.1f, 0.1f, 0.1f, 1.0f));
        // NoInputs lets clicks on the strip pass through to what lies under it.
        ImGui::Begin("##banner", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                         ImGuiWindowFlags_NoInputs);
        ImGui::SetWindowFontScale(1.6f * scale);
        ImGui::TextUnformatted("TEST BANNER  -  ad-mediation stand-in");
        ImGui::End();
        // Matches the two pushes above; an unbalanced count would leak the banner's colours into
        // later windows.
        ImGui::PopStyleColor(2);
    }

    if (const sdk::mediation::ShowingAd* ad = sdk_.Showing(); ad != nullptr) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(w, h));
        // Focus is taken again on each frame, which keeps the ad in front of other ImGui windows.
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
            // Adding 0.999 before the cut rounds up, so 4.2 seconds left shows 5 while exactly 5.0
            // still shows 5.
            std::snprintf(countdown, sizeof countdown, "%d", static_cast<int>(ad->secondsLeft + 0.999));
        } else {
            std::snprintf(countdown, sizeof countdown, "%s", rewarded ? "close: reward" : "done");
        }
        ImGui::SetCursorPos(ImVec2(40.0f * scale, 330.0f * scale));
        ImGui::SetWindowFontScale(4.0f * scale);
        ImGui::TextUnformatted(countdown);
        ImGui::SetWindowFontScale(2.4f * scale);
        ImGui::SetCursorPos(ImVec2(w - 200.0f * scale, 30.0f * scale));
        // The label tells whether closing now forfeits the reward, but both variants make the same
        // PressClose call and the SDK settles the outcome.
        if (ImGui::Button(ad->secondsLeft > 0.0 && rewarded ? "Skip  X" : "Close  X",
                          ImVec2(170.0f * scale, 60.0f * scale))) {
            sdk_.PressClose();
        }
        ImGui::End();
        ImGui::PopStyleColor();
    } else if (debugPanel_ && open_) {
        // The position is applied once, so the window stays where it is dragged afterwards.
        ImGui::SetNextWindowPos(ImVec2(20.0f * scale, 120.0f * scale), ImGuiCond_Once);
        // The title bar's close box writes the same flag that F4 toggles, so the two stay in step.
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
            // The label was drawn from the old value, so the new state shows from the next frame.
            offline_ = !offline_;
            backend_.SetForcedOffline(offline_);
        }
        ImGui::Text("SDK %s, impressions %d", sdk_.IsSdkInitialized() ? "running" : "not started",
                    sdk_.Impressions());
        ImGui::End();
    }
}

// Returns null when the project container lacks the SDK or either ad service, so the caller must
// accept having no panel.
std::unique_ptr<AdsPanelHost> AdsPanelHost::Create(DebugOverlayHost& overlay, engine::di::Container& project,
                                                   bool debugPanel, bool openPanel) {
    auto* sdk = project.TryResolve<sdk::mediation::MediationSdk>();
    auto* available = project.TryResolve<fw::ads::IAdsAvailableService>();
    auto* display = project.TryResolve<fw::ads::IAdsDisplayService>();
    if (sdk == nullptr || available == nullptr || display == nullptr) {
        return nullptr;
    }
    std::unique_ptr<AdsPanelHost> host(
        new AdsPanelHost(overlay.Backend(), *sdk, *available, *display, debugPanel));
    // A request to start open counts only when the debug panel is enabled.
    host->panel_.SetPanelOpen(debugPanel && openPanel);
    host->registration_ = overlay.Register(host->panel_);
    return host;
}

// The panel keeps a reference to its sibling member controller_, so the two must live and die
// together in one host.
AdsPanelHost::AdsPanelHost(platform::desktop::DesktopBackend& backend, sdk::mediation::MediationSdk& sdk,
                           fw::ads::IAdsAvailableService& available, fw::ads::IAdsDisplayService& display,
                           bool debugPanel)
    : controller_(available, display), panel_(backend, sdk, controller_, debugPanel) {}

}  // namespace drill
