#pragma once
// The five analytics networks, each a thin adapter over one SDK stand-in (sdk/), set up from the
// analytics settings.
//
//   AmplitudeAnalyticsNetwork  collector client: every event becomes a record in the durable queue
//                              ("<data folder>/Analytics"), uploaded in batches to the collector; a
//                              session ends ("session_end", on disk at once) when the application loses
//                              focus and when the project container is disposed at exit, and the next
//                              starts when focus comes back
//   AppMetricaAnalyticsNetwork event reporter: reports each event with its table
//   AppsFlyerAnalyticsNetwork  attribution: started at Init, receives no events; its device id goes
//                              with the install events
//   FacebookAnalyticsNetwork   social SDK: buffers until its asynchronous init completes; activated
//                              again on every resume
//   FirebaseAnalyticsNetwork   app platform: typed parameters (booleans left out), buffers until the
//                              FirebaseService is ready
//
// Networks that wait keep a bounded EventBuffer of copies. On consent withdrawal each deletes what it
// holds unsent (the buffer, the collector queue). Main thread only; each owns its SDK.

#include <fw/analytics/analytics.h>
#include <fw/analytics/analytics_settings.h>
#include <fw/analytics/event_buffer.h>
#include <fw/analytics/firebase_service.h>
#include <fw/app/broadcasters.h>
#include <fw/data/data_container.h>

#include <sdk/attribution/attribution.h>
#include <sdk/collector_client/collector_client.h>
#include <sdk/collector_client/uploader.h>
#include <sdk/event_reporter/event_reporter.h>
#include <sdk/social/social.h>

#include <engine/core/application.h>
#include <engine/di/container.h>
#include <engine/di/roles.h>
#include <engine/net/web_client.h>
#include <engine/signal.h>
#include <engine/tasks/cancellation.h>

#include <memory>
#include <string>
#include <vector>

namespace fw::analytics {

// The collector upload over the engine's HTTP client: one POST of the batch to the collector's endpoint.
// Delivered only on a 2xx answer whose body says {"code":200...}; a 400 or 413 (the collector cannot
// take that batch) is Refused; anything else (down, timed out, offline, a malformed answer) Failed, so
// the batch is sent again and the collector drops what it already has by id.
class WebCollectorTransport final : public sdk::collector::ITransport {
  public:
    WebCollectorTransport(engine::net::WebClient& client, const CollectorSettings& settings)
        : client_(&client), settings_(&settings) {}
    void Send(std::string_view body, std::function<void(sdk::collector::SendResult)> done) override;

  private:
    engine::net::WebClient* client_;
    const CollectorSettings* settings_;
};

class AmplitudeAnalyticsNetwork final : public IAnalyticsNetwork,
                                        public engine::di::ITickable,
                                        public engine::di::IDisposable {
  public:
    using Inject =
        engine::di::Ctor<const AnalyticsSettings&, IUtcClock&, data::DataContainer&, engine::Application*,
                         engine::net::WebClient*, app::MonoEventsBroadcaster*>;
    // The queue lives in "Analytics" beside the registry's "Saves". Without a web client nothing is
    // uploaded (the queue still keeps every event); without an application the device counts as online;
    // without a broadcaster a session ends only at Dispose.
    AmplitudeAnalyticsNetwork(const AnalyticsSettings& settings, IUtcClock& clock,
                              data::DataContainer& dataContainer, engine::Application* application,
                              engine::net::WebClient* webClient,
                              app::MonoEventsBroadcaster* broadcaster = nullptr);
    ~AmplitudeAnalyticsNetwork() override;

    void Init() override;
    void Track(std::string_view eventName, const EventParameters& parameters) override;
    std::string_view Name() const override { return "AmplitudeAnalyticsNetwork"; }
    void OnConsentChanged(bool allowed) override;
    void Tick() override;
    // The program ends: the open session ends and everything queued is on disk.
    void Dispose() override;
    // What the focus event does (also reachable without a broadcaster).
    void OnApplicationFocus(bool hasFocus);

    // The upload goes through `transport` from now on (null: not uploading). Borrowed.
    void SetTransport(sdk::collector::ITransport* transport);
    sdk::collector::Client& Client() { return *client_; }
    sdk::collector::DurableQueue& Queue() { return *queue_; }

  private:
    const AnalyticsSettings* settings_;
    IUtcClock* clock_;
    engine::Application* application_;
    std::unique_ptr<sdk::collector::DurableQueue> queue_;
    std::unique_ptr<sdk::collector::Client> client_;
    std::unique_ptr<WebCollectorTransport> webTransport_;
    std::unique_ptr<sdk::collector::Uploader> uploader_;
    std::vector<sdk::collector::Property> scratch_;
    engine::ScopedConnection focusConnection_;
    double clockSeconds_ = 0.0;
};

class AppMetricaAnalyticsNetwork final : public IAnalyticsNetwork {
  public:
    using Inject = engine::di::Ctor<const AnalyticsSettings&>;
    explicit AppMetricaAnalyticsNetwork(const AnalyticsSettings& settings);

    // Does nothing: the reporter is activated on the first event.
    void Init() override {}
    void Track(std::string_view eventName, const EventParameters& parameters) override;
    std::string_view Name() const override { return "AppMetricaAnalyticsNetwork"; }

    sdk::event_reporter::Reporter& Sdk() { return reporter_; }

  private:
    const AnalyticsSettings* settings_;
    sdk::event_reporter::Reporter reporter_;
    bool activationTried_ = false;
    std::vector<sdk::event_reporter::Param> scratch_;
};

class AppsFlyerAnalyticsNetwork final : public IAnalyticsNetwork,
                                        private sdk::attribution::IConversionListener {
  public:
    using Inject = engine::di::Ctor<const AnalyticsSettings&, IUtcClock&>;
    AppsFlyerAnalyticsNetwork(const AnalyticsSettings& settings, IUtcClock& clock);

    void Init() override;
    // No game event goes to the attribution SDK.
    void Track(std::string_view /*eventName*/, const EventParameters& /*parameters*/) override {}
    std::string_view Name() const override { return "AppsFlyerAnalyticsNetwork"; }

    // The SDK's device id; empty until it started.
    const std::string& DeviceId() const { return sdk_.GetDeviceId(); }
    sdk::attribution::AttributionSdk& Sdk() { return sdk_; }

  private:
    void OnConversionDataSuccess(std::string_view /*conversionJson*/) override {}

    const AnalyticsSettings* settings_;
    IUtcClock* clock_;
    sdk::attribution::AttributionSdk sdk_;
};

class FacebookAnalyticsNetwork final : public IAnalyticsNetwork {
  public:
    using Inject = engine::di::Ctor<const AnalyticsSettings&, app::MonoEventsBroadcaster*>;
    FacebookAnalyticsNetwork(const AnalyticsSettings& settings, app::MonoEventsBroadcaster* broadcaster);
    ~FacebookAnalyticsNetwork() override;

    void Init() override;
    void Track(std::string_view eventName, const EventParameters& parameters) override;
    std::string_view Name() const override { return "FacebookAnalyticsNetwork"; }
    void OnConsentChanged(bool allowed) override;

    // Activation (also run on every resume): tells the SDK the app was activated, initialising it first
    // when needed.
    void Activate();
    const EventBuffer& Buffer() const { return buffer_; }
    sdk::social::SocialSdk& Sdk() { return *sdk_; }

  private:
    void Flush();

    app::MonoEventsBroadcaster* broadcaster_;
    engine::CancellationSource lifetime_;
    std::unique_ptr<sdk::social::SocialSdk> sdk_;
    EventBuffer buffer_;
    EventFlusher flusher_;
    engine::ScopedConnection pauseConnection_;
    std::vector<sdk::social::Param> scratch_;
};

class FirebaseAnalyticsNetwork final : public IAnalyticsNetwork {
  public:
    using Inject = engine::di::Ctor<FirebaseService&, const AnalyticsSettings&>;
    FirebaseAnalyticsNetwork(FirebaseService& firebaseService, const AnalyticsSettings& settings);

    void Init() override;
    void Track(std::string_view eventName, const EventParameters& parameters) override;
    std::string_view Name() const override { return "FirebaseAnalyticsNetwork"; }
    void OnConsentChanged(bool allowed) override;

    const EventBuffer& Buffer() const { return buffer_; }

  private:
    void Flush();

    FirebaseService* firebaseService_;
    EventBuffer buffer_;
    EventFlusher flusher_;
    engine::ScopedConnection readyConnection_;
    std::vector<sdk::app_platform::Parameter> scratch_;
};

}  // namespace fw::analytics
