#pragma once

// A loopback port that takes connections, holds them and never answers, and
// tells whether the other side has given any up (a try that failed, a load
// given up at its time limit), as it happens: a thread of its own watches
// them for the object's life.
//
//   HoldingPort port;
//   ... a program fetches port.url("/feed.xml") ...
//   EXPECT_EQ(port.givenUp(), 0);

#include "support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace tesvara::test {

class HoldingPort {
public:
    HoldingPort()
    {
        listener_ = boundLoopbackSocket(0, port_);
        if (listener_ < 0 || ::listen(listener_, 64) != 0) {
            ADD_FAILURE() << "no loopback port";
            return;
        }
        watcher_ = std::thread([this] { watch(); });
    }
    ~HoldingPort()
    {
        stop_ = true;
        if (watcher_.joinable())
            watcher_.join();
        for (int connection : connections_)
            ::close(connection);
        if (listener_ >= 0)
            ::close(listener_);
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int connections() const { return accepted_; }
    // Connections the other side closed: tries that gave up.
    int givenUp() const { return givenUp_; }

private:
    void watch()
    {
        while (!stop_) {
            std::vector<pollfd> looks = {{listener_, POLLIN, 0}};
            for (int connection : connections_)
                looks.push_back({connection, POLLIN, 0});
            if (::poll(looks.data(), looks.size(), 20) <= 0)
                continue;
            if (looks[0].revents & POLLIN) {
                const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0) {
                    connections_.push_back(connection);
                    ++accepted_;
                }
            }
            for (size_t i = 1; i < looks.size(); ++i) {
                if (!(looks[i].revents & (POLLIN | POLLHUP)))
                    continue;
                char bytes[4096];
                const ssize_t got = ::recv(looks[i].fd, bytes, sizeof bytes, MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    ::close(looks[i].fd);
                    connections_.erase(std::find(connections_.begin(), connections_.end(), looks[i].fd));
                    ++givenUp_;
                }
            }
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::vector<int> connections_;
    std::atomic<int> accepted_{0};
    std::atomic<int> givenUp_{0};
    std::atomic<bool> stop_{false};
    std::thread watcher_;
};

} // namespace tesvara::test
