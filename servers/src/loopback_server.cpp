/*
 * Runs an httplib server, plain or TLS, on its own thread and bound to 127.0.0.1. Start binds on
 * the caller's thread, so a taken port comes back as false, then gives the accept loop to the new
 * thread and waits until it runs. Stop ends that loop and joins the thread; the destructor calls
 * it too.
 */
#include <servers/loopback_server.h>

#include <chrono>

namespace servers {

namespace {
constexpr const char* kLoopback = "127.0.0.1";
}

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}

LoopbackServer::LoopbackServer(const std::string& certFile, const std::string& keyFile)
    : server_(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), tls_(true) {}

LoopbackServer::~LoopbackServer() {
    Stop();
}

bool LoopbackServer::Start(int port) {
    if (!server_->is_valid()) {
        return false;  // an unreadable certificate or key
    }
    // Headers and body go out as two writes; without this the body waits for the client's delayed ACK.
    server_->set_tcp_nodelay(true);
    if (port == 0) {
        port_ = server_->bind_to_any_port(kLoopback);
    } else {
        port_ = server_->bind_to_port(kLoopback, port) ? port : -1;
    }
    if (port_ <= 0) {
        port_ = 0;
        return false;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Polls about once a millisecond, so true means the loop is running, not just that the port is
    // bound.
    while (!server_->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            Stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void LoopbackServer::Stop() {
    // Not joinable before a thread was started or after an earlier Stop, so repeated calls do
    // nothing.
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

std::string LoopbackServer::BaseUrl() const {
    return std::string(tls_ ? "https://" : "http://") + kLoopback + ":" + std::to_string(port_);
}

}  // namespace servers
