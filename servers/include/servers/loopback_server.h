#pragma once
// An HTTP (or HTTPS) server on 127.0.0.1 for tests and for playing against stand-in services. It binds to
// the loopback address only: nothing here can listen on another interface.
//
// Ownership: owns the cpp-httplib server and its listening thread; Stop (or the destructor) ends both.
// Handlers run on the server's threads.

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

namespace servers {

class LoopbackServer {
  public:
    // Plain HTTP.
    LoopbackServer();
    // HTTPS with this certificate chain and key (PEM files).
    LoopbackServer(const std::string& certFile, const std::string& keyFile);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Register handlers before Start.
    httplib::Server& Http() { return *server_; }

    // Listens on `port` (0: a free one) and waits, at most two seconds, until it accepts. False when it
    // could not bind or did not come up.
    bool Start(int port = 0);
    void Stop();
    int Port() const { return port_; }
    bool Tls() const { return tls_; }
    // "http://127.0.0.1:<port>" (or https).
    std::string BaseUrl() const;

  private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;
};

}  // namespace servers
