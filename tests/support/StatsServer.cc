/*
 * Runs a loopback HTTP server that records what the reporting code sends and answers with canned
 * XML. The constructor seeds the three replies and routes GET and POST requests to serve(), which
 * decodes each request, then stores it and picks the reply by path. Form bodies pass through
 * documentOfFormBody() and inflateHeaderedDeflate(), whose expectations fail the running test when
 * the encoding is off. The replies and the request list are shared between the server's handlers
 * and the test, so after start-up they are touched only under the mutex. Call install() before the
 * code under test reads its server names.
 */
#include "support/StatsServer.h"

#include "core/utils/Base64.h"
#include "core/utils/ConfigManager.h"
#include "core/utils/HtmlText.h"
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CXmlDomDocument.h"
#include "stats/Stats.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>

namespace tesvara::test {

const char* const StatsServer::reportPath = "/cgi-bin/v5.php";
const char* const StatsServer::welcomePath = "/cgi-bin/welcome6.php";
const char* const StatsServer::pingPath = "/cgi-bin/launchPing.php";
const char* const StatsServer::configPath = "/emberlin/config/";
const char* const StatsServer::logPath = "/emberlin/log/";
const char* const StatsServer::welcomePagePath = "/welcome/";

void markWelcomed()
{
    Storage* storage = Storage::getInstance();
    storage->open();
    storage->setValue(L"Prefs", L"Misc", L"Version", fromUtf8(Stats::buildVersion));
}

std::string inflateHeaderedDeflate(const std::string& bytes)
{
    const unsigned char header[10] = {31, 139, 8, 0, 0, 0, 0, 0, 0, 11};
    EXPECT_GE(bytes.size(), 10u);
    // The expectation above only records a failure and goes on, so this return keeps the size
    // minus 10 further down from wrapping around.
    if (bytes.size() < 10)
        return std::string();
    EXPECT_EQ(bytes.compare(0, 10, std::string(reinterpret_cast<const char*>(header), 10)), 0);
    z_stream z = {};
    // Negative window bits make zlib expect raw deflate data, with no header or checksum of its
    // own; the ten header bytes are skipped by hand.
    EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + 10));
    z.avail_in = static_cast<uInt>(bytes.size() - 10);
    std::string out;
    int result = Z_OK;
    // Each pass offers a fresh 4096-byte buffer, so 10000 bytes of output come as 4096, 4096 and
    // 1808. Truncated input ends the loop too: with no progress possible, inflate returns an error
    // instead of Z_OK.
    while (result == Z_OK) {
        char buffer[4096];
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    EXPECT_EQ(result, Z_STREAM_END);
    // A usual gzip trailer, checksum and length, would leave 8 bytes here and fail.
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the deflate data";
    inflateEnd(&z);
    return out;
}

std::string documentOfFormBody(const std::string& body)
{
    EXPECT_EQ(body.compare(0, 5, "data="), 0);
    const std::string encoded = body.substr(5);
    // These three base64 characters must arrive percent-encoded, "+" as "%2B" for instance,
    // because form decoding reads a bare "+" as a space.
    EXPECT_EQ(encoded.find_first_of("+/="), std::string::npos) << encoded;
    return inflateHeaderedDeflate(base64Decode(urlDecodeUtf8(encoded), '='));
}

std::string StatsServer::Request::header(const std::string& name) const
{
    // Names match in any case and the first match wins. A missing header and an empty one both
    // give an empty string.
    for (const auto& entry : headers)
        if (equalsIgnoreCase(entry.first, name))
            return entry.second;
    return std::string();
}

std::vector<std::string> StatsServer::Request::eventNames() const
{
    // The events are the lines between the cookie and the end tag.
    std::vector<std::string> names;
    std::istringstream lines(document);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] != '<' || line.compare(0, 2, "<?") == 0 || line.compare(0, 2, "</") == 0 ||
            line.compare(0, 13, "<userActivity") == 0)
            continue;
        // For a line starting "<show " the search finds index 5, so 4 characters from index 1 give
        // "show".
        names.push_back(line.substr(1, line.find_first_of(" />") - 1));
    }
    return names;
}

StatsServer::StatsServer()
{
    report_.body = reportReply("1");
    welcome_.body = welcomeReply(std::string());
    config_.body = "<emConfig duration=\"86400\"/>";
    server_.server().Get(".*", [this](const httplib::Request& q, httplib::Response& r) { serve(q, r); });
    server_.server().Post(".*", [this](const httplib::Request& q, httplib::Response& r) { serve(q, r); });
    // Starting comes last, so no request can meet a missing handler or an unset reply.
    server_.start();
}

std::string StatsServer::configXml() const
{
    const std::string h = host();
    return "<Tesvara><Stats><UpdateServer>" + h + "</UpdateServer><EventServer>" + h + "</EventServer><ProductSite>" +
           h + "</ProductSite></Stats></Tesvara>";
}

void StatsServer::install() const
{
    const std::string text = configXml();
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(text.begin(), text.end())));
}

std::string StatsServer::reportReply(const std::string& result, const std::string& version,
                                     const std::string& updateUrl, const std::string& signature)
{
    std::string xml = "<reply>";
    if (!result.empty())
        xml += "<result>" + result + "</result>";
    if (!version.empty())
        xml += "<version>" + version + "</version>";
    // Only the URL is escaped, as its query may hold "&"; the other texts go in as given and must
    // already be valid XML text.
    if (!updateUrl.empty())
        xml += "<updateUrl>" + toUtf8(xmlEscape(fromUtf8(updateUrl))) + "</updateUrl>";
    if (!signature.empty())
        xml += "<dsaSignature>" + signature + "</dsaSignature>";
    return xml + "</reply>";
}

std::string StatsServer::welcomeReply(const std::string& pid, const std::string& openSearchHref)
{
    std::string xml = "<welcome><ok/>";
    // Without a pid the whole partner element is left out, and openSearchHref is ignored.
    if (!pid.empty()) {
        xml += "<partner><pid>" + pid + "</pid>";
        if (!openSearchHref.empty())
            xml += "<openSearch href=\"" + toUtf8(xmlEscape(fromUtf8(openSearchHref))) + "\"/>";
        xml += "</partner>";
    }
    return xml + "</welcome>";
}

void StatsServer::setReportReply(const std::string& xml, int status)
{
    std::lock_guard<std::mutex> lock(mutex_);
    report_ = Reply{xml, status};
}

void StatsServer::setWelcomeReply(const std::string& xml, int status)
{
    std::lock_guard<std::mutex> lock(mutex_);
    welcome_ = Reply{xml, status};
}

void StatsServer::setConfig(const std::string& xml, int status)
{
    std::lock_guard<std::mutex> lock(mutex_);
    config_ = Reply{xml, status};
}

void StatsServer::serve(const httplib::Request& request, httplib::Response& response)
{
    Request recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    for (const auto& param : request.params)
        recorded.query[param.first] = param.second;
    for (const auto& header : request.headers)
        recorded.headers.emplace_back(header.first, header.second);
    recorded.body = request.body;
    // The type must match exactly; with a charset suffix the body would be kept undecoded.
    if (request.get_header_value("Content-Type") == "application/x-www-form-urlencoded" && !request.body.empty())
        recorded.document = documentOfFormBody(request.body);
    else
        recorded.document = request.body;

    // The lock lasts until the reply's body is copied, because the pointer below refers to a
    // member that a setter may replace.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(recorded);
    const Reply* reply = nullptr;
    if (request.path == reportPath)
        reply = &report_;
    else if (request.path == welcomePath)
        reply = &welcome_;
    else if (request.path.compare(0, std::string(configPath).size(), configPath) == 0)
        reply = &config_;
    if (reply) {
        response.status = reply->status;
        response.set_content(reply->body, "text/xml");
    } else {
        response.set_content("", "text/plain");
    }
}

std::vector<StatsServer::Request> StatsServer::requests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<StatsServer::Request> StatsServer::requestsTo(const std::string& pathPrefix)
{
    // A path shorter than the prefix doesn't match, and an empty prefix selects every request.
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Request> found;
    for (const Request& request : requests_)
        if (request.path.compare(0, pathPrefix.size(), pathPrefix) == 0)
            found.push_back(request);
    return found;
}

void StatsServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

} // namespace tesvara::test
