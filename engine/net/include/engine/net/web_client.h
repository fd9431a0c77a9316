#pragma once
// HTTP(S) client: requests run on one worker thread (libcurl's multi interface); each answer reaches the
// main thread through MainThreadScheduler::Post, so no frame waits on the network and no caller code runs
// on another thread.
//
// TLS: certificate and host-name verification are always on. A request may name an extra CA bundle
// (`caFile`, a setting: the test CA of loopback tests, a private CA of a studio server); there is no way to
// turn verification off.
//
// Offline: when the reachability probe given to the client reports no network, requests fail at once with
// WebError::Offline (delivered on the next Pump, like any answer).
//
// Ownership and lifetime: the client owns its worker and every transfer. The scheduler must outlive the
// client. Destroying the client aborts what is in flight; requests whose answers were already posted still
// finish with them, the others finish with WebError::ShutDown inside the destructor.
//
// Threads: Send, Abort and the WebRequest queries are main-thread only.
//
// Allocation: the client keeps a few finished requests' state and reuses it (strings keep their capacity),
// so a request that repeats (a probe, say), sent as a kept definition and awaited through Answer(), costs
// the main thread no heap allocation once warm. What the worker and the transfer library allocate is theirs.

#include <engine/tasks/scheduler.h>
#include <engine/tasks/task.h>

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::net {

enum class HttpMethod : std::uint8_t { Get, Head, Post };

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct WebRequestDef {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    HttpHeaders headers;
    std::string body;  // sent with Post
    // Whole request, connecting included. 0 or less: 30 s, so no request can hang for ever.
    double timeoutSeconds = 30.0;
    // A longer answer body ends the request with WebError::TooLarge.
    std::size_t maxResponseBytes = 1u << 20;
    // PEM bundle trusted in addition to the system store; empty: the system store only.
    std::string caFile;
};

enum class WebError : std::uint8_t {
    None,
    InvalidUrl,  // empty, malformed, or a scheme other than http/https
    Offline,     // the reachability probe said there is no network
    CouldNotResolve,
    CouldNotConnect,  // refused, unreachable
    Timeout,
    Tls,  // handshake or certificate verification failed
    TooLarge,
    Network,  // the connection broke, an invalid answer, anything else on the way
    Aborted,
    ShutDown,
};
std::string_view ToString(WebError error);

struct WebResponse {
    WebError error = WebError::None;
    long status = 0;  // HTTP status; 0 when no answer came
    std::string body;
    HttpHeaders headers;    // names in lower case
    std::string errorText;  // what went wrong, for logs; never holds the request's headers or body
    // A transfer without error and a 2xx status.
    bool Succeeded() const { return error == WebError::None && status >= 200 && status < 300; }
    // The first header of that (lower-case) name, or empty.
    std::string_view Header(std::string_view lowerName) const;
};

namespace detail {
struct WebTransfer;
struct ClientState;
}  // namespace detail

// One request in flight. Copies refer to the same request. A default-made handle refers to none.
class WebRequest {
  public:
    WebRequest() = default;
    // The answer; every call gives a task that finishes with it.
    Task<WebResponse> Response() const;

    // Awaits the answer without a task of its own. The reference stays valid while a handle to this
    // request is kept; a destroyed awaiting frame unhooks itself.
    class AnswerAwaiter {
      public:
        explicit AnswerAwaiter(std::shared_ptr<detail::WebTransfer> transfer);
        ~AnswerAwaiter();
        AnswerAwaiter(const AnswerAwaiter&) = delete;
        AnswerAwaiter& operator=(const AnswerAwaiter&) = delete;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        const WebResponse& await_resume() const;

      private:
        std::shared_ptr<detail::WebTransfer> transfer_;
        std::coroutine_handle<> handle_;
    };
    AnswerAwaiter Answer() const;
    bool IsDone() const;
    // Ends the request; it finishes with WebError::Aborted on the next Pump unless its answer is already
    // on its way. Harmless on a finished request.
    void Abort();

  private:
    friend class WebClient;
    explicit WebRequest(std::shared_ptr<detail::WebTransfer> transfer) : transfer_(std::move(transfer)) {}
    std::shared_ptr<detail::WebTransfer> transfer_;
};

class WebClient {
  public:
    // `online` is asked at each Send; empty: always online.
    explicit WebClient(MainThreadScheduler& scheduler, std::function<bool()> online = {});
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // A kept definition is copied into reused state (no allocation once warm); a moved one is taken.
    WebRequest Send(const WebRequestDef& request);
    WebRequest Send(WebRequestDef&& request);
    // Send and await in one call.
    Task<WebResponse> Fetch(WebRequestDef request);

    // Requests sent and not yet finished on the main thread.
    std::size_t InFlight() const { return inFlight_; }

  private:
    class Worker;
    std::shared_ptr<detail::WebTransfer> Acquire();
    WebRequest Start(std::shared_ptr<detail::WebTransfer> transfer);

    MainThreadScheduler& scheduler_;
    std::function<bool()> online_;
    std::size_t inFlight_ = 0;
    std::shared_ptr<detail::ClientState> state_;
    // Finished requests' state, reused once nothing but this list holds it.
    std::vector<std::shared_ptr<detail::WebTransfer>> pool_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace engine::net
