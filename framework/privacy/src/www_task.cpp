/*
 * Sends the consent request and turns whatever comes back into a GdprResponse. WebRequest polls
 * once per frame until the transfer ends or the time is up, then checks transport error, status
 * and body in that order. Each failure is logged and gives OfflineAnswer(), so the caller receives
 * a usable value on these paths too.
 */
#include <fw/privacy/www_task.h>

#include <engine/json/serializer.h>
#include <engine/log.h>

namespace fw::privacy {

bool ParseGdprResponse(std::string_view body, GdprResponse& out, std::string& reason) {
    engine::json::ParseResult parsed = engine::json::Parse(body);
    if (!parsed) {
        reason = "the answer is not JSON";
        return false;
    }
    if (!parsed.value.IsObject()) {
        reason = "the answer is not a JSON object";
        return false;
    }
    // Filled as a local and moved to out only after the checks pass, so a refused answer leaves
    // the caller's object untouched.
    GdprResponse response;
    engine::json::MergeResult merged = engine::json::MergeValue(parsed.value, response);
    if (!merged.parsed || !merged.memberErrors.empty()) {
        reason = "the answer has members of the wrong type";
        return false;
    }
    out = std::move(response);
    return true;
}

engine::Task<GdprResponse> WWWTask::WebRequest(std::string url) {
    // Taken before the url is moved into the request below; afterwards the string no longer holds
    // it.
    const std::string endpoint = EndpointForLog(url);
    engine::net::WebRequestDef def;
    def.url = std::move(url);
    def.timeoutSeconds = kWaitTime + 1.0;  // the frame timer below decides; this only bounds the transfer
    def.maxResponseBytes = kMaxAnswerBytes;
    engine::net::WebRequest request = client_.Send(std::move(def));
    const double start = scheduler_.Now();
    while (!request.IsDone() && scheduler_.Now() - start < kWaitTime) {
        co_await scheduler_.NextFrame();
    }
    // Asks the request again instead of the clock, so an answer that lands in the very last frame
    // still counts.
    if (!request.IsDone()) {
        request.Abort();
        engine::log::Error("Consent check " + endpoint + ": no answer within 5 s; asking again next start");
        co_return GdprResponse::OfflineAnswer();
    }
    engine::net::WebResponse response = co_await request.Response();
    if (response.error != engine::net::WebError::None) {
        engine::log::Error("Consent check " + endpoint + ": " +
                           std::string(engine::net::ToString(response.error)) + " (" + response.errorText +
                           "); asking again next start");
        co_return GdprResponse::OfflineAnswer();
    }
    if (!response.Succeeded()) {
        engine::log::Error("Consent check " + endpoint + ": status " + std::to_string(response.status) +
                           "; asking again next start");
        co_return GdprResponse::OfflineAnswer();
    }
    GdprResponse answer;
    std::string reason;
    if (!ParseGdprResponse(response.body, answer, reason)) {
        engine::log::Error("Consent check " + endpoint + ": " + reason + "; asking again next start");
        co_return GdprResponse::OfflineAnswer();
    }
    // Set after parsing, so it overrides whatever the response held before: an answer that gets
    // this far counts as online.
    answer.offline = false;
    engine::log::Info("Consent check " + endpoint + ": answered, dialog " +
                      (answer.dialogType.empty() ? std::string("none given") : answer.dialogType));
    co_return answer;
}

}  // namespace fw::privacy
