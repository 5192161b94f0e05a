#include "platform/shim/net/LoopbackHosts.h"

#include <boost/thread/mutex.hpp>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace tesvara::shim {

namespace {

// Never destroyed: the network thread reads them until the process ends.
boost::mutex& hostsMutex()
{
    static boost::mutex* mutex = new boost::mutex;
    return *mutex;
}

std::map<std::string, int>& hosts()
{
    static std::map<std::string, int>* mapped = new std::map<std::string, int>;
    return *mapped;
}

std::string lowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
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
    curl_free(part);
    curl_url_cleanup(parsed);
    return ok;
}

bool isLoopback(const std::string& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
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
