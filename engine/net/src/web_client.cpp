/*
 * Runs HTTP requests on a worker thread and finishes them on the main thread. Send fills a
 * WebTransfer and hands it to the worker, which drives it through libcurl and posts the answer to
 * the scheduler; Complete then stores the result and resumes the waiting coroutines. Bad URLs, a
 * missing network and aborts are answered from the main thread through the same queue, and the
 * first answer to arrive wins. Shared pointers keep a transfer alive while a handle, the worker or
 * a queued answer needs it, and the pool reuses it once they are gone. Shutdown has to join the
 * worker before it collects unfinished transfers.
 */
#include <engine/net/web_client.h>

#include <engine/log.h>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace engine::net {

// Values outside the enumerators fall through the switch to "unknown". The texts are literals, so
// the returned view stays valid.
std::string_view ToString(WebError error) {
    switch (error) {
        case WebError::None:
            return "none";
        case WebError::InvalidUrl:
            return "invalid URL";
        case WebError::Offline:
            return "no network";
        case WebError::CouldNotResolve:
            return "host not found";
        case WebError::CouldNotConnect:
            return "connection refused";
        case WebError::Timeout:
            return "timed out";
        case WebError::Tls:
            return "TLS failure";
        case WebError::TooLarge:
            return "answer too large";
        case WebError::Network:
            return "network error";
        case WebError::Aborted:
            return "aborted";
        case WebError::ShutDown:
            return "client shut down";
    }
    return "unknown";
}

// Compares exactly, which works because WriteHeader stores names in lower case. The view points
// into this response and must not outlive it. A missing header and one with an empty value look
// the same.
std::string_view WebResponse::Header(std::string_view lowerName) const {
    for (const auto& [name, value] : headers) {
        if (name == lowerName) {
            return value;
        }
    }
    return {};
}

namespace detail {

// What the main thread and the worker share for one request.
struct ClientState {
    // Points at the client's counter. The client's destructor clears it before the counter goes
    // away, so an answer delivered later does not write to freed memory.
    std::size_t* inFlight = nullptr;  // main thread; null once the client is gone
};

// An answer queued on the scheduler without an allocation. It keeps its transfer alive until it runs or
// the scheduler drops it.
struct PostedAnswer : engine::detail::PostedNode {
    // Both pointers lead back into the transfer that contains this node, so a transfer has to stay
    // at one address for its whole life.
    WebTransfer* owner = nullptr;
    WebResponse* answer = nullptr;
    // While set, this is a cycle: the transfer owns the node and the node owns the transfer.
    // Running or dropping the node breaks it.
    std::shared_ptr<WebTransfer> keep;
};

struct WebTransfer {
    WebRequestDef def;
    std::shared_ptr<ClientState> client;
    MainThreadScheduler* scheduler = nullptr;
    // Lets Post make an owning pointer from inside the object. It is weak because a strong one
    // would keep the transfer alive for ever and its use count above the 1 that Acquire looks for.
    std::weak_ptr<WebTransfer> weakSelf;
    // Set on the main thread and read by the worker. It carries no other data with it, so the
    // worker's relaxed reads are enough.
    std::atomic<bool> abortRequested{false};

    // Main thread.
    bool done = false;
    bool mainPosted = false;  // an answer from the main thread is queued; it wins over a later one
    WebResponse result;       // the answer once done
    std::vector<std::coroutine_handle<>*> waiters;  // slots of the parked awaiters
    WebResponse mainAnswer;
    PostedAnswer fromMain;
    PostedAnswer fromWorker;

    // Worker only, until its answer is posted.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    WebResponse response;
    // Header and body bytes together, both counted against maxResponseBytes.
    std::size_t received = 0;
    bool overCap = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    WebTransfer() {
        for (PostedAnswer* posted : {&fromMain, &fromWorker}) {
            posted->owner = this;
            posted->run = [](engine::detail::PostedNode& node) {
                auto& p = static_cast<PostedAnswer&>(node);
                // Moving the pointer out ends the cycle, and the local copy keeps the transfer
                // alive until Complete returns, even if a resumed coroutine drops the last handle.
                std::shared_ptr<WebTransfer> keep = std::move(p.keep);
                p.owner->Complete(*p.answer);
            };
            posted->drop = [](engine::detail::PostedNode& node) {
                // Releasing this pointer may free the transfer and the node inside it, so nothing
                // may touch the node afterwards.
                std::shared_ptr<WebTransfer> keep = std::move(static_cast<PostedAnswer&>(node).keep);
            };
        }
        fromMain.answer = &mainAnswer;
        fromWorker.answer = &response;
    }

    // Main thread, when nothing else holds this transfer any more: ready for the next request. Clearing
    // keeps every string's capacity.
    void Reset() {
        // The curl handles and the queue nodes need no reset: Release has nulled the former, and a
        // node still queued would hold a reference that keeps Acquire from coming here. The
        // definition is overwritten by Send.
        abortRequested.store(false, std::memory_order_relaxed);
        done = false;
        mainPosted = false;
        waiters.clear();
        for (WebResponse* r : {&result, &mainAnswer, &response}) {
            r->error = WebError::None;
            r->status = 0;
            r->body.clear();
            r->headers.clear();
            r->errorText.clear();
        }
        received = 0;
        overCap = false;
        errorBuffer[0] = '\0';
    }

    // Main thread: the first answer wins (an abort racing a posted answer, say). Swapping keeps both
    // sides' buffers for the next use.
    void Complete(WebResponse& answer) {
        if (done) {
            return;
        }
        done = true;
        if (client->inFlight != nullptr) {
            // Lowered before any waiter resumes, so a resumed caller no longer sees this request
            // in InFlight.
            --*client->inFlight;
        }
        std::swap(result, answer);
        for (std::size_t i = 0; i < waiters.size(); ++i) {
            // Slot and handle are both emptied before the resume. The awaiter's destructor then
            // finds a null handle and leaves the list alone, while one destroyed by another
            // waiter's code blanks its slot and is skipped here.
            std::coroutine_handle<>* slot = std::exchange(waiters[i], nullptr);
            if (slot != nullptr) {
                std::exchange(*slot, nullptr).resume();
            }
        }
        waiters.clear();
    }

    // Main thread: an answer known without the network (a bad URL, offline, an abort).
    void PostFromMain(WebError error, std::string_view text) {
        // There is one fromMain node, and it must not be queued twice. An abort after an offline
        // answer, for instance, stops here and the request still finishes as Offline.
        if (mainPosted) {
            return;  // the one already queued finishes the request first
        }
        mainPosted = true;
        mainAnswer.error = error;
        mainAnswer.errorText.assign(text);
        Post(fromMain);
    }
    // Worker: `response` is complete.
    void PostFromWorker() { Post(fromWorker); }

  private:
    void Post(PostedAnswer& posted) {
        // Must be set before the node is queued: when the worker posts, the main thread may run
        // the node before this function returns.
        posted.keep = weakSelf.lock();
        scheduler->Post(posted);
    }
};

}  // namespace detail

namespace {

void GlobalInitOnce() {
    // The call_once guard matters because curl's global setup is not guaranteed to be thread-safe
    // in every build, and each Worker comes through here.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

WebError MapCurlError(CURLcode code, bool overCap) {
    // Tested before the code itself: when a callback refuses data, curl reports a plain write
    // error, which would otherwise map to Network.
    if (overCap || code == CURLE_FILESIZE_EXCEEDED) {
        return WebError::TooLarge;
    }
    switch (code) {
        case CURLE_OK:
            return WebError::None;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return WebError::InvalidUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return WebError::CouldNotResolve;
        case CURLE_COULDNT_CONNECT:
            return WebError::CouldNotConnect;
        case CURLE_OPERATION_TIMEDOUT:
            return WebError::Timeout;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return WebError::Tls;
        case CURLE_ABORTED_BY_CALLBACK:
            return WebError::Aborted;
        default:
            return WebError::Network;
    }
}

bool HasWebScheme(std::string_view url) {
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) {
            return false;
        }
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) {
                return false;
            }
        }
        return true;
    };
    return (startsWith("http://") && url.size() > 7) || (startsWith("https://") && url.size() > 8);
}

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<detail::WebTransfer*>(user);
    const std::size_t bytes = size * count;
    // Counts what really arrives, so the limit also holds for answers that announce no length.
    // With a limit of 1000 and 900 bytes received, a block of 100 still fits and one of 101 ends
    // the transfer.
    if (transfer.received + bytes > transfer.def.maxResponseBytes) {
        transfer.overCap = true;
        return 0;  // ends the transfer with a write error
    }
    transfer.received += bytes;
    transfer.response.body.append(data, bytes);
    return bytes;
}

std::size_t WriteHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<detail::WebTransfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.received + bytes > transfer.def.maxResponseBytes) {
        transfer.overCap = true;
        return 0;
    }
    transfer.received += bytes;
    std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        transfer.response.headers.clear();  // a new answer (after "100 Continue")
        return bytes;
    }
    const std::size_t colon = line.find(':');
    // The blank line that ends the headers has no colon and is skipped; the full count is still
    // returned, as a smaller one would fail the transfer.
    if (colon == std::string_view::npos) {
        return bytes;
    }
    // "Content-Type: text/html\r\n" is stored as the name "content-type" and the value
    // "text/html". Repeated headers are kept as separate entries in order of arrival.
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) {
        value.remove_suffix(1);
    }
    transfer.response.headers.emplace_back(std::move(name), std::string(value));
    return bytes;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<detail::WebTransfer*>(user);
    // A non-zero return makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK, which
    // FinishDone recognises as an abort.
    return transfer.abortRequested.load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

// The worker thread: owns the multi handle and every easy handle.
class WebClient::Worker {
  public:
    Worker() {
        GlobalInitOnce();
        // The multi handle must exist before the thread starts, because Run uses it without a
        // check. Starting the thread in the constructor body also means that every member is
        // already initialized.
        multi_ = curl_multi_init();
        thread_ = std::thread([this] { Run(); });
    }
    ~Worker() {
        Stop();
        curl_multi_cleanup(multi_);
    }
    void Stop() {
        // The client's destructor stops the worker first and ~Worker calls this again; the second
        // call finds the thread joined and does nothing.
        if (!thread_.joinable()) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        // Comes after the flag is set, so the woken thread sees it. A wakeup sent while the thread
        // is not polling makes its next poll return at once, so it cannot be lost.
        curl_multi_wakeup(multi_);
        thread_.join();
    }

    void Add(std::shared_ptr<detail::WebTransfer> transfer) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi_);
    }
    void Wake() { curl_multi_wakeup(multi_); }

    // After the thread stopped: the transfers it had not finished (main thread, from the destructor).
    std::vector<std::shared_ptr<detail::WebTransfer>> TakeUnfinished() {
        std::vector<std::shared_ptr<detail::WebTransfer>> left = std::move(leftOver_);
        for (auto& transfer : incoming_) {
            left.push_back(std::move(transfer));
        }
        incoming_.clear();
        return left;
    }

  private:
    void Start(const std::shared_ptr<detail::WebTransfer>& transfer) {
        detail::WebTransfer& t = *transfer;
        CURL* easy = curl_easy_init();
        if (easy == nullptr) {
            // The transfer never enters active_ on this path, so its answer has to be posted here
            // or the request would not finish.
            t.response.error = WebError::Network;
            t.response.errorText = "could not create a transfer";
            t.PostFromWorker();
            return;
        }
        t.easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, t.def.url.c_str());
        // Holds curl itself to the two schemes that HasWebScheme accepts.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps curl from using signals for its timeouts, which would be unsafe in a program with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 makes curl check that the certificate was issued for the host in the URL.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!t.def.caFile.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, t.def.caFile.c_str());
        }
        const double timeout = t.def.timeoutSeconds > 0.0 ? t.def.timeoutSeconds : 30.0;
        // Rounds to whole milliseconds: 1.2346 s becomes 1234.6 + 0.5, cut to 1235.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout * 1000.0 + 0.5));
        // Refuses an answer early when its announced length is over the limit; the write callbacks
        // cover the rest.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.def.maxResponseBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WriteHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
        // Curl calls the progress function, and so notices an abort during a transfer, only with
        // this option at 0.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
        // FinishDone gets the transfer back from the easy handle through this pointer.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
        switch (t.def.method) {
            case HttpMethod::Get:
                curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
                break;
            case HttpMethod::Head:
                curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
                break;
            case HttpMethod::Post:
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
                // Curl does not copy the body. It reads def.body during the transfer, so the
                // definition must stay unchanged until Release; the size is passed separately,
                // which lets the body contain zero bytes.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.def.body.data());
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(t.def.body.size()));
                break;
        }
        for (const auto& [name, value] : t.def.headers) {
            std::string line = name + ": " + value;
            t.headerList = curl_slist_append(t.headerList, line.c_str());
        }
        if (t.headerList != nullptr) {
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headerList);
        }
        // This reference keeps the buffers and callback targets given to curl alive while the easy
        // handle exists.
        active_.push_back(transfer);
        curl_multi_add_handle(multi_, easy);
    }

    void Release(detail::WebTransfer& t) {
        // The handle leaves the multi handle before it is destroyed, and the header list is freed
        // last because curl uses it without a copy.
        curl_multi_remove_handle(multi_, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
        curl_slist_free_all(t.headerList);
        t.headerList = nullptr;
    }

    void FinishDone(CURL* easy, CURLcode code) {
        detail::WebTransfer* raw = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
        auto found = std::find_if(active_.begin(), active_.end(),
                                  [raw](const auto& transfer) { return transfer.get() == raw; });
        if (found == active_.end()) {
            return;
        }
        // Taken out before the gap is filled from the back of the list, so the transfer lives on
        // until this function ends.
        std::shared_ptr<detail::WebTransfer> transfer = std::move(*found);
        *found = std::move(active_.back());
        active_.pop_back();
        detail::WebTransfer& t = *transfer;
        WebResponse& response = t.response;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // Set for failed transfers too: one cut off midway can carry status 200 along with an
        // error, which is why Succeeded tests both.
        response.status = status;
        response.error = MapCurlError(code, t.overCap);
        if (response.error != WebError::None) {
            // The buffer holds curl's detailed message when there is one; otherwise the general
            // text for the code is used.
            response.errorText =
                t.errorBuffer[0] != '\0' ? std::string(t.errorBuffer) : curl_easy_strerror(code);
            if (response.error == WebError::TooLarge) {
                response.errorText =
                    "answer larger than " + std::to_string(t.def.maxResponseBytes) + " bytes";
                response.body.clear();
            }
        }
        // Must come before the post. Once the answer is queued the main thread may use the
        // transfer, so curl must no longer point into it.
        Release(t);
        if (response.error == WebError::Aborted) {
            return;  // Abort() already posted the answer
        }
        t.PostFromWorker();
    }

    void Run() {
        std::vector<std::shared_ptr<detail::WebTransfer>> starting;
        while (true) {
            {
                std::lock_guard lock(mutex_);
                if (stop_) {
                    break;
                }
                // Swapping under the lock keeps it short: Add on the main thread does not wait
                // while curl handles are set up.
                starting.swap(incoming_);
            }
            for (auto& transfer : starting) {
                Start(transfer);
            }
            // Drops these extra references, which would otherwise keep finished transfers from
            // being reused.
            starting.clear();
            // Aborted transfers leave at once instead of waiting for curl's next progress call.
            for (std::size_t i = 0; i < active_.size();) {
                // Runs after the new transfers are added and before curl works on them, so a
                // request aborted before the worker picked it up is removed without being sent. No
                // answer is posted here because Abort has queued one.
                if (active_[i]->abortRequested.load(std::memory_order_relaxed)) {
                    Release(*active_[i]);
                    active_[i] = std::move(active_.back());
                    active_.pop_back();
                } else {
                    ++i;
                }
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    // Both values are read before the call, as the message is no longer valid once
                    // FinishDone removes the handle.
                    FinishDone(message->easy_handle, message->data.result);
                }
            }
            // Sleeps until there is network activity, a wakeup from Add or Stop, or 1000 ms have
            // passed. Abort only sets a flag, so the timeout also limits how long an idle worker
            // takes to see it.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        for (auto& transfer : active_) {
            // Every easy handle has to be removed here, before ~Worker cleans up the multi handle.
            // The transfers themselves are kept for TakeUnfinished.
            Release(*transfer);
            leftOver_.push_back(std::move(transfer));
        }
        active_.clear();
    }

    CURLM* multi_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    bool stop_ = false;
    std::vector<std::shared_ptr<detail::WebTransfer>> incoming_;
    std::vector<std::shared_ptr<detail::WebTransfer>> active_;
    std::vector<std::shared_ptr<detail::WebTransfer>> leftOver_;
};

namespace {

Task<WebResponse> CopyAnswer(std::shared_ptr<detail::WebTransfer> transfer) {
    // Copies the answer, since other awaiters may read the same one. The awaiter lives until the
    // end of this expression and holds the transfer while the copy is made.
    co_return WebResponse(co_await WebRequest::AnswerAwaiter(std::move(transfer)));
}

}  // namespace

WebRequest::AnswerAwaiter::AnswerAwaiter(std::shared_ptr<detail::WebTransfer> transfer)
    : transfer_(std::move(transfer)) {}

WebRequest::AnswerAwaiter::~AnswerAwaiter() {
    // Null when the awaiter never parked or when Complete has already resumed it; in both cases no
    // slot points here.
    if (!handle_) {
        return;
    }
    // Destroyed while parked (its frame went away): blank the slot, the resumer may be mid-walk.
    for (auto& slot : transfer_->waiters) {
        if (slot == &handle_) {
            slot = nullptr;
        }
    }
}

bool WebRequest::AnswerAwaiter::await_ready() const noexcept {
    return transfer_->done;
}

void WebRequest::AnswerAwaiter::await_suspend(std::coroutine_handle<> handle) {
    handle_ = handle;
    // Stores the address of the member, not the handle, so that Complete and the destructor can
    // each clear it for the other. This is why the awaiter can be neither copied nor moved.
    transfer_->waiters.push_back(&handle_);
}

const WebResponse& WebRequest::AnswerAwaiter::await_resume() const {
    return transfer_->result;
}

WebRequest::AnswerAwaiter WebRequest::Answer() const {
    if (!transfer_) {
        throw std::logic_error("WebRequest::Answer on a handle that refers to no request");
    }
    // Built directly in the caller's place, as the type has no copy or move.
    return AnswerAwaiter(transfer_);
}

Task<WebResponse> WebRequest::Response() const {
    if (!transfer_) {
        throw std::logic_error("WebRequest::Response on a handle that refers to no request");
    }
    return CopyAnswer(transfer_);
}

bool WebRequest::IsDone() const {
    return transfer_ == nullptr || transfer_->done;
}

void WebRequest::Abort() {
    // The exchange returns the previous value, so a second Abort ends here. The order matters too:
    // a finished request never gets its flag set.
    if (transfer_ == nullptr || transfer_->done || transfer_->abortRequested.exchange(true)) {
        return;
    }
    transfer_->PostFromMain(WebError::Aborted, "aborted");
}

namespace {
// Enough for the few requests a game keeps going at once; more still work, unpooled.
constexpr std::size_t kPooledTransfers = 8;
}  // namespace

WebClient::WebClient(MainThreadScheduler& scheduler, std::function<bool()> online)
    : scheduler_(scheduler),
      online_(std::move(online)),
      state_(std::make_shared<detail::ClientState>()),
      worker_(std::make_unique<Worker>()) {
    state_->inFlight = &inFlight_;
    pool_.reserve(kPooledTransfers);
}

WebClient::~WebClient() {
    // After the join no other thread touches the transfers, so they can be completed here
    // directly. Their waiters resume inside this destructor.
    worker_->Stop();  // it posts nothing more
    for (auto& transfer : worker_->TakeUnfinished()) {
        WebResponse shutDown;
        shutDown.error = WebError::ShutDown;
        shutDown.errorText = "the web client was destroyed";
        transfer->Complete(shutDown);
    }
    // Answers still queued on the scheduler finish their requests later; they must not count here.
    state_->inFlight = nullptr;
    worker_.reset();
}

std::shared_ptr<detail::WebTransfer> WebClient::Acquire() {
    for (const auto& transfer : pool_) {
        // Only this list holds it: no handle, no queued answer, the worker done with it.
        if (transfer.use_count() == 1) {
            std::atomic_thread_fence(std::memory_order_acquire);  // see the worker's last writes
            transfer->Reset();
            // The returned copy raises the count to 2, which marks the entry as taken until each
            // later holder has let go.
            return transfer;
        }
    }
    auto transfer = std::make_shared<detail::WebTransfer>();
    // Can only be set once the shared pointer exists. These three fields stay the same for all
    // later uses, because a pooled transfer never leaves its client.
    transfer->weakSelf = transfer;
    transfer->scheduler = &scheduler_;
    transfer->client = state_;
    if (pool_.size() < kPooledTransfers) {
        pool_.push_back(transfer);
    }
    return transfer;
}

// The definition must be complete before Start, since the worker reads it without a lock once the
// transfer is handed over.
WebRequest WebClient::Send(const WebRequestDef& request) {
    std::shared_ptr<detail::WebTransfer> transfer = Acquire();
    transfer->def = request;
    return Start(std::move(transfer));
}

WebRequest WebClient::Send(WebRequestDef&& request) {
    std::shared_ptr<detail::WebTransfer> transfer = Acquire();
    transfer->def = std::move(request);
    return Start(std::move(transfer));
}

WebRequest WebClient::Start(std::shared_ptr<detail::WebTransfer> transfer) {
    // Balanced by one decrement in Complete, whose done flag keeps a second answer from lowering
    // the count again.
    ++inFlight_;
    WebRequest handle(transfer);
    // Checked before the network probe, so a bad URL is reported as InvalidUrl even when offline.
    // Both failures go through the scheduler, so no waiter is resumed inside Send.
    if (!HasWebScheme(transfer->def.url)) {
        transfer->PostFromMain(WebError::InvalidUrl, "not an http or https URL");
        return handle;
    }
    if (online_ && !online_()) {
        transfer->PostFromMain(WebError::Offline, "the device has no network");
        return handle;
    }
    worker_->Add(std::move(transfer));
    return handle;
}

Task<WebResponse> WebClient::Fetch(WebRequestDef request) {
    // Not a coroutine itself, so the request is sent by the call and not when the task is awaited.
    // The temporary handle may go, because the task holds the transfer.
    return Send(std::move(request)).Response();
}

}  // namespace engine::net
