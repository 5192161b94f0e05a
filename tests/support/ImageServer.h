#pragma once

// A loopback server of image files for the bitmap loader's tests: answers
// are registered per path, any path can be held until the test lets it go,
// and every request is recorded (arrival order, hits, concurrency, headers).
// Also runs the manual program queue until a condition holds.

#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "support/PlatformTesting.h"
#include "support/LoopbackServer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tesvara::test {

class ImageServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "application/octet-stream";
    };

    ImageServer()
    {
        // Room for every held request at once, and more.
        loopback_.server().new_task_queue = [] { return new httplib::ThreadPool(24); };
        loopback_.server().Get(".*", [this](const httplib::Request& request,
                                            httplib::Response& response) {
            handle(request, response);
        });
        loopback_.start();
    }

    ~ImageServer() { releaseAll(); }

    void serve(const std::string& path, const std::vector<uint8_t>& body,
               const std::string& contentType = "application/octet-stream", int status = 200)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[path] = Answer{status, std::string(body.begin(), body.end()), contentType};
    }

    // Requests for the path wait until release(path) or releaseAll().
    void hold(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.insert(path);
    }
    // The answer for the path sends its first `bytes` (with the whole
    // length announced) and the rest after release(path) or releaseAll().
    void holdAfter(const std::string& path, size_t bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        heldAfter_[path] = bytes;
    }
    void release(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.erase(path);
        heldAfter_.erase(path);
        changed_.notify_all();
    }
    void releaseAll()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.clear();
        heldAfter_.clear();
        changed_.notify_all();
    }

    std::wstring url(const std::string& path, const std::string& host = "127.0.0.1") const
    {
        return fromUtf8("http://" + host + ":" + std::to_string(loopback_.port()) + path);
    }

    int hits(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count(arrivals_.begin(), arrivals_.end(), path));
    }
    std::vector<std::string> arrivals()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return arrivals_;
    }
    size_t arrivalCount()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return arrivals_.size();
    }
    int maxConcurrent()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return maxActive_;
    }
    // The value of a header in the last request for the path; "-" when absent.
    std::string lastHeader(const std::string& path, const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = headers_.find(path);
        if (found == headers_.end())
            return "-";
        const auto value = found->second.find(name);
        return value == found->second.end() ? "-" : value->second;
    }

private:
    void handle(const httplib::Request& request, httplib::Response& response)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        arrivals_.push_back(request.path);
        headers_[request.path] = request.headers;
        maxActive_ = std::max(maxActive_, ++active_);
        changed_.wait(lock, [&] { return held_.count(request.path) == 0; });
        --active_;
        const auto found = answers_.find(request.path);
        if (found == answers_.end()) {
            response.status = 404;
            return;
        }
        response.status = found->second.status;
        if (heldAfter_.count(request.path) == 0) {
            response.set_content(found->second.body, found->second.contentType.c_str());
            return;
        }
        const std::string body = found->second.body;
        const std::string path = request.path;
        response.set_content_provider(
            body.size(), found->second.contentType.c_str(),
            [this, body, path](size_t offset, size_t length, httplib::DataSink& sink) {
                std::unique_lock<std::mutex> held(mutex_);
                const auto split = heldAfter_.find(path);
                if (split != heldAfter_.end() && offset < split->second) {
                    length = std::min(length, split->second - offset);
                } else {
                    changed_.wait(held, [&] { return heldAfter_.count(path) == 0; });
                }
                held.unlock();
                sink.write(body.data() + offset, length);
                return true;
            });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Answer> answers_;
    std::set<std::string> held_;
    std::map<std::string, size_t> heldAfter_;
    std::vector<std::string> arrivals_;
    std::map<std::string, httplib::Headers> headers_;
    int active_ = 0;
    int maxActive_ = 0;
    // Last, so its threads stop before the members they use go.
    LoopbackServer loopback_;
};

} // namespace tesvara::test
