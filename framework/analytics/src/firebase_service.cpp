/*
 * Owns the Firebase SDK object and tells the rest of analytics when it is ready. Initialize starts
 * the dependency check, whose result arrives on the SDK's worker and is posted to the main thread,
 * where SetFirebaseInitialized records it and wakes those waiting through OnInitialize. The shared
 * self_ cell lets a posted result find out whether the service still exists. Crash collection
 * follows the analytics consent independently of that check.
 */
#include <fw/analytics/firebase_service.h>

#include <engine/log.h>

#include <stdexcept>

namespace fw::analytics {

namespace {

// Matches by the SDK's own names; an unknown name becomes UnavailableOther, so a misspelling never
// counts as available.
sdk::app_platform::DependencyStatus ParseStatus(const std::string& name) {
    using sdk::app_platform::DependencyStatus;
    for (DependencyStatus s : {DependencyStatus::Available, DependencyStatus::UnavailableDisabled,
                               DependencyStatus::UnavailableMissing, DependencyStatus::UnavailableOther}) {
        if (sdk::app_platform::ToString(s) == name) {
            return s;
        }
    }
    return DependencyStatus::UnavailableOther;
}

}  // namespace

FirebaseService::FirebaseService(const AnalyticsSettings& settings, IAnalyticsConsent& consent)
    : consent_(&consent), self_(std::make_shared<FirebaseService*>(this)) {
    sdk::app_platform::PlatformOptions options;
    options.dependencyStatus = ParseStatus(settings.platform.dependencyStatus);
    options.neverCompletes = settings.platform.neverCompletes;
    options.completeAfterMs = settings.platform.completeAfterMs;
    sdk_ = std::make_unique<sdk::app_platform::AppPlatformSdk>(options);
}

FirebaseService::~FirebaseService() {
    *self_ = nullptr;
    // The SDK's destructor waits for its worker, so no completion can still be on its way.
    sdk_.reset();
}

void FirebaseService::Initialize() {
    // Fetched here, on the calling thread, because the callback below runs on the worker.
    engine::MainThreadScheduler* scheduler = engine::MainThreadScheduler::Current();
    if (scheduler == nullptr) {
        throw std::logic_error(
            "FirebaseService: no main-thread scheduler to deliver the dependency check to");
    }
    std::weak_ptr<FirebaseService*> self = self_;
    sdk_->CheckAndFixDependenciesAsync([scheduler, self](sdk::app_platform::DependencyStatus status) {
        // On the SDK's worker: hand the result to the main thread.
        scheduler->Post([self, status] {
            // The posted task may run after the service is destroyed: then either the cell is gone
            // or it holds null, and the result is dropped.
            const auto owner = self.lock();
            if (!owner || *owner == nullptr) {
                return;
            }
            const bool available = status == sdk::app_platform::DependencyStatus::Available;
            if (!available) {
                engine::log::Error("Could not resolve all Firebase dependencies: " +
                                   std::string(sdk::app_platform::ToString(status)));
            }
            (*owner)->SetFirebaseInitialized(available);
        });
    });
    // Crash reports are personal data: collected only with the player's analytics consent.
    sdk_->SetCrashCollectionEnabled(consent_->AnalyticsAllowed());
    consentConnection_ = consent_->AnalyticsAllowedChanged().Connect(
        [this](bool allowed) { sdk_->SetCrashCollectionEnabled(allowed); });
}

// Only a change to true wakes the waiters; after a failed check the flag stays false and they keep
// waiting.
void FirebaseService::SetFirebaseInitialized(bool value) {
    if (value == isFirebaseInitialized_) {
        return;
    }
    isFirebaseInitialized_ = value;
    if (value) {
        onInitialize_.Raise();
    }
}

// Late callers are served too: once ready, the handler runs inside this call and the returned
// connection is empty. Otherwise the caller must keep the connection for as long as it wants the
// signal.
engine::ScopedConnection FirebaseService::OnInitialize(std::function<void()> handler) {
    if (isFirebaseInitialized_) {
        handler();
        return {};
    }
    return onInitialize_.GetSink().Connect(std::move(handler));
}

// Does not check for readiness; holding events back until then is the caller's part.
void FirebaseService::LogEvent(std::string_view eventName,
                               std::span<const sdk::app_platform::Parameter> parameters) {
    sdk_->LogEvent(eventName, parameters);
}

}  // namespace fw::analytics
