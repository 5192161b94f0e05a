#pragma once

// A loopback server of a page of three frames whose server, once asked for
// a frame, trickles a byte every 50 ms (within the low-speed rule, for as
// long as the time cap lets it) or never answers, until the server goes. It
// keeps the paths of the frames it was asked for.
//
//   SlowFramesServer frames(false);
//   ... open frames.pageUrl() in a tab ...
//   frames.waitUntilAskedFor("/frame-1.html");

#include "support/LoopbackServer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace tesvara::test {

class SlowFramesServer {
public:
    explicit SlowFramesServer(bool trickle)
    {
        server_.server().Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!DOCTYPE html><html><body><h1>Three frames</h1>"
                                 "<iframe src=\"/frame-1.html\"></iframe><iframe src=\"/frame-2.html\"></iframe>"
                                 "<iframe src=\"/frame-3.html\"></iframe></body></html>",
                                 "text/html");
        });
        server_.server().Get("/frame-.*", [this, trickle](const httplib::Request& request,
                                                          httplib::Response& response) {
            std::unique_lock<std::mutex> lock(mutex_);
            asked_.push_back(request.path);
            changed_.notify_all();
            if (!trickle) {
                changed_.wait(lock, [this] { return gone_; });
                return;
            }
            lock.unlock();
            response.set_chunked_content_provider("text/html", [this](size_t offset, httplib::DataSink& sink) {
                std::unique_lock<std::mutex> held(mutex_);
                if (offset > 0 && changed_.wait_for(held, std::chrono::milliseconds(50), [this] { return gone_; }))
                    return false;
                return sink.write(offset == 0 ? "<" : "p", 1);
            });
        });
        server_.start();
    }
    ~SlowFramesServer()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            gone_ = true;
        }
        changed_.notify_all();
        server_.stop();
    }
    SlowFramesServer(const SlowFramesServer&) = delete;
    SlowFramesServer& operator=(const SlowFramesServer&) = delete;

    std::string pageUrl() const { return server_.url("/page.html"); }
    // The n-th (from 1) of its frames.
    std::string frameUrl(int n) const { return server_.url("/frame-" + std::to_string(n) + ".html"); }
    // Waits, up to the time, until the frame at that path was asked for.
    bool waitUntilAskedFor(const std::string& path, double seconds = 120)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
            return std::find(asked_.begin(), asked_.end(), path) != asked_.end();
        });
    }
    // The frames asked for so far, in order.
    std::vector<std::string> asked()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> asked_;
    bool gone_ = false;
    // Stops first, once the handlers are let go.
    LoopbackServer server_;
};

} // namespace tesvara::test
