/*
 * Carries each event from the game to the networks, provided the player consents. Track copies the
 * caller's parameters into a working table, adds the common parameters and hands the result to the
 * networks in order. Networks start once, when both Init has been called and consent is given,
 * whichever comes second. The code also holds the clocks, the debug text form of an event, the
 * settings checks and the hooks that run when the sink is made. An exception from one network or
 * hook is logged and the others still get their turn.
 */
#include <fw/analytics/analytics_service.h>
#include <fw/analytics/analytics_settings.h>
#include <fw/analytics/common_parameters.h>

#include <sdk/collector_client/collector_client.h>

#include <engine/log.h>

#include <charconv>
#include <exception>

namespace fw::analytics {

// Overwrites the elements already there instead of rebuilding the list, so a table reused from
// event to event can keep its storage. With 5 items held and 3 coming in, it shrinks to 3 and
// assigns those; with 2 held and 4 coming in, it assigns 2 and appends 2.
void EventParameters::AssignFrom(const EventParameters& other) {
    const std::size_t n = other.items_.size();
    if (items_.size() > n) {
        items_.resize(n);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (i < items_.size()) {
            items_[i].name = other.items_[i].name;
            items_[i].value = other.items_[i].value;
        } else {
            items_.push_back(other.items_[i]);
        }
    }
}

std::int64_t SystemUtcClock::NowUnixMillis() const {
    return DateTimeExtensions::NowUnixWithMillis(std::chrono::system_clock::now());
}

std::int64_t ApplicationUtcClock::NowUnixMillis() const {
    return DateTimeExtensions::NowUnixWithMillis(application_->UtcNow());
}

void AppendValueText(std::string& out, const ParameterValue& value) {
    // Large enough for every number: a signed 64-bit integer takes at most 20 characters and the
    // shortest exact form of a double at most 24.
    char digits[32];
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                out += "null";
            } else if constexpr (std::is_same_v<V, std::string>) {
                out += v;
            } else if constexpr (std::is_same_v<V, bool>) {
                out += v ? "true" : "false";
            } else {
                out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
            }
        },
        value);
}

// An event "e" with a=1 and b=true gives "DEBUG_ANALYTICS_LOG: e : a : 1 ;b : true ;". An empty
// table gives the prefix alone.
std::string DebugLogLine(std::string_view eventName, const EventParameters& parameters) {
    std::string line = "DEBUG_ANALYTICS_LOG: ";
    if (parameters.Empty()) {
        return line;
    }
    line += eventName;
    line += " : ";
    for (const EventParameter& p : parameters) {
        line += p.name;
        line += " : ";
        AppendValueText(line, p.value);
        line += " ;";
    }
    return line;
}

// Reads the values at the moment of the event, so a network that buffers its copy still reports
// the state and time from when it happened.
void CommonParametersProvider::AddCommonParameters(std::string_view /*eventName*/,
                                                   EventParameters& table) const {
    static const std::string kCoins = "coins";
    table.Set("event_timestamp", clock_->NowUnixMillis());
    table.Set("coins", inventory_->GetItemCount(kCoins));
    table.Set("level_number", std::int32_t{levelProgress_->LevelForView()});
    table.SetString("level_id", levelProgress_->LevelId());
    // Stages count from 0 in the progress and from 1 in the event: stage 0 is reported as 1.
    table.Set("sublevel_number", std::int32_t{levelProgress_->Stage() + 1});
}

AnalyticsService::AnalyticsService(std::vector<IAnalyticsNetwork*> networks,
                                   CommonParametersProvider& commonParametersProvider,
                                   IAnalyticsConsent& consent)
    : networks_(std::move(networks)),
      commonParametersProvider_(&commonParametersProvider),
      consent_(&consent) {
    consentConnection_ =
        consent_->AnalyticsAllowedChanged().Connect([this](bool allowed) { OnConsentChanged(allowed); });
}

void AnalyticsService::Init() {
    engine::log::Info("Initialize AnalyticsService.");
    // Remembered even when consent is missing, so that OnConsentChanged can start the networks
    // later.
    initRequested_ = true;
    if (consent_->AnalyticsAllowed()) {
        InitNetworks();
    }
}

void AnalyticsService::InitNetworks() {
    if (networksInitialized_) {
        return;
    }
    // Set before the loop so that a nested call cannot start the networks twice. It stays set when
    // a network throws, so a failed Init is not repeated.
    networksInitialized_ = true;
    for (IAnalyticsNetwork* network : networks_) {
        engine::log::Info("Initialize Analytics Network: " + std::string(network->Name()));
        try {
            network->Init();
        } catch (const std::exception& e) {
            engine::log::Error("Initialization failed for network: " + std::string(network->Name()) +
                               " \n with exception " + e.what());
        }
    }
}

// A first grant after Init starts the networks and then also passes them the change. A withdrawal
// does not shut them down; they are told, and a later grant only tells them again.
void AnalyticsService::OnConsentChanged(bool allowed) {
    if (allowed && initRequested_) {
        InitNetworks();
    }
    if (!networksInitialized_) {
        return;
    }
    for (IAnalyticsNetwork* network : networks_) {
        try {
            network->OnConsentChanged(allowed);
        } catch (const std::exception& e) {
            engine::log::Error("Consent change failed for network: " + std::string(network->Name()) +
                               " \n with exception " + e.what());
        }
    }
}

void AnalyticsService::Track(std::string_view eventName, const EventParameters& parameters) {
    // Events without consent are counted and dropped, not kept for a later grant.
    if (!consent_->AnalyticsAllowed()) {
        ++droppedWithoutConsent_;
        return;
    }
    EventParameters nested;
    // A network may cause another Track while this one is still looping. The outer call, at depth
    // 0, uses the shared table_; a call inside it sees depth 1 and fills its own table, so the
    // outer event is not overwritten.
    EventParameters& table = depth_ == 0 ? table_ : nested;
    ++depth_;
    table.AssignFrom(parameters);
    commonParametersProvider_->AddCommonParameters(eventName, table);
    for (IAnalyticsNetwork* network : networks_) {
        try {
            network->Track(eventName, table);
        } catch (const std::exception& e) {
            engine::log::Error("Tracking failed for network: " + std::string(network->Name()) +
                               " \n with exception " + e.what());
        }
    }
    --depth_;
}

void AnalyticsService::DebugLogEvent(std::string_view eventName, const EventParameters& parameters) const {
    engine::log::Info(DebugLogLine(eventName, parameters));
}

// Collects every problem rather than stopping at the first. An empty endpoint or key is accepted
// and skips its format check.
void AnalyticsSettings::Validate(engine::json::AssetIssues& issues) const {
    if (bufferLimit < 1) {
        issues.Add("bufferLimit", "must be at least 1");
    }
    if (!collector.endpoint.empty() && !sdk::collector::IsAcceptableEndpoint(collector.endpoint)) {
        issues.Add("collector.endpoint",
                   "must be an https URL (http only to a loopback host) whose path is /events");
    }
    if (!collector.apiKey.empty() && !sdk::collector::IsAcceptableApiKey(collector.apiKey)) {
        issues.Add("collector.apiKey", "must be letters, digits and hyphens");
    }
    if (collector.batchSize < 1) {
        issues.Add("collector.batchSize", "must be at least 1");
    }
    if (collector.maxQueuedEvents < 1) {
        issues.Add("collector.maxQueuedEvents", "must be at least 1");
    }
    // Written as a negated comparison so that NaN, which fails every comparison, is reported too.
    if (!(collector.uploadIntervalSeconds >= 0.0)) {
        issues.Add("collector.uploadIntervalSeconds", "must not be negative");
    }
    // Equal values pass: base 5 with max 5 is fine, base 5 with max 2 is not. Either mistake is
    // filed under backoffBaseSeconds.
    if (!(collector.backoffBaseSeconds > 0.0) ||
        !(collector.backoffMaxSeconds >= collector.backoffBaseSeconds)) {
        issues.Add("collector.backoffBaseSeconds", "must be above 0 and at most backoffMaxSeconds");
    }
    const std::string& s = platform.dependencyStatus;
    // FirebaseService compares this text with the SDK's own status names, so the spelling must
    // match exactly.
    if (s != "Available" && s != "UnavailableDisabled" && s != "UnavailableMissing" &&
        s != "UnavailableOther") {
        issues.Add("platform.dependencyStatus",
                   "must be Available, UnavailableDisabled, UnavailableMissing or UnavailableOther");
    }
    if (platform.completeAfterMs < 0 || platform.completeAfterMs > 60000) {
        issues.Add("platform.completeAfterMs", "must be between 0 and 60000");
    }
    if (!(social.readyAfterSeconds >= 0.0)) {
        issues.Add("social.readyAfterSeconds", "must not be negative");
    }
}

// A hook added after the sink exists runs at once; an earlier one waits for Created. Run has to
// come before the moves below, which empty name and hook.
void AnalyticsSinkHooks::Add(std::string name, std::function<void(IAnalyticsService&)> hook) {
    if (sink_ != nullptr) {
        Run(name, hook);
    }
    hooks_.emplace_back(std::move(name), std::move(hook));
}

void AnalyticsSinkHooks::Created(IAnalyticsService& sink) {
    // Set before the loop because Run dereferences sink_.
    sink_ = &sink;
    for (const auto& [name, hook] : hooks_) {
        Run(name, hook);
    }
}

void AnalyticsSinkHooks::Run(const std::string& name, const std::function<void(IAnalyticsService&)>& hook) {
    try {
        hook(*sink_);
    } catch (const std::exception& e) {
        engine::log::Error("Analytics sink hook " + name + " failed: " + e.what());
    }
}

}  // namespace fw::analytics
