#pragma once

// A loopback server of a page of frames whose server, once asked for a
// frame, trickles a byte every 50 ms (within the low-speed rule, for as
// long as the time cap lets it), never answers, or answers 404, until the
// server goes. It keeps the paths of the frames it was asked for, and of
// the trickling ones the other side gave up. The page may hold more: the
// feed it announces in its head, pictures and frames elsewhere in its body.
//
//   SlowFramesServer frames(false);
//   ... open frames.pageUrl() in a tab ...
//   frames.waitUntilAskedFor("/frame-1.html");

#include "support/LoopbackServer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace tesvara::test {

class SlowFramesServer {
public:
    // How the server of a frame answers.
    enum Frame { Silent, Trickling, Missing };

    // Three frames, all trickling or all silent.
    explicit SlowFramesServer(bool trickle) : SlowFramesServer(std::vector<Frame>(3, trickle ? Trickling : Silent)) {}
    // These frames in order (the first is "/frame-1.html"), after `body` in
    // the page's body; `head` goes in its head.
    explicit SlowFramesServer(const std::vector<Frame>& frames, const std::string& head = std::string(),
                              const std::string& body = std::string())
        : frames_(frames)
    {
        std::string page = "<!DOCTYPE html><html><head><title>Frames</title>" + head + "</head><body><h1>Frames</h1>"
                           + body;
        for (size_t n = 1; n <= frames.size(); ++n)
            page += "<iframe src=\"/frame-" + std::to_string(n) + ".html\"></iframe>";
        page += "</body></html>";
        server_.server().Get("/page.html", [page](const httplib::Request&, httplib::Response& response) {
            response.set_content(page, "text/html");
        });
        server_.server().Get("/frame-([0-9]+)\\.html", [this](const httplib::Request& request,
                                                              httplib::Response& response) {
            const size_t n = std::strtoul(request.matches[1].str().c_str(), nullptr, 10);
            std::unique_lock<std::mutex> lock(mutex_);
            asked_.push_back(request.path);
            changed_.notify_all();
            const Frame kind = n >= 1 && n <= frames_.size() ? frames_[n - 1] : Missing;
            if (kind == Missing) {
                response.status = 404;
                return;
            }
            if (kind == Silent) {
                changed_.wait(lock, [this] { return gone_; });
                return;
            }
            lock.unlock();
            const std::string path = request.path;
            response.set_chunked_content_provider("text/html", [this, path](size_t offset, httplib::DataSink& sink) {
                std::unique_lock<std::mutex> held(mutex_);
                if (offset > 0 && changed_.wait_for(held, std::chrono::milliseconds(50), [this] { return gone_; }))
                    return false;
                if (sink.write(offset == 0 ? "<" : "p", 1))
                    return true;
                givenUp_.push_back(path);
                return false;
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
    // Waits, up to the time, until every frame was asked for.
    bool waitUntilAllAskedFor(double seconds = 120)
    {
        for (size_t n = 1; n <= frames_.size(); ++n) {
            if (!waitUntilAskedFor("/frame-" + std::to_string(n) + ".html", seconds))
                return false;
        }
        return true;
    }
    // The frames asked for so far, in order.
    std::vector<std::string> asked()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }
    // The trickling frames whose transfer the other side ended, in order.
    std::vector<std::string> givenUp()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return givenUp_;
    }

private:
    const std::vector<Frame> frames_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> asked_;
    std::vector<std::string> givenUp_;
    bool gone_ = false;
    // Stops first, once the handlers are let go.
    LoopbackServer server_;
};

} // namespace tesvara::test
