#pragma once

// An HTTP server on 127.0.0.1, on a port the system picks, for tests and
// benchmarks. Register the routes on server(), then start().

#include "support/LoopbackPort.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace tesvara::test {

class LoopbackServer {
public:
    LoopbackServer() : LoopbackServer(std::unique_ptr<httplib::Server>(new httplib::Server)) {}
    // Any kind of server, for example one that speaks TLS.
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server))
    {
        // One request per connection: an idle kept-alive connection would
        // hold the server's stop for its whole time-out.
        server_->set_keep_alive_max_count(1);
        // Headers and body are separate writes: without this a small body
        // waits for the client's delayed acknowledgement.
        server_->set_tcp_nodelay(true);
    }

    ~LoopbackServer() { stop(); }

    // Stops serving and waits for the handlers under way to return.
    void stop()
    {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    httplib::Server& server() { return *server_; }

    void start()
    {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            throw std::runtime_error("no loopback port");
        // The socket listens from here on; connections wait in its backlog
        // until the loop below takes them.
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // stop() does nothing before the loop runs.
        while (!server_->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& scheme = "http") const
    {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// An address on a loopback port that refuses connections: bound, and so
// taken by nothing else, for the rest of the process, but never listening.
inline std::string refusingUrl(const std::string& path)
{
    static const int port = [] {
        // The socket stays open, unlistened, for the process's life.
        int picked = 0;
        if (boundLoopbackSocket(0, picked) < 0)
            throw std::runtime_error("no loopback port to refuse connections on");
        return picked;
    }();
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

} // namespace tesvara::test
