#pragma once
// The update prompt and the "no rewarded ad now" notice. The prompt shows when the remote minimal
// version is above the installed one; its button opens the store page, and unlike a prompt that can
// only be left through the store it also has a close button: a remote typo (or "1.2.0" against a
// build named "1.2") must not lock the player out of the game.
//
// Ownership: views are components owned by their objects; controllers hold them as WeakRefs and drop
// their subscriptions when disposed. Main thread only.

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/signal.h>
#include <engine/ui/pointer_events.h>
#include <engine/ui/selectable.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Transform;
}

namespace fw::screens {

// Two to four dot-separated non-negative integers (major, minor, build, revision).
struct AppVersion {
    std::array<long long, 4> parts{};
    int count = 0;
};
std::optional<AppVersion> ParseAppVersion(std::string_view text);
// Negative, zero or positive as `a` is below, equal to or above `b`; a missing component is below any
// present one, so 1.2.0 is above 1.2.
int CompareAppVersions(const AppVersion& a, const AppVersion& b);

struct AppVersionComparerSettings {
    static constexpr std::string_view kTypeName = "Core.AppVersionComparerSettings";
    std::string IosStoreUrl;
    std::string AndroidStoreUrl;

    template <class V>
    void Fields(V& v) {
        v("IosStoreUrl", IosStoreUrl);
        v("AndroidStoreUrl", AndroidStoreUrl);
    }
    const std::string& GetStoreUrl() const { return AndroidStoreUrl; }
};

class AppVersionComparerService {
  public:
    // `minimalAppVersion` reads the remote value each time it is asked ("minimal_app_version").
    AppVersionComparerService(std::string installedVersion, std::function<std::string()> minimalAppVersion)
        : installedVersion_(std::move(installedVersion)), minimalAppVersion_(std::move(minimalAppVersion)) {}
    // True exactly when the minimal version is valid and above the installed one; an installed version
    // that does not parse asks for no update either (the build's own name is not the player's fault).
    bool IsUpdateApp() const;

  private:
    std::string installedVersion_;
    std::function<std::string()> minimalAppVersion_;
};

class AppUpdateWindowView final : public engine::Component {
  public:
    AppUpdateWindowView() { SetReceivesFrameCalls(false); }
    engine::WeakRef<engine::ui::Button> updateButton;
    engine::WeakRef<engine::ui::Button> closeButton;

    engine::Sink<> UpdateApplication() { return updateApplication_; }
    engine::Sink<> Close() { return close_; }
    void Bind();

  private:
    engine::Signal<> updateApplication_;
    engine::Signal<> close_;
    std::vector<engine::ScopedConnection> buttons_;
};

class AppUpdateWindowController {
  public:
    AppUpdateWindowController(AppUpdateWindowView& view, const AppVersionComparerSettings& settings,
                              std::function<void(std::string_view)> openUrl);
    void ShowWindow();
    void Dispose() { connections_.clear(); }

  private:
    engine::WeakRef<AppUpdateWindowView> view_;
    const AppVersionComparerSettings* settings_;
    std::function<void(std::string_view)> openUrl_;
    std::vector<engine::ScopedConnection> connections_;
};

// A tap anywhere on it closes it, and only it.
class NoAdsWindowView final : public engine::Component, public engine::ui::IPointerClickHandler {
  public:
    NoAdsWindowView() { SetReceivesFrameCalls(false); }
    engine::Sink<> Close() { return close_; }
    void OnPointerClick(engine::ui::PointerEventData& data) override;
    void Hide() { gameObject().SetActive(false); }

  private:
    engine::Signal<> close_;
};

class NoAdsWindowController {
  public:
    explicit NoAdsWindowController(NoAdsWindowView& view);
    void ShowWindow();
    void Dispose() { connection_.Disconnect(); }

  private:
    engine::WeakRef<NoAdsWindowView> view_;
    engine::ScopedConnection connection_;
};

AppUpdateWindowView& BuildAppUpdateWindow(engine::Transform& parent);
NoAdsWindowView& BuildNoAdsWindow(engine::Transform& parent);

}  // namespace fw::screens
