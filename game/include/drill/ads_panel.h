#pragma once
// The ads layer of the window: the ad-mediation stand-in's full-screen ad (marked as a test ad, with its
// countdown and a close button that takes the input while it shows) and its banner strip at the bottom,
// and the debug panel (Dear ImGui) that drives the ads library through AdsDebugController, toggled by F4
// when enabled. A panel of the window's DebugOverlayHost. Desktop only; headless runs script the stand-in
// instead.
//
// Ownership: borrows the backend, the SDK and the controller, which must outlive it. Main thread only.

#include <drill/ads_debug.h>
#include <drill/debug_overlay.h>

#include <engine/di/container.h>
#include <platform/desktop/desktop_backend.h>
#include <sdk/mediation/mediation_sdk.h>

#include <memory>
#include <optional>

namespace drill {

class AdsPanel final : public IDebugPanel {
  public:
    // `debugPanel`: F4 may open the debug panel (never in a release build's default input).
    AdsPanel(platform::desktop::DesktopBackend& backend, sdk::mediation::MediationSdk& sdk,
             AdsDebugController& controller, bool debugPanel);
    AdsPanel(const AdsPanel&) = delete;
    AdsPanel& operator=(const AdsPanel&) = delete;

    bool TakeEvent(const SDL_Event& event) override;
    // A full-screen ad takes every pointer event.
    bool CapturesPointer() const override;
    void Draw(const DebugFrame& frame) override;

    void SetPanelOpen(bool open) { open_ = open; }

  private:
    platform::desktop::DesktopBackend& backend_;
    sdk::mediation::MediationSdk& sdk_;
    AdsDebugController& controller_;
    bool debugPanel_;
    bool open_ = false;
    bool offline_ = false;
};

// The panel over a program's ads library: null when the project has none (the default composition).
// Registered with the overlay host while it lives; destroy it before the project container.
class AdsPanelHost {
  public:
    static std::unique_ptr<AdsPanelHost> Create(DebugOverlayHost& overlay, engine::di::Container& project,
                                                bool debugPanel, bool openPanel);

  private:
    AdsPanelHost(platform::desktop::DesktopBackend& backend, sdk::mediation::MediationSdk& sdk,
                 fw::ads::IAdsAvailableService& available, fw::ads::IAdsDisplayService& display,
                 bool debugPanel);
    AdsDebugController controller_;
    AdsPanel panel_;
    DebugOverlayHost::Registration registration_;
};

}  // namespace drill
