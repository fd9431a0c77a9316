/*
 * Drives an HTTP client against a loopback server that works on other threads, while the test
 * thread plays the main loop. A test builds a request definition, hands it to the client and pumps
 * the scheduler frame by frame until the task is done, because results arrive during a pump. The
 * first fixture covers plain HTTP, from ordinary answers to timeouts, size caps, aborts and
 * shutdown; the second covers TLS with certificates made at run time. In both, the scheduler is a
 * fixture member and so outlives the clients built on it.
 */
#include <engine/net/web_client.h>

#include <servers/loopback_server.h>
#include <test_support/test_ca.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

using engine::MainThreadScheduler;
using engine::Task;
using engine::net::HttpMethod;
using engine::net::WebClient;
using engine::net::WebError;
using engine::net::WebRequestDef;
using engine::net::WebResponse;

// A request definition built field by field (designated initialisers would warn for the ones left out).
WebRequestDef Req(std::string url, HttpMethod method = HttpMethod::Get) {
    WebRequestDef def;
    def.url = std::move(url);
    def.method = method;
    return def;
}
// Takes a callable as second argument. An HttpMethod there still reaches the overload above, since
// a plain function wins over a template that matches equally well.
template <typename Edit>
WebRequestDef Req(std::string url, Edit edit) {
    // A single argument fits just the first overload, so this does not call itself.
    WebRequestDef def = Req(std::move(url));
    edit(def);
    return def;
}

// Answers a request after it finished a few handlers' worth of work on the server's threads; the test
// pumps the scheduler like frames and never blocks on the network.
class WebClientTest : public ::testing::Test {
  protected:
    WebClientTest() : current_(scheduler_) {
        auto& http = server_.Http();
        // Returns the probe header under another name and the decoded q in the body, which lets a
        // test see that both arrived.
        http.Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_header("X-Seen", request.get_header_value("X-Probe"));
            response.set_content("get:" + request.get_param_value("q"), "text/plain");
        });
        http.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("post:" + request.get_header_value("Content-Type") + ":" + request.body,
                                 "text/plain");
        });
        http.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("nothing here", "text/plain");
        });
        http.Get("/big", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(64 * 1024, 'x'), "text/plain");
        });
        // Sixteen chunks of 4096 bytes make the same 65536 bytes as /big, but chunked transfer
        // announces no length, so a size cap has to act on what arrives.
        http.Get("/big-chunked", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
                const std::string chunk(4096, 'y');
                for (int i = 0; i < 16; ++i) {
                    sink.write(chunk.data(), chunk.size());
                }
                sink.done();
                return true;
            });
        });
        http.Get("/hang", [this](const httplib::Request&, httplib::Response& response) {
            // Bounded: the server's stop releases it.
            for (int i = 0; i < 3000 && !stopping_; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            response.set_content("late", "text/plain");
        });
        // A constructor cannot use ASSERT_TRUE, which returns from the enclosing function in a way
        // constructors do not allow.
        EXPECT_TRUE(server_.Start());
    }
    ~WebClientTest() override {
        // Raised before Stop so that a waiting /hang handler leaves its loop within about a
        // millisecond instead of running through the rest of its 3000 sleeps.
        stopping_ = true;
        server_.Stop();
    }

    // Pumps frames until the task is done: at most ten seconds of real time.
    WebResponse Await(Task<WebResponse>& task) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!task.IsDone() && std::chrono::steady_clock::now() < deadline) {
            // Reports a frame of 1/60 but sleeps just 0.2 ms, so frames pass faster than real
            // time; the deadline goes by the clock, not by frames.
            scheduler_.RunFrame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_TRUE(task.IsDone()) << "no answer within ten seconds";
        // Reads the result from a finished task alone; after the deadline an empty response lets
        // the test go on and report.
        return task.IsDone() ? task.Result() : WebResponse{};
    }
    // Takes the definition by value and moves it on, so a test can send the same one several
    // times.
    WebResponse Fetch(WebClient& client, WebRequestDef def) {
        Task<WebResponse> task = client.Fetch(std::move(def));
        return Await(task);
    }
    std::string Url(std::string_view path) const { return server_.BaseUrl() + std::string(path); }

    // The order matters: current_ is constructed from scheduler_ and therefore has to come after
    // it, which also means it is destroyed first.
    MainThreadScheduler scheduler_;
    engine::ScopedCurrentScheduler current_;
    servers::LoopbackServer server_;
    std::atomic<bool> stopping_{false};
};

TEST_F(WebClientTest, GetPostAndHeadCarryHeadersAndBodiesBothWays) {
    WebClient client(scheduler_);

    WebRequestDef get = Req(Url("/echo?q=a%20b"), [](WebRequestDef& d) {
        d.headers = {{"X-Probe", "probe-value"}};
    });
    WebResponse got = Fetch(client, get);
    EXPECT_TRUE(got.Succeeded()) << got.errorText;
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "get:a b");
    // Asked for in lower case although the server sent X-Seen: header names compare without regard
    // to case.
    EXPECT_EQ(got.Header("x-seen"), "probe-value");

    WebRequestDef post = Req(Url("/echo"), [](WebRequestDef& d) {
        d.method = HttpMethod::Post;
        d.headers = {{"Content-Type", "application/json"}};
        d.body = R"({"k":1})";
    });
    EXPECT_EQ(Fetch(client, post).body, R"(post:application/json:{"k":1})");

    // HEAD on the GET route brings the same status and headers. Content-Length names the 65536
    // bytes a GET would carry, while the body stays empty.
    WebResponse head = Fetch(client, Req(Url("/big"), HttpMethod::Head));
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    EXPECT_EQ(head.Header("content-length"), "65536");
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(WebClientTest, AnErrorStatusIsAnAnswerThatDidNotSucceed) {
    WebClient client(scheduler_);
    WebResponse response = Fetch(client, Req(Url("/missing")));
    // The exchange itself worked, so error is None; it is Succeeded that takes the 404 into
    // account.
    EXPECT_EQ(response.error, WebError::None);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "nothing here");
    EXPECT_FALSE(response.Succeeded());
}

TEST_F(WebClientTest, CompletionRunsOnTheMainThreadDuringAPump) {
    WebClient client(scheduler_);
    // Stays empty unless the coroutine gets past its await, which tells a flow that did not resume
    // from one that resumed on the wrong thread.
    std::optional<std::thread::id> ranOn;
    // Takes parameters instead of captures, because captures live in the lambda object and not in
    // the coroutine frame. The references must outlive the flow, as the test's locals do.
    auto flow = [](WebClient& web, std::string url,
                   std::optional<std::thread::id>& where) -> Task<WebResponse> {
        WebResponse response = co_await web.Fetch(Req(std::move(url)));
        where = std::this_thread::get_id();
        co_return response;
    };
    Task<WebResponse> task = flow(client, Url("/echo"), ranOn);
    Await(task);
    ASSERT_TRUE(ranOn.has_value());
    EXPECT_EQ(*ranOn, std::this_thread::get_id());
}

TEST_F(WebClientTest, ASlowServerTimesOutWhileFramesKeepRunning) {
    WebClient client(scheduler_);
    const std::uint64_t framesBefore = scheduler_.FrameCount();
    // The 0.2 second limit lies far below the three seconds /hang may wait, so it is the client
    // that gives up first.
    WebResponse response = Fetch(client, Req(Url("/hang"), [](WebRequestDef& d) { d.timeoutSeconds = 0.2; }));
    EXPECT_EQ(response.error, WebError::Timeout);
    EXPECT_EQ(response.status, 0);
    EXPECT_FALSE(response.errorText.empty());
    // Frames went on while the request waited (each Await step is one frame).
    EXPECT_GT(scheduler_.FrameCount() - framesBefore, 10u);
}

TEST_F(WebClientTest, RefusedConnectionAndBadUrlsFailWithTheirReason) {
    WebClient client(scheduler_);
    // Starting a server and stopping it again yields an address where nothing listens any more, so
    // the connection is refused.
    servers::LoopbackServer closed;
    ASSERT_TRUE(closed.Start());
    const std::string deadUrl = closed.BaseUrl() + "/x";
    closed.Stop();

    struct Case {
        std::string url;
        WebError expected;
    };
    const Case cases[] = {
        {deadUrl, WebError::CouldNotConnect},
        {"", WebError::InvalidUrl},
        {"ftp://127.0.0.1/file", WebError::InvalidUrl},
        {"file:///etc/passwd", WebError::InvalidUrl},
        {"http://", WebError::InvalidUrl},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fetch(client, Req(c.url)).error, c.expected) << c.url;
    }
}

TEST_F(WebClientTest, AnswersOverTheCapEndTooLargeWithNoBody) {
    WebClient client(scheduler_);
    // The first path announces its size and the second does not, so the cap of 1000 bytes is
    // tested both ways.
    for (const char* path : {"/big", "/big-chunked"}) {
        WebResponse response =
            Fetch(client, Req(Url(path), [](WebRequestDef& d) { d.maxResponseBytes = 1000; }));
        EXPECT_EQ(response.error, WebError::TooLarge) << path;
        EXPECT_TRUE(response.body.empty()) << path;
    }
    // Exactly at the cap still passes (the header lines count too, so leave them room).
    WebResponse fits =
        Fetch(client, Req(Url("/big"), [](WebRequestDef& d) { d.maxResponseBytes = 65536 + 1024; }));
    EXPECT_TRUE(fits.Succeeded()) << fits.errorText;
    EXPECT_EQ(fits.body.size(), 65536u);
}

TEST_F(WebClientTest, AbortEndsAHangingRequestOnTheNextPump) {
    WebClient client(scheduler_);
    // Send returns a handle that can be aborted, where Fetch returns just the task. The 20 second
    // limit keeps a timeout from ending the request first.
    engine::net::WebRequest request =
        client.Send(Req(Url("/hang"), [](WebRequestDef& d) { d.timeoutSeconds = 20.0; }));
    Task<WebResponse> task = request.Response();
    scheduler_.RunFrame(0.016);
    // Shows that the request was still running, so the result below is due to the abort and not to
    // an earlier end.
    EXPECT_FALSE(request.IsDone());
    request.Abort();
    scheduler_.RunFrame(0.016);
    ASSERT_TRUE(task.IsDone());
    EXPECT_EQ(task.Result().error, WebError::Aborted);
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(WebClientTest, OfflineRequestsFailWithoutTouchingTheNetwork) {
    bool online = false;
    // The callback reads online through a reference, so flipping the variable changes what the
    // same client does next.
    WebClient client(scheduler_, [&online] { return online; });
    EXPECT_EQ(Fetch(client, Req(Url("/echo"))).error, WebError::Offline);
    online = true;
    EXPECT_TRUE(Fetch(client, Req(Url("/echo"))).Succeeded());
}

// The client reuses a finished request's state for the next: nothing of one answer may show in another,
// and a request whose handle is still held keeps its own answer.
TEST_F(WebClientTest, ReusedRequestStateCarriesNothingOverAndHeldAnswersStay) {
    bool online = true;
    WebClient client(scheduler_, [&online] { return online; });
    WebRequestDef echo = Req(Url("/echo?q=1"), [](WebRequestDef& d) { d.headers = {{"X-Probe", "p1"}}; });
    // This handle is kept to the end of the test, so its answer must survive the requests the loop
    // sends meanwhile.
    engine::net::WebRequest held = client.Send(echo);
    Task<WebResponse> first = held.Response();
    EXPECT_EQ(Await(first).body, "get:1");

    // Alternates a 404, which has a body but no X-Seen header, with an offline failure, which has
    // neither. Anything carried over from the request before would show up in one of them.
    for (int round = 0; round < 3; ++round) {
        WebResponse missing = Fetch(client, Req(Url("/missing")));
        EXPECT_EQ(missing.status, 404);
        EXPECT_EQ(missing.body, "nothing here");
        EXPECT_TRUE(missing.Header("x-seen").empty()) << "a header of an earlier answer came back";
        online = false;
        WebResponse offline = Fetch(client, echo);
        EXPECT_EQ(offline.error, WebError::Offline);
        EXPECT_EQ(offline.status, 0);
        EXPECT_TRUE(offline.body.empty() && offline.headers.empty());
        online = true;
    }
    // Awaited without a task: the answer read in place, still the held request's own.
    auto readHeld = [](engine::net::WebRequest request) -> Task<std::string> {
        // The answer is a reference. The handle was passed by value and lives in the coroutine
        // frame, so it is still held while the answer is read.
        const WebResponse& answer = co_await request.Answer();
        co_return answer.body + "|" + std::string(answer.Header("x-seen"));
    };
    Task<std::string> again = readHeld(held);
    ASSERT_TRUE(again.IsDone()) << "a finished request answers at once";
    EXPECT_EQ(again.Result(), "get:1|p1");
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(WebClientTest, DestroyingTheClientFinishesWhatIsInFlight) {
    // Declared outside the block so that the task outlives its client and can still receive a
    // result.
    std::optional<Task<WebResponse>> task;
    {
        WebClient client(scheduler_);
        task.emplace(client.Fetch(Req(Url("/hang"), [](WebRequestDef& d) { d.timeoutSeconds = 20.0; })));
        scheduler_.RunFrame(0.016);
    }
    // The client is gone by now, and one more pump must be enough for the task to finish, long
    // before its 20 second limit.
    scheduler_.RunFrame(0.016);
    ASSERT_TRUE(task->IsDone());
    EXPECT_EQ(task->Result().error, WebError::ShutDown);
}

// TLS against a server whose certificate comes from a CA made for this test.
class WebClientTlsTest : public ::testing::Test {
  protected:
    // Done here rather than in a constructor so that ASSERT can end the test when the certificates
    // cannot be made.
    void SetUp() override {
        // The object's address is part of the name, so two fixtures alive in one process get
        // different folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("drill-tls-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        ASSERT_TRUE(test_support::MakeTestCa(dir_, ca_)) << "openssl could not make the test CA";
        // A second CA, unrelated to the server's certificate, serves as a well-formed but wrong
        // trust file.
        ASSERT_TRUE(test_support::MakeTestCa(dir_ / "other", otherCa_));
        server_.emplace(ca_.serverCert.string(), ca_.serverKey.string());
        server_->Http().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("secure", "text/plain");
        });
        ASSERT_TRUE(server_->Start());
    }
    void TearDown() override {
        // The server goes first because its certificate and key files lie in the folder removed
        // next.
        server_.reset();
        std::error_code ignored;
        // The error_code overload keeps a failed clean-up from throwing.
        std::filesystem::remove_all(dir_, ignored);
    }
    WebResponse Fetch(WebRequestDef def) {
        WebClient client(scheduler_);
        Task<WebResponse> task = client.Fetch(std::move(def));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The pump has to finish before this function returns, because destroying the client ends
        // an open request with ShutDown.
        while (!task.IsDone() && std::chrono::steady_clock::now() < deadline) {
            scheduler_.RunFrame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_TRUE(task.IsDone());
        return task.IsDone() ? task.Result() : WebResponse{};
    }

    std::filesystem::path dir_;
    test_support::TestCa ca_;
    test_support::TestCa otherCa_;
    MainThreadScheduler scheduler_;
    // Optional because the server needs certificate paths that do not exist until SetUp has made
    // them.
    std::optional<servers::LoopbackServer> server_;
};

TEST_F(WebClientTlsTest, TrustsTheGivenCaAndNothingElse) {
    const std::string url = server_->BaseUrl() + "/hello";
    WebResponse trusted = Fetch(Req(url, [this](WebRequestDef& d) { d.caFile = ca_.caFile.string(); }));
    EXPECT_TRUE(trusted.Succeeded()) << trusted.errorText;
    EXPECT_EQ(trusted.body, "secure");

    EXPECT_EQ(Fetch(Req(url)).error, WebError::Tls) << "the system store must not know the test CA";
    EXPECT_EQ(Fetch(Req(url, [this](WebRequestDef& d) { d.caFile = otherCa_.caFile.string(); })).error,
              WebError::Tls);
    // The certificate names 127.0.0.1 only: another name for the same server fails host verification.
    const std::string byName = "https://localhost:" + std::to_string(server_->Port()) + "/hello";
    const WebResponse wrongName =
        Fetch(Req(byName, [this](WebRequestDef& d) { d.caFile = ca_.caFile.string(); }));
    // The name localhost may resolve to an address where this port has no listener, so a failed
    // connection is accepted as well. An answer is not.
    EXPECT_TRUE(wrongName.error == WebError::Tls || wrongName.error == WebError::CouldNotConnect)
        << engine::net::ToString(wrongName.error);
    EXPECT_NE(wrongName.error, WebError::None);
}

}  // namespace
