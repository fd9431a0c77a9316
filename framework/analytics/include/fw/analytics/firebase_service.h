#pragma once
// Start-up of the app-platform SDK, which the app-platform network and the remote configuration wait
// for. At initialisation it starts the SDK's dependency check; the check completes on the SDK's worker
// thread, and the result is posted to the main thread, where IsFirebaseInitialized is set and
// OnInitialize raised, so buffers are only ever touched on the main thread.
//
// Crash-report collection follows the player's analytics consent: on only while it is given, switched
// whenever it changes.
//
// Ownership: single, non-lazy, project-wide; owns the SDK stand-in (whose worker it waits for when it
// goes). Borrows the consent service and the settings.

#include <fw/analytics/analytics.h>
#include <fw/analytics/analytics_settings.h>

#include <sdk/app_platform/app_platform.h>

#include <engine/di/container.h>
#include <engine/di/roles.h>
#include <engine/signal.h>
#include <engine/tasks/scheduler.h>

#include <functional>
#include <memory>
#include <span>

namespace fw::analytics {

class FirebaseService final : public engine::di::IInitializable {
  public:
    using Inject = engine::di::Ctor<const AnalyticsSettings&, IAnalyticsConsent&>;
    FirebaseService(const AnalyticsSettings& settings, IAnalyticsConsent& consent);
    ~FirebaseService() override;

    void Initialize() override;

    bool IsFirebaseInitialized() const { return isFirebaseInitialized_; }
    // Setting false -> true raises OnInitialize; the same value again does nothing.
    void SetFirebaseInitialized(bool value);

    // Adds a readiness handler; once ready it runs at once instead (and is not kept).
    engine::ScopedConnection OnInitialize(std::function<void()> handler);

    void LogEvent(std::string_view eventName, std::span<const sdk::app_platform::Parameter> parameters);

    sdk::app_platform::AppPlatformSdk& Sdk() { return *sdk_; }

  private:
    IAnalyticsConsent* consent_;
    std::unique_ptr<sdk::app_platform::AppPlatformSdk> sdk_;
    engine::Signal<> onInitialize_;
    bool isFirebaseInitialized_ = false;
    engine::ScopedConnection consentConnection_;
    // Cleared at destruction; a result posted after that finds it gone.
    std::shared_ptr<FirebaseService*> self_;
};

}  // namespace fw::analytics
