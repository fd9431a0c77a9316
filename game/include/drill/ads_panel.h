#pragma once
// The ads layer of the window: the ad-mediation stand-in's full-screen ad (marked as a test ad, with its
// countdown and a close button that takes the input while it shows) and its banner strip at the bottom,
// and the debug panel (Dear ImGui) that drives the ads library through AdsDebugController, toggled by F4
// when enabled. Desktop only; headless runs script the stand-in instead.
//
// Ownership: borrows the backend, the SDK and the controller, which must outlive it; it owns the ImGui
// context. Main thread only.

#include <drill/ads_debug.h>

#include <engine/di/container.h>
#include <platform/desktop/desktop_backend.h>
#include <sdk/mediation/mediation_sdk.h>

#include <memory>
#include <optional>

namespace drill {

class AdsPanel final : public platform::desktop::Overlay {
  public:
    // `debugPanel`: F4 may open the debug panel (never in a release build's default input).
    AdsPanel(platform::desktop::DesktopBackend& backend, sdk::mediation::MediationSdk& sdk,
             AdsDebugController& controller, bool debugPanel);
    ~AdsPanel() override;
    AdsPanel(const AdsPanel&) = delete;
    AdsPanel& operator=(const AdsPanel&) = delete;

    bool HandleEvent(const SDL_Event& event) override;
    void Draw(int width, int height) override;

    void SetPanelOpen(bool open) { open_ = open; }

  private:
    platform::desktop::DesktopBackend& backend_;
    sdk::mediation::MediationSdk& sdk_;
    AdsDebugController& controller_;
    bool debugPanel_;
    bool open_ = false;
    bool offline_ = false;
    bool ready_ = false;
};

// The panel over a program's ads library: null when the project has none (the default composition).
// Installs itself as the backend's overlay and removes itself when destroyed; destroy it before the
// project container.
class AdsPanelHost {
  public:
    static std::unique_ptr<AdsPanelHost> Create(platform::desktop::DesktopBackend& backend,
                                                engine::di::Container& project, bool debugPanel,
                                                bool openPanel);
    ~AdsPanelHost();

  private:
    AdsPanelHost(platform::desktop::DesktopBackend& backend, sdk::mediation::MediationSdk& sdk,
                 fw::ads::IAdsAvailableService& available, fw::ads::IAdsDisplayService& display,
                 bool debugPanel);
    platform::desktop::DesktopBackend& backend_;
    AdsDebugController controller_;
    AdsPanel panel_;
};

}  // namespace drill
