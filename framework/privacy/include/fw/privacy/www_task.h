#pragma once
// The consent check request: a GET to the consent endpoint, waited on for at most `kWaitTime` seconds of
// frame time, its body read as a GdprResponse.
//
// Every failure ends in the client's offline answer ("gdpr", country "none", 16, offline) and one error
// line naming the endpoint (without its query) and the reason: out of reach, time-out, an error status,
// and also a body that is not JSON or not of the answer's shape. That last case is a change from leaving
// the check pending: a broken answer must neither hang the check nor count as "no dialog needed", which
// would switch sharing on.
//
// Ownership: keeps references to the web client and the scheduler, which must outlive it.

#include <fw/privacy/gdpr_settings.h>

#include <engine/net/web_client.h>
#include <engine/tasks/task.h>

#include <string>

namespace fw::privacy {

class WWWTask {
  public:
    static constexpr double kWaitTime = 5.0;
    // A consent answer is a few dozen bytes; anything much larger is not one.
    static constexpr std::size_t kMaxAnswerBytes = 16 * 1024;

    WWWTask(engine::net::WebClient& client, engine::MainThreadScheduler& scheduler)
        : client_(client), scheduler_(scheduler) {}

    engine::Task<GdprResponse> WebRequest(std::string url);

  private:
    engine::net::WebClient& client_;
    engine::MainThreadScheduler& scheduler_;
};

// Reads a consent answer; false (with the reason) when the text is not a JSON object of that shape.
bool ParseGdprResponse(std::string_view body, GdprResponse& out, std::string& reason);

}  // namespace fw::privacy
