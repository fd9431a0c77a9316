/*
 * Loads remote values from disk and then from the endpoint, and overlays them on the configuration
 * records. Both sources take the same path: text is parsed, must be a JSON object, and goes
 * through Apply, which filters it, hands it to the assets service and raises the update signal.
 * The fetch is a coroutine that shares request_, attempts_ and the stop token with the service, so
 * Stop can end it while it waits for an answer or for the next attempt.
 */
#include <fw/remote/remote_config.h>

#include <engine/log.h>
#include <engine/services/file_io.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

namespace fw::remote {

namespace {

// A placement text: empty, or {"value":[strings]}.
bool IsPlacementList(std::string_view text) {
    // The placement fields default to empty text, so rejecting it would make an untouched record
    // fail Validate.
    if (text.empty()) {
        return true;
    }
    const engine::json::ParseResult parsed = engine::json::Parse(text);
    if (!parsed) {
        return false;
    }
    const engine::json::Value* list = parsed.value.Find("value");
    if (list == nullptr || !list->IsArray()) {
        return false;
    }
    // An empty array passes; one item that is not a string, as in {"value":["a",1]}, fails the
    // whole text.
    for (const engine::json::Value& item : list->Items()) {
        if (item.GetKind() != engine::json::Kind::String) {
            return false;
        }
    }
    return true;
}

// Must name the same keys as the placement members in RemoteFields. A list key left out here would
// skip the filter in Apply, and a bad text would reach the validation of the whole record.
bool IsPlacementKey(std::string_view key) {
    return key == "ad_inter_placements" || key == "ad_rewarded_placements" || key == "ad_banner_placements";
}

}  // namespace

void GameAdsRemoteConfig::Validate(engine::json::AssetIssues& issues) const {
    if (interTimeoutAfterInter < 0 || interTimeoutAfterReward < 0 || interTimeoutAfterOpenApp < 0) {
        issues.Add("ad_inter_timeout", "the ad timeouts must not be negative");
    }
    for (const auto& [key, text] : {std::pair{"ad_inter_placements", &interPlacements},
                                    std::pair{"ad_rewarded_placements", &rewardedPlacements},
                                    std::pair{"ad_banner_placements", &bannerPlacements}}) {
        if (!IsPlacementList(*text)) {
            issues.Add(key, "not a placement list {\"value\":[...]}");
        }
    }
}

void RemoteConfigSettings::Validate(engine::json::AssetIssues& issues) const {
    // An empty endpoint is valid: Start then applies the stored values and does not fetch.
    if (!endpoint.empty() && endpoint.rfind("https://", 0) != 0 &&
        endpoint.rfind("http://127.0.0.1", 0) != 0 && endpoint.rfind("http://localhost", 0) != 0) {
        issues.Add("endpoint", "must be https (plain http only to this machine)");
    }
    // With 0 attempts FetchLoop would send nothing. With coefficient 0 the pause after the second
    // failure would be 0^1 = 0 seconds, so the next request would follow at once.
    if (requeryAttemptsCount < 1 || exponentialBackoffCoefficient < 1) {
        issues.Add("requeryAttemptsCount", "attempts and coefficient are at least 1");
    }
}

RemoteConfigService::RemoteConfigService(engine::json::ConfigAssets& assets, engine::net::WebClient& client,
                                         engine::MainThreadScheduler& scheduler,
                                         RemoteConfigSettings settings, std::filesystem::path dataDir,
                                         std::vector<std::string> records)
    : assets_(assets),
      client_(client),
      scheduler_(scheduler),
      settings_(std::move(settings)),
      dataDir_(std::move(dataDir)),
      records_(std::move(records)) {}

// The coroutine uses this object's members, so it is dropped here while they all still exist. Left
// to member destruction, updated_ would go before fetch_, as it is declared later.
RemoteConfigService::~RemoteConfigService() {
    Stop();
    fetch_.reset();
}

void RemoteConfigService::Stop() {
    // Makes a Start that comes after Stop return at once.
    started_ = true;
    // The token ends a pause between attempts, Abort a request in flight. Cancelling first means
    // the loop finds the token already cancelled when it resumes.
    stop_.Cancel();
    request_.Abort();
}

void RemoteConfigService::Start() {
    if (started_) {
        return;
    }
    started_ = true;
    // Stays an empty object when there is no folder, file or usable content. Apply still runs on
    // it, so the first update is announced in those cases too.
    engine::json::Value stored = engine::json::Value::MakeObject();
    if (!dataDir_.empty()) {
        const std::filesystem::path file = dataDir_ / kActivatedFile;
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            engine::json::ParseResult parsed = engine::json::Parse(text.str());
            if (parsed && parsed.value.IsObject()) {
                stored = std::move(parsed.value);
            } else {
                engine::log::Error(std::string("Remote configuration: ") + kActivatedFile +
                                   " is not a JSON object; starting from the shipped values");
            }
        }
    }
    Apply(stored, false);
    if (!settings_.endpoint.empty()) {
        fetch_.emplace(FetchLoop(stop_.Token()));
    }
}

void RemoteConfigService::Apply(const engine::json::Value& values, bool fromServer) {
    // A placement text that is not a list is dropped on its own, so it cannot take the other values of
    // the update down with it when the record is validated whole.
    engine::json::Value usable = engine::json::Value::MakeObject();
    // Given {"ad_inter_placements":"x","rateus_frequency":7}, the first member is logged and
    // dropped because "x" is not JSON, and the second goes on to the records.
    for (const engine::json::Value::Member& member : values.Members()) {
        if (IsPlacementKey(member.key) && (member.value.GetKind() != engine::json::Kind::String ||
                                           !IsPlacementList(member.value.GetText()))) {
            engine::log::Error("Remote configuration: value of \"" + member.key +
                               "\" is not a placement list; the previous value stays");
            continue;
        }
        usable.MutableMembers().push_back(member);
    }
    for (const std::string& record : records_) {
        for (const std::string& problem : assets_.ApplyRemote(record, usable)) {
            engine::log::Error("Remote configuration: " + record + ": " + problem +
                               "; the previous value stays");
        }
    }
    // The state is set before the signal is raised, so a handler that asks IsUpdateFinished or
    // FromServer sees this update.
    fromServer_ = fromServer;
    updateFinished_ = true;
    updated_.Raise(fromServer);
}

// Sends one request at a time until an answer is applied, the attempts run out or Stop is called.
// attempts_ counts answered requests, failed or not, but not cancelled ones.
engine::Task<void> RemoteConfigService::FetchLoop(engine::CancellationToken token) {
    try {
        while (attempts_ < settings_.requeryAttemptsCount) {
            engine::net::WebRequestDef def;
            def.url = settings_.endpoint;
            def.caFile = settings_.caFile;
            def.timeoutSeconds = settings_.requestTimeoutSeconds;
            def.maxResponseBytes = 64 * 1024;
            // Kept in a member so that Stop can reach the request while the coroutine is
            // suspended.
            request_ = client_.Send(std::move(def));
            engine::Task<engine::net::WebResponse> answer = request_.Response();
            const engine::net::WebResponse response = co_await answer;
            request_ = {};
            // The token is checked as well because an answer may have arrived before Stop; it is
            // then discarded, neither stored nor applied.
            if (response.error == engine::net::WebError::Aborted ||
                response.error == engine::net::WebError::ShutDown || token.IsCancellationRequested()) {
                co_return;  // cancelled: not a success, and nothing more to try
            }
            // attempt keeps the count from before the increment, so the first failure uses
            // exponent 0.
            const int attempt = attempts_++;
            std::string failure;
            if (response.Succeeded()) {
                engine::json::ParseResult parsed = engine::json::Parse(response.body);
                if (parsed && parsed.value.IsObject()) {
                    if (!dataDir_.empty()) {
                        // The body is stored as received, before Apply filters it, so a dropped
                        // placement text is dropped again at the next start. A failed write is
                        // just logged; the values still apply to this run.
                        const engine::IoStatus saved =
                            engine::WriteFileAtomic(dataDir_ / kActivatedFile, response.body);
                        if (!saved.ok) {
                            engine::log::Error(
                                std::string("Remote configuration: could not keep the values in ") +
                                kActivatedFile + ": " + saved.error);
                        }
                    }
                    Apply(parsed.value, true);
                    co_return;
                }
                failure = "the answer is not a JSON object";
            } else {
                failure = response.error != engine::net::WebError::None
                              ? std::string(engine::net::ToString(response.error))
                              : "status " + std::to_string(response.status);
            }
            // Checked before the pause, so the last failure ends the loop without a wait.
            if (attempts_ >= settings_.requeryAttemptsCount) {
                engine::log::Error("Remote configuration: fetch failed (" + failure + ") after " +
                                   std::to_string(attempts_) +
                                   " attempts; keeping the last activated values");
                co_return;
            }
            // With coefficient 2 and 3 attempts the pauses are 2^0 = 1 s and 2^1 = 2 s; the third
            // failure gives up.
            const double pause =
                std::pow(static_cast<double>(settings_.exponentialBackoffCoefficient), attempt);
            engine::log::Info("Remote configuration: fetch failed (" + failure + "), next attempt in " +
                              std::to_string(static_cast<int>(pause)) + " s");
            co_await scheduler_.Delay(pause, token);
        }
    } catch (const engine::OperationCanceled&) {
    }
}

}  // namespace fw::remote
