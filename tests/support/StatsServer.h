#pragma once

// A loopback stand-in for the update server and the event server of the
// usage reports: it answers the usage report, the welcome report, the launch
// ping, the stream configuration and the activity upload, and records every
// request with its headers. install() makes it every reporting server of the
// developer configuration.
//
//   test::StatsServer server;
//   server.install();
//   server.setReportReply(test::StatsServer::reportReply("1", "1.9.0.1", url, signature));
//   ... server.requestsTo(test::StatsServer::reportPath) ...

#include "support/LoopbackServer.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tesvara::test {

// Marks the installation of the process-wide preference store (opened here
// when it is not yet) as welcomed for this build, so that a service start
// opens no welcome page and sends no welcome report: for tests of other
// things that start the services.
void markWelcomed();

// The stored form of the reports: a fixed 10-byte gzip header, then raw
// deflate data that must end where the bytes end (no trailer), inflated.
std::string inflateHeaderedDeflate(const std::string& bytes);
// The report document inside a "data=" form body.
std::string documentOfFormBody(const std::string& body);

class StatsServer {
public:
    static const char* const reportPath;
    static const char* const welcomePath;
    static const char* const pingPath;
    static const char* const configPath; // followed by the installation id
    static const char* const logPath;    // followed by the installation id
    static const char* const welcomePagePath;

    struct Request {
        std::string method;
        std::string path;
        // Query parameters, decoded.
        std::map<std::string, std::string> query;
        // In the order they came.
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // A report's form body decoded to its document; an upload's text.
        std::string document;

        std::string header(const std::string& name) const;
        // The names of the elements of an activity upload, one per event
        // line, in order ("show", "hide" ...).
        std::vector<std::string> eventNames() const;
    };

    StatsServer();

    // Makes this server the update server, the event server and the product
    // site of the configuration (which it replaces).
    void install() const;
    // The configuration that does so, as the text of a "config.xml".
    std::string configXml() const;
    std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    int port() const { return server_.port(); }
    std::string url(const std::string& path) const { return server_.url(path); }

    // A reply document with the elements given (an empty text leaves one out).
    static std::string reportReply(const std::string& result, const std::string& version = std::string(),
                                   const std::string& updateUrl = std::string(),
                                   const std::string& signature = std::string());
    static std::string welcomeReply(const std::string& pid, const std::string& openSearchHref = std::string());

    void setReportReply(const std::string& xml, int status = 200);
    void setWelcomeReply(const std::string& xml, int status = 200);
    // Served at the configuration path of any installation.
    void setConfig(const std::string& xml, int status = 200);

    std::vector<Request> requests();
    std::vector<Request> requestsTo(const std::string& pathPrefix);
    void clearRequests();

private:
    struct Reply {
        std::string body;
        int status = 200;
    };
    void serve(const httplib::Request& request, httplib::Response& response);

    LoopbackServer server_;
    std::mutex mutex_;
    Reply report_;
    Reply welcome_;
    Reply config_;
    std::vector<Request> requests_;
};

} // namespace tesvara::test
