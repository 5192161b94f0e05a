#pragma once

// A TCP port on 127.0.0.1 that takes connections and never answers them,
// whatever they speak (http, TLS, anything): a server that stalls, and a
// listener that tells who connected where nobody should. It needs no
// thread: the system completes connections into its backlog, and
// connections() takes them once the programs that may have connected have
// ended.
//
//   SilentPort listener;
//   ... run a program that must reach nobody there ...
//   EXPECT_EQ(listener.connections(), std::vector<std::string>{});

#include "support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace tesvara::test {

class SilentPort {
public:
    SilentPort()
    {
        int port = 0;
        socket_ = boundLoopbackSocket(SOCK_NONBLOCK, port);
        if (socket_ < 0 || ::listen(socket_, 128) != 0) {
            ADD_FAILURE() << "no silent loopback port";
            return;
        }
        port_ = port;
    }
    ~SilentPort()
    {
        if (socket_ >= 0)
            ::close(socket_);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    // 0 when it could not listen.
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Takes every connection made so far: for each, the first line it sent
    // (or "(nothing sent)"), so that a failure names the request.
    std::vector<std::string> connections()
    {
        for (;;) {
            const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            char bytes[200];
            const ssize_t got = ::recv(connection, bytes, sizeof bytes, MSG_DONTWAIT);
            std::string first = got > 0 ? std::string(bytes, static_cast<size_t>(got)) : "(nothing sent)";
            first = first.substr(0, first.find_first_of("\r\n"));
            for (char& c : first) {
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
                    c = '?';
            }
            seen_.push_back(first);
            ::close(connection);
        }
        return seen_;
    }

private:
    int socket_ = -1;
    int port_ = 0;
    std::vector<std::string> seen_;
};

} // namespace tesvara::test
