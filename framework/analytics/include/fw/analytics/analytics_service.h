#pragma once
// The one sink every analytics event goes through: adds the common parameters and hands the event to
// each network, in the container's order.
//
// Failure policy: analytics never breaks the game. A network whose Init or Track throws is logged with
// its name and the error, and the remaining networks still get the event; nothing reaches the caller.
//
// Consent: while the player's analytics consent is not given, Track drops the event before any network
// sees it, and Init leaves the networks (their SDKs) untouched; they are initialised the moment consent
// is given. Withdrawing consent tells every network, which deletes what it holds unsent.
//
// Ownership: borrows the networks, the provider and the consent service (all bound single in the same
// container, so they outlive it). Main thread only.

#include <fw/analytics/analytics.h>
#include <fw/analytics/common_parameters.h>

#include <engine/di/container.h>
#include <engine/signal.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fw::analytics {

class AnalyticsService final : public IAnalyticsService {
  public:
    using Inject =
        engine::di::Ctor<std::vector<IAnalyticsNetwork*>, CommonParametersProvider&, IAnalyticsConsent&>;
    AnalyticsService(std::vector<IAnalyticsNetwork*> networks,
                     CommonParametersProvider& commonParametersProvider, IAnalyticsConsent& consent);

    void Init() override;
    void Track(std::string_view eventName, const EventParameters& parameters) override;
    using IAnalyticsService::Track;
    std::string_view Name() const override { return "AnalyticsService"; }

    // Writes the event as one information line (a debugging aid).
    void DebugLogEvent(std::string_view eventName, const EventParameters& parameters) const;

    bool NetworksInitialized() const { return networksInitialized_; }
    std::uint64_t DroppedWithoutConsent() const { return droppedWithoutConsent_; }

  private:
    void InitNetworks();
    void OnConsentChanged(bool allowed);

    std::vector<IAnalyticsNetwork*> networks_;
    CommonParametersProvider* commonParametersProvider_;
    IAnalyticsConsent* consent_;
    engine::ScopedConnection consentConnection_;
    bool initRequested_ = false;
    bool networksInitialized_ = false;
    std::uint64_t droppedWithoutConsent_ = 0;
    // The event's table, reused so a steady Track does not allocate; a Track from inside a network (a
    // nested call) uses a table of its own.
    EventParameters table_;
    int depth_ = 0;
};

// What runs once the sink exists: a module that hands the sink on (the ads library's integration gives
// it to the ads model) adds a hook while it installs, and never has to create the sink itself or know
// when it is made. The analytics installer binds it single and calls Created when the container creates
// the sink. A hook added after that runs at once. A hook that throws is logged and the others still run.
class AnalyticsSinkHooks {
  public:
    void Add(std::string name, std::function<void(IAnalyticsService&)> hook);
    void Created(IAnalyticsService& sink);
    IAnalyticsService* Sink() const { return sink_; }

  private:
    void Run(const std::string& name, const std::function<void(IAnalyticsService&)>& hook);

    std::vector<std::pair<std::string, std::function<void(IAnalyticsService&)>>> hooks_;
    IAnalyticsService* sink_ = nullptr;
};

}  // namespace fw::analytics
