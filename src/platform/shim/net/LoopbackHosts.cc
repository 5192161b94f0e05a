/*
 * Decides for each URL whether a request may go out and where it connects, from one table of host
 * names and ports. The table is filled from the environment on first use, then changed by map()
 * and clear(), and route() looks the URL's host up in it. Names are lowercased on entry and on
 * lookup, so both sides must keep doing so to match.
 */
#include "platform/shim/net/LoopbackHosts.h"

#include <boost/thread/mutex.hpp>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

namespace tesvara::shim {

namespace {

// Never destroyed: the network thread reads them until the process ends.
boost::mutex& hostsMutex()
{
    static boost::mutex* mutex = new boost::mutex;
    return *mutex;
}

std::string lowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The hosts a program's environment maps, for a test that runs it as a
// child: "host=port" entries separated by commas. Entries that do not read
// are left out.
void mapFromEnvironment(std::map<std::string, int>& mapped)
{
    const char* value = std::getenv("TESVARA_LOOPBACK_HOSTS");
    if (!value)
        return;
    std::stringstream entries(value);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        const size_t equals = entry.find('=');
        if (equals == 0 || equals == std::string::npos)
            continue;
        char* end = nullptr;
        const long port = std::strtol(entry.c_str() + equals + 1, &end, 10);
        // Text after the digits leaves *end non-zero, so "a.test=80x" is dropped; so are
        // "a.test=", which reads as port 0, and "a.test=70000".
        if (*end || port <= 0 || port > 65535)
            continue;
        mapped[lowerAscii(entry.substr(0, equals))] = static_cast<int>(port);
    }
}

std::map<std::string, int>& hosts()
{
    // Callers hold hostsMutex(). The environment is read only once, so its entries do not come
    // back after clear().
    static std::map<std::string, int>* mapped = [] {
        auto made = new std::map<std::string, int>;
        mapFromEnvironment(*made);
        return made;
    }();
    return *mapped;
}

bool hostOf(const std::string& url, std::string& host)
{
    CURLU* parsed = curl_url();
    if (!parsed)
        return false;
    char* part = nullptr;
    const bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK
        && curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK;
    if (ok)
        host = lowerAscii(part);
    // The host was copied above, so libcurl's string can go; on failure it may still be null,
    // which curl_free accepts.
    curl_free(part);
    curl_url_cleanup(parsed);
    return ok;
}

// Names under "localhost" are this machine's too, as libcurl resolves them.
bool isLoopback(const std::string& host)
{
    static const std::string localSuffix = ".localhost";
    // libcurl returns an IPv6 host with its brackets, hence "[::1]".
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]"
        || (host.size() > localSuffix.size()
            && host.compare(host.size() - localSuffix.size(), localSuffix.size(), localSuffix) == 0);
}

} // namespace

void LoopbackHosts::map(const std::string& host, int port)
{
    boost::mutex::scoped_lock lock(hostsMutex());
    hosts()[lowerAscii(host)] = port;
}

void LoopbackHosts::clear()
{
    boost::mutex::scoped_lock lock(hostsMutex());
    hosts().clear();
}

bool LoopbackHosts::route(const std::string& url, std::string& connectTo)
{
    connectTo.clear();
    boost::mutex::scoped_lock lock(hostsMutex());
    if (hosts().empty())
        return true;
    std::string host;
    if (!hostOf(url, host))
        return false;
    const auto found = hosts().find(host);
    if (found != hosts().end()) {
        connectTo = host + "::127.0.0.1:" + std::to_string(found->second);
        return true;
    }
    return isLoopback(host);
}

} // namespace tesvara::shim
