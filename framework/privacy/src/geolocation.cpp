/*
 * Looks up the region by IP and caches the answer. GetData returns the cached data if there is
 * any, gives empty data without consent, and otherwise starts Lookup or joins the one under way
 * through pending_. Lookup stores its result, empty when the request or its answer fails a check,
 * and then completes pending_ to release the waiters.
 */
#include <fw/privacy/geolocation.h>

#include <engine/json/serializer.h>
#include <engine/log.h>

namespace fw::privacy {

void GeolocationSettings::Validate(engine::json::AssetIssues& issues) const {
    if (!IsAllowedEndpoint(Url)) {
        issues.Add("Url", "must be an https URL (plain http only to this machine)");
    }
    // Written as a negated range so that NaN, for which both comparisons are false, is reported
    // too.
    if (!(TimeoutSeconds > 0.0 && TimeoutSeconds <= 60.0)) {
        issues.Add("TimeoutSeconds", "must be more than 0 and at most 60");
    }
}

GeolocationChecker::GeolocationChecker(engine::net::WebClient& client, engine::Application& app,
                                       ConsentState& consent, const GeolocationSettings& settings)
    : client_(client), app_(app), consent_(consent), settings_(settings) {}

engine::Task<GeoData> GeolocationChecker::GetData() {
    if (currentData_) {
        co_return *currentData_;
    }
    if (app_.InternetReachability() == engine::NetworkReachability::NotReachable) {
        // Being offline is cached as empty data, so later calls return that without a request.
        currentData_ = GeoData{};
        co_return *currentData_;
    }
    if (!consent_.AnalyticsAllowed()) {
        co_return GeoData{};  // not cached: the player may allow it later
    }
    if (!pending_) {
        // The source must exist before Lookup starts, since Lookup completes it, possibly before
        // returning. Callers that arrive meanwhile wait on the same request.
        pending_.emplace();
        lookup_.emplace(Lookup());
    }
    co_await pending_->GetTask();
    co_return CurrentData();
}

engine::Task<void> GeolocationChecker::Lookup() {
    ++requests_;
    // Log lines use this shortened form, as the configured URL may carry a query or user info.
    const std::string endpoint = EndpointForLog(settings_.Url);
    engine::net::WebRequestDef def;
    def.url = settings_.Url;
    def.timeoutSeconds = settings_.TimeoutSeconds;
    def.maxResponseBytes = kMaxAnswerBytes;
    engine::net::WebResponse response = co_await client_.Fetch(std::move(def));
    GeoData data;
    if (response.error != engine::net::WebError::None) {
        engine::log::Error("IP geolocation " + endpoint + ": " +
                           std::string(engine::net::ToString(response.error)) + " (" + response.errorText +
                           "); region n/a");
    } else if (!response.Succeeded()) {
        engine::log::Error("IP geolocation " + endpoint + ": status " + std::to_string(response.status) +
                           "; region n/a");
    } else {
        engine::json::ParseResult parsed = engine::json::Parse(response.body);
        // Merged into a separate object, so an answer with one bad member leaves data empty rather
        // than half filled.
        GeoData read;
        if (!parsed || !parsed.value.IsObject()) {
            engine::log::Error("IP geolocation " + endpoint +
                               ": the answer is not a JSON object; region n/a");
        } else if (engine::json::MergeResult merged = engine::json::MergeValue(parsed.value, read);
                   !merged.parsed || !merged.memberErrors.empty()) {
            engine::log::Error("IP geolocation " + endpoint +
                               ": the answer has members of the wrong type; region n/a");
        } else {
            data = std::move(read);
        }
    }
    // Must be set before SetResult, because the waiters read it when they resume. Empty data from
    // a failed lookup is cached as well, so the request is not repeated.
    currentData_ = std::move(data);
    // Keep the source alive while its waiters resume: one of them may be this checker's owner.
    engine::TaskCompletionSource<void> done = *pending_;
    done.SetResult();
}

engine::Task<void> GeolocationManager::RequestGeoDataAsync() {
    // The data itself is dropped; what remains of the call is the checker's cache.
    co_await checker_.GetData();
}

}  // namespace fw::privacy
