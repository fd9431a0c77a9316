/*
 * Forwards game analytics events to several SDKs, each behind its own network class. Track turns
 * the event's parameter table into the SDK's value type in a reused scratch vector and hands it on
 * at once. One network puts events in a queue on disk that an uploader, driven by Tick, sends over
 * HTTP. One activates its reporter on the first event, and two hold events in memory until their
 * SDK is ready and then replay them. Withdrawn consent opts the queueing client out and empties
 * the memory buffers.
 */
#include <fw/analytics/networks.h>

#include <engine/log.h>
#include <engine/tasks/scheduler.h>
#include <engine/tasks/task.h>

#include <type_traits>

namespace fw::analytics {

namespace {

// Fills `out` with views of the table's values as the SDK's value type, keeping `out`'s storage.
// Absent values are left out; booleans only when the SDK takes them.
template <class Param>
void Convert(const EventParameters& table, std::vector<Param>& out) {
    using Value = decltype(Param{}.value);
    // Constructibility alone proves too little: a variant of string_view, int64 and double also
    // accepts a bool, by turning it into an int64. The size check tells the two kinds of SDK
    // apart.
    constexpr bool kTakesBool = std::is_constructible_v<Value, bool> &&
                                std::variant_size_v<Value> == 4;  // string_view, int64, double, bool
    out.clear();
    for (const EventParameter& p : table) {
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>) {
                    // The view points into the string held by the table, so `out` may be read only
                    // while the table is alive and unchanged.
                    out.push_back({p.name, Value(std::string_view(v))});
                } else if constexpr (std::is_same_v<V, std::int32_t> || std::is_same_v<V, std::int64_t>) {
                    // Both integer widths arrive as int64: an int32 of 7 is sent as the int64 7.
                    out.push_back({p.name, Value(std::int64_t{v})});
                } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
                    out.push_back({p.name, Value(double{v})});
                } else if constexpr (std::is_same_v<V, bool>) {
                    // For an SDK without booleans the whole parameter is left out, rather than
                    // sent as 0 or 1.
                    if constexpr (kTakesBool) {
                        out.push_back({p.name, Value(v)});
                    }
                }
            },
            p.value);
    }
}

// The parameters are taken by value because the coroutine outlives the call that starts it;
// references would dangle after the first suspension.
engine::Task<void> RunLater(double seconds, engine::CancellationToken token, std::function<void()> work) {
    co_await engine::Delay(seconds, token);
    work();
}

}  // namespace

// ---- AmplitudeAnalyticsNetwork --------------------------------------------------------------------------

void WebCollectorTransport::Send(std::string_view body,
                                 std::function<void(sdk::collector::SendResult)> done) {
    engine::net::WebRequestDef request;
    request.method = engine::net::HttpMethod::Post;
    request.url = settings_->endpoint;
    request.headers = {{"Content-Type", "application/json"}};
    // Copies the body, so the caller's view need not last until the answer arrives.
    request.body.assign(body);
    request.timeoutSeconds = settings_->requestTimeoutSeconds;
    request.maxResponseBytes = 64 * 1024;
    request.caFile = settings_->caFile;
    // The lambda captures nothing on purpose. It is a temporary destroyed at the end of this
    // statement, while the coroutine is still waiting, so captures would dangle; parameters live
    // in the coroutine's own frame. It also does not touch the transport after the wait.
    engine::Forget([](engine::Task<engine::net::WebResponse> answer,
                      std::function<void(sdk::collector::SendResult)> finish) -> engine::Task<void> {
        const engine::net::WebResponse response = co_await std::move(answer);
        using sdk::collector::SendResult;
        // A successful HTTP status is not enough: the body must contain exactly "code":200. A 200
        // answer with some other page, as a login portal might give, ends as Failed.
        if (response.Succeeded() && response.body.find("\"code\":200") != std::string::npos) {
            // The server was reached and rejected the request itself (400 malformed, 413 too
            // large), so the same batch would be rejected again. Timeouts, connection errors and
            // other statuses such as 503 are reported as Failed instead.
            finish(SendResult::Delivered);
        } else if (response.error == engine::net::WebError::None &&
                   (response.status == 400 || response.status == 413)) {
            engine::log::Error("Collector refused a batch: HTTP " + std::to_string(response.status));
            finish(SendResult::Refused);
        } else {
            finish(SendResult::Failed);
        }
    }(client_->Fetch(std::move(request)), std::move(done)));
}

AmplitudeAnalyticsNetwork::AmplitudeAnalyticsNetwork(const AnalyticsSettings& settings, IUtcClock& clock,
                                                     data::DataContainer& dataContainer,
                                                     engine::Application* application,
                                                     engine::net::WebClient* webClient,
                                                     app::MonoEventsBroadcaster* broadcaster)
    : settings_(&settings), clock_(&clock), application_(application) {
    sdk::collector::QueueOptions queueOptions;
    queueOptions.maxEvents = static_cast<std::size_t>(settings.collector.maxQueuedEvents);
    // A sibling of the save folder: saves in "data/Saves" put the queue in "data/Analytics".
    const std::filesystem::path folder = dataContainer.SaveLocation().parent_path() / "Analytics";
    queue_ = std::make_unique<sdk::collector::DurableQueue>(folder, queueOptions);
    sdk::collector::ClientOptions options;
    options.initThrows = settings.collector.initThrows;
    client_ = std::make_unique<sdk::collector::Client>(*queue_, options);
    // Without a web client or an endpoint there is no uploader; events are still logged to the
    // client, and Tick does nothing until SetTransport supplies a transport.
    if (webClient != nullptr && !settings.collector.endpoint.empty()) {
        webTransport_ = std::make_unique<WebCollectorTransport>(*webClient, settings.collector);
        SetTransport(webTransport_.get());
    }
    if (broadcaster != nullptr) {
        focusConnection_ =
            broadcaster->ApplicationFocus().Connect([this](bool hasFocus) { OnApplicationFocus(hasFocus); });
    }
}

AmplitudeAnalyticsNetwork::~AmplitudeAnalyticsNetwork() = default;

void AmplitudeAnalyticsNetwork::OnApplicationFocus(bool hasFocus) {
    if (hasFocus) {
        client_->StartSession(clock_->NowUnixMillis());
    } else {
        client_->EndSession(clock_->NowUnixMillis());
    }
}

void AmplitudeAnalyticsNetwork::Dispose() {
    // Disconnecting first keeps a late focus event from opening a new session after the final one
    // has ended. The flush comes last so that it covers whatever ending the session adds to the
    // queue.
    focusConnection_.Disconnect();
    client_->EndSession(clock_->NowUnixMillis());
    queue_->Flush();
}

void AmplitudeAnalyticsNetwork::Init() {
    // Both switches are set before Init so that they already apply when it runs.
    client_->SetLogging(true);
    client_->SetTrackSessionEvents(true);
    client_->Init(settings_->collector.endpoint, settings_->collector.apiKey, clock_->NowUnixMillis());
}

void AmplitudeAnalyticsNetwork::Track(std::string_view eventName, const EventParameters& parameters) {
    // The scratch vector keeps its capacity between events, but its contents are views into
    // `parameters` and count only for this call.
    Convert(parameters, scratch_);
    client_->LogEvent(eventName, scratch_, clock_->NowUnixMillis());
}

void AmplitudeAnalyticsNetwork::OnConsentChanged(bool allowed) {
    client_->SetOptOut(!allowed);
}

void AmplitudeAnalyticsNetwork::SetTransport(sdk::collector::ITransport* transport) {
    // The old uploader goes first, since it was built on the previous transport. The transport is
    // not owned here, so whoever passes one in must keep it alive until it is replaced or this
    // network is gone.
    uploader_.reset();
    if (transport == nullptr) {
        return;
    }
    const CollectorSettings& c = settings_->collector;
    sdk::collector::UploadOptions options;
    options.batchSize = static_cast<std::size_t>(c.batchSize);
    options.intervalSeconds = c.uploadIntervalSeconds;
    options.backoffBaseSeconds = c.backoffBaseSeconds;
    options.backoffMaxSeconds = c.backoffMaxSeconds;
    uploader_ = std::make_unique<sdk::collector::Uploader>(*queue_, *transport, c.apiKey, options);
}

void AmplitudeAnalyticsNetwork::Tick() {
    if (uploader_ == nullptr || !client_->IsInitialized() || client_->OptedOut()) {
        return;
    }
    const engine::MainThreadScheduler* scheduler = engine::MainThreadScheduler::Current();
    // Offline the queue only grows; nothing is tried until the network is back.
    const bool online = application_ == nullptr ||
                        application_->InternetReachability() != engine::NetworkReachability::NotReachable;
    // The uploader is ticked offline too and told so by the flag. Without an application object
    // the network counts as online; without a scheduler the time stays at 0.
    uploader_->Tick(scheduler != nullptr ? scheduler->Now() : 0.0, online);
}

// ---- AppMetricaAnalyticsNetwork -------------------------------------------------------------------------

AppMetricaAnalyticsNetwork::AppMetricaAnalyticsNetwork(const AnalyticsSettings& settings)
    : settings_(&settings),
      reporter_(sdk::event_reporter::ReporterOptions{settings.reporter.activationThrows,
                                                     settings.reporter.failReports}) {}

void AppMetricaAnalyticsNetwork::Track(std::string_view eventName, const EventParameters& parameters) {
    // Activated with the first event; a rejected activation is reported once (through the sink's log)
    // and the reporter then drops events, as an SDK that did not start does.
    if (!activationTried_) {
        // Set before the call, so an activation that throws is not tried again by the next event.
        activationTried_ = true;
        reporter_.Activate(settings_->reporter.apiKey);
    }
    if (!reporter_.IsActivated()) {
        return;
    }
    Convert(parameters, scratch_);
    reporter_.ReportEvent(eventName, scratch_);
}

// ---- AppsFlyerAnalyticsNetwork --------------------------------------------------------------------------

AppsFlyerAnalyticsNetwork::AppsFlyerAnalyticsNetwork(const AnalyticsSettings& settings, IUtcClock& clock)
    : settings_(&settings),
      clock_(&clock),
      sdk_(sdk::attribution::AttributionOptions{settings.attribution.initThrows}) {}

// The order matters: the debug flag precedes initialization, and if InitSdk throws, StartSdk is
// not reached.
void AppsFlyerAnalyticsNetwork::Init() {
    sdk_.SetIsDebug(settings_->attribution.debug);
    // The app id stays empty, as the store ids are not passed.
    sdk_.InitSdk(settings_->attribution.devKey, "", this);
    sdk_.StartSdk(clock_->NowUnixMillis());
}

// ---- FacebookAnalyticsNetwork ---------------------------------------------------------------------------

FacebookAnalyticsNetwork::FacebookAnalyticsNetwork(const AnalyticsSettings& settings,
                                                   app::MonoEventsBroadcaster* broadcaster)
    : broadcaster_(broadcaster), buffer_(static_cast<std::size_t>(settings.bufferLimit)) {
    sdk::social::SocialOptions options;
    options.initThrows = settings.social.initThrows;
    options.initFails = settings.social.initFails;
    options.neverReady = settings.social.neverReady;
    options.readyAfterSeconds = settings.social.readyAfterSeconds;
    // The SDK's timer runs on the main-thread scheduler and ends with this network.
    sdk_ =
        std::make_unique<sdk::social::SocialSdk>(options, [this](double seconds, std::function<void()> work) {
            engine::Forget(RunLater(seconds, lifetime_.Token(), std::move(work)));
        });
}

FacebookAnalyticsNetwork::~FacebookAnalyticsNetwork() {
    // Pending timers and the pause handler both lead back to this object, so both are cut before
    // its members are destroyed.
    lifetime_.Cancel();
    pauseConnection_.Disconnect();
}

void FacebookAnalyticsNetwork::Init() {
    Activate();
    // The check keeps a repeated Init from subscribing twice. Each resume calls Activate again,
    // which also gives a failed initialization another try.
    if (broadcaster_ != nullptr && !pauseConnection_.Connected()) {
        pauseConnection_ = broadcaster_->ApplicationPause().Connect([this](bool paused) {
            if (!paused) {
                Activate();
            }
        });
    }
}

void FacebookAnalyticsNetwork::Activate() {
    try {
        if (sdk_->IsInitialized()) {
            sdk_->ActivateApp();
            return;
        }
        sdk_->Init([this] {
            // The callback also arrives after a failed start, so the state is checked again. On
            // success the app activation is reported before the buffered events.
            if (sdk_->IsInitialized()) {
                sdk_->ActivateApp();
                Flush();
            } else {
                engine::log::Error("Failed initialize fb sdk");
            }
        });
    } catch (const std::exception& e) {
        engine::log::Info(e.what());
    }
}

void FacebookAnalyticsNetwork::Track(std::string_view eventName, const EventParameters& parameters) {
    if (!sdk_->IsInitialized()) {
        // The buffer gets the original table, not the scratch vector, whose views would not
        // survive the wait.
        buffer_.Add(eventName, parameters);
        return;
    }
    Convert(parameters, scratch_);
    sdk_->LogAppEvent(eventName, std::nullopt, scratch_);
}

void FacebookAnalyticsNetwork::Flush() {
    // Without this check, events replayed through Track would land in the buffer again.
    if (sdk_->IsInitialized()) {
        flusher_.FlushEvents(buffer_, *this);
    }
}

void FacebookAnalyticsNetwork::OnConsentChanged(bool allowed) {
    if (!allowed) {
        // Events still waiting when consent is withdrawn are dropped, so a later flush cannot send
        // them. Granting consent needs no action here.
        buffer_.ClearBuffer();
    }
}

// ---- FirebaseAnalyticsNetwork ---------------------------------------------------------------------------

FirebaseAnalyticsNetwork::FirebaseAnalyticsNetwork(FirebaseService& firebaseService,
                                                   const AnalyticsSettings& settings)
    : firebaseService_(&firebaseService), buffer_(static_cast<std::size_t>(settings.bufferLimit)) {}

void FirebaseAnalyticsNetwork::Init() {
    // Events tracked before Firebase is ready wait in the buffer, and this callback sends them.
    readyConnection_ = firebaseService_->OnInitialize([this] { Flush(); });
}

void FirebaseAnalyticsNetwork::Track(std::string_view eventName, const EventParameters& parameters) {
    try {
        Convert(parameters, scratch_);
        if (firebaseService_->IsFirebaseInitialized()) {
            firebaseService_->LogEvent(eventName, scratch_);
        } else {
            buffer_.Add(eventName, parameters);
        }
    } catch (const std::exception& e) {
        engine::log::Error(e.what());
    }
}

void FirebaseAnalyticsNetwork::Flush() {
    if (firebaseService_->IsFirebaseInitialized()) {
        flusher_.FlushEvents(buffer_, *this);
    }
}

void FirebaseAnalyticsNetwork::OnConsentChanged(bool allowed) {
    if (!allowed) {
        buffer_.ClearBuffer();
    }
}

}  // namespace fw::analytics
