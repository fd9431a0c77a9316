#pragma once
// GdprRoot: the scene component that shows the consent dialog when the start-up check says it is needed,
// and opens the privacy-settings window on request. It makes its own canvas (drawn above the game's UI);
// the Player's one EventSystem serves it, so it never makes a second one.
//
// Add it to a scene that is loaded at start (AddGdprRoot) in a composition that installs the privacy
// module; the scene container injects it.

#include <fw/privacy/consent_views.h>
#include <fw/privacy/gdpr_controller.h>
#include <fw/privacy/gdpr_settings.h>

#include <engine/core/component.h>
#include <engine/di/scene_context.h>

#include <memory>

namespace engine {
class Scene;
}

namespace fw::privacy {

class GdprRoot final : public engine::Component, public engine::di::Injectable<GdprRoot> {
  public:
    static constexpr int kCanvasSortingOrder = 1000;

    void Construct(GdprController& controller, GdprLinksSettings& links,
                   OfflineCountryLimitations& limitations);
    using InjectMethods = engine::di::Methods<&GdprRoot::Construct>;

    // The process-wide controller (set once a root was injected).
    static GdprController* GdprInstance() { return instance_; }
    // Whether a settings button for privacy should be offered.
    bool GdprSettingButtonAvailable() const;
    void ShowPrivacySettings();

    // What is on screen (for tests and scripted players).
    GdprInterfaceView* Dialog() const { return dialog_.Get(); }
    PrivacySettingsWindowView* SettingsWindow() const { return window_.Get(); }
    // The small "Privacy" button in the top-right corner that opens the settings window; shown while
    // GdprSettingButtonAvailable() and no window or dialog covers the screen.
    engine::ui::Button* SettingsButton() const { return settingsButton_.Get(); }
    // False: no button (a game whose own settings window opens the privacy settings).
    void SetShowSettingsButton(bool show) { showSettingsButton_ = show; }

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void ShowDialog();
    void UpdateSettingsButton();

    GdprController* controller_ = nullptr;
    const GdprLinksSettings* links_ = nullptr;
    const OfflineCountryLimitations* limitations_ = nullptr;
    engine::WeakRef<engine::Transform> canvas_;
    engine::WeakRef<GdprInterfaceView> dialog_;
    engine::WeakRef<PrivacySettingsWindowView> window_;
    std::unique_ptr<GdprInterfaceController> dialogController_;
    std::unique_ptr<PrivacySettingsWindowController> windowController_;
    engine::WeakRef<engine::ui::Button> settingsButton_;
    engine::Connection settingsClick_;
    bool showSettingsButton_ = true;
    bool checked_ = false;
    static inline GdprController* instance_ = nullptr;
};

// Creates the "GdprRoot" object in `scene`.
GdprRoot& AddGdprRoot(engine::Scene& scene);

}  // namespace fw::privacy
