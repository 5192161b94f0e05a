#pragma once

// A loopback server that serves fixture files under paths of its own and
// counts the requests of each path; other paths answer 404:
//
//   FeedServer server({{"/feeds/harbour.xml", "feeds/rss2-enclosures.xml"}});
//   server.url("/feeds/harbour.xml");  server.requests("/feeds/harbour.xml");
//   server.setContentType("/feeds/harbour.xml", "text/xml; charset=koi8-r");
//   server.setStatus("/feeds/harbour.xml", 503);  // until setStatus(path, 0)

#include "support/FeedFixtures.h"
#include "support/LoopbackServer.h"

#include <map>
#include <mutex>
#include <string>

namespace tesvara::test {

class FeedServer {
public:
    // Path on the server -> fixture name.
    explicit FeedServer(const std::map<std::string, std::string>& files)
    {
        for (const auto& file : files)
            bodies_[file.first] = fixtureText(file.second);
        // One route for every path: the answers are looked up here.
        server_.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++requests_[request.path];
            const auto found = bodies_.find(request.path);
            const auto failing = statuses_.find(request.path);
            if (failing != statuses_.end()) {
                response.status = failing->second;
                return;
            }
            if (found == bodies_.end()) {
                response.status = 404;
                return;
            }
            const bool html = request.path.size() > 5 && request.path.compare(request.path.size() - 5, 5, ".html") == 0;
            const auto type = contentTypes_.find(request.path);
            response.set_content(found->second, type != contentTypes_.end() ? type->second
                                                : html                       ? "text/html"
                                                                             : "application/xml");
        });
        server_.start();
        // httplib sets up its one-time state on the first request it answers;
        // answering one here keeps that out of the tests' concurrent loads.
        httplib::Client("127.0.0.1", server_.port()).Get("/");
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
    }

    std::string url(const std::string& path) const { return server_.url(path); }
    std::wstring wurl(const std::string& path) const { return fromUtf8(server_.url(path)); }
    // The Content-Type the path is served with, in place of the one its
    // name suggests.
    void setContentType(const std::string& path, const std::string& type)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        contentTypes_[path] = type;
    }
    // The path answers with the status and no body until cleared (0).
    void setStatus(const std::string& path, int status)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (status)
            statuses_[path] = status;
        else
            statuses_.erase(path);
    }
    int requests(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_[path];
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> bodies_;
    std::map<std::string, std::string> contentTypes_;
    std::map<std::string, int> statuses_;
    std::map<std::string, int> requests_;
    // Last, so its threads stop before the members they use go.
    LoopbackServer server_;
};

} // namespace tesvara::test
