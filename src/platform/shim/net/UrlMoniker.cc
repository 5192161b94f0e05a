/*
 * Checks and normalises addresses, then starts transfers for them. The constructor is private, so
 * a moniker comes from create or createForFile, which return an empty pointer for input they
 * refuse. bindToStorage collects the request from the callback, wraps both in a Binding and hands
 * that to the shared NetSession.
 */
#include "platform/shim/net/UrlMoniker.h"

#include "platform/shim/net/Binding.h"
#include "platform/shim/net/NetSession.h"

#include <boost/make_shared.hpp>

#include <curl/curl.h>
#include <strings.h>

namespace tesvara::shim {

namespace {

// Spaces, controls and bytes outside ASCII are sent percent-encoded, as a
// browser sends them.
std::string escapeUrlBytes(const std::string& url)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        const unsigned char b = static_cast<unsigned char>(c);
        // A '%' passes unchanged, so text already encoded is not encoded twice: "a b%20c" becomes
        // "a%20b%20c".
        if (b <= 0x20 || b >= 0x7F) {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool isWellFormedHttpUrl(const std::string& url)
{
    CURLU* parsed = curl_url();
    if (!parsed)
        return false;
    bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* host = nullptr;
    // host stays null when the URL did not parse, which curl_free accepts, so both clean-up calls
    // run on either outcome.
    ok = ok && curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    curl_free(host);
    curl_url_cleanup(parsed);
    return ok;
}

} // namespace

boost::shared_ptr<UrlMoniker> UrlMoniker::create(const std::string& url)
{
    if (strncasecmp(url.c_str(), "http://", 7) != 0 && strncasecmp(url.c_str(), "https://", 8) != 0)
        return boost::shared_ptr<UrlMoniker>();
    // Escaping comes before the check, which would otherwise stop at an embedded NUL; that byte is
    // now "%00".
    const std::string escaped = escapeUrlBytes(url);
    if (!isWellFormedHttpUrl(escaped))
        return boost::shared_ptr<UrlMoniker>();
    return boost::shared_ptr<UrlMoniker>(new UrlMoniker(escaped, false));
}

boost::shared_ptr<UrlMoniker> UrlMoniker::createForFile(const std::string& path)
{
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return boost::shared_ptr<UrlMoniker>();
    return boost::shared_ptr<UrlMoniker>(new UrlMoniker(path, true));
}

bool UrlMoniker::bindToStorage(const boost::shared_ptr<BindStatusCallback>& callback, const Poster& poster)
{
    if (!callback || !poster)
        return false;
    Binding::Request request;
    request.url = url_;
    request.localFile = localFile_;
    if (!callback->getBindInfo(request.info))
        return false;
    if (!localFile_)
        request.extraHeaders = callback->beginningTransaction();

    // The request is moved into the binding, so the callback must have filled it in by now.
    const auto binding = boost::make_shared<Binding>(callback, poster, std::move(request));
    // The callback gets the binding before the session starts it, so it can already abort when the
    // first event arrives.
    callback->onStartBinding(binding);
    NetSession::instance().start(binding);
    return true;
}

} // namespace tesvara::shim
