#include "host/PageLoader.h"

#include "host/FolderListingPage.h"
#include "platform/shim/base/Utf8.h"
#include "platform/shim/net/LocalFile.h"
#include "platform/shim/net/LoopbackHosts.h"
#include "platform/shim/net/TransferFailure.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <cwchar>
#include <string>
#include <vector>

namespace tesvara::host {

namespace {

bool startsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

size_t collect(char* data, size_t size, size_t count, void* target)
{
    auto* bytes = static_cast<std::string*>(target);
    const size_t length = size * count;
    if (bytes->size() + length > PageLoader::kMaxPageBytes)
        return 0; // aborts the transfer
    bytes->append(data, length);
    return length;
}

// PageLoader::kMaxLoadSeconds, or what TESVARA_PAGE_LOAD_SECONDS sets.
long maxLoadSeconds()
{
    static const long seconds
        = shim::secondsFromEnvironment("TESVARA_PAGE_LOAD_SECONDS", PageLoader::kMaxLoadSeconds);
    return seconds;
}

// Asked by the library while a transfer runs; a non-zero answer ends it.
int askStopped(void* bounds, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* page = static_cast<const PageLoader::Bounds*>(bounds);
    return page->stopped && page->stopped() ? 1 : 0;
}

bool fetchHttp(const std::string& url, std::string& bytes, std::string& reason, std::string& contentType,
               const PageLoader::Bounds& bounds)
{
    // The test form's host map: a mapped host is reached on loopback, and
    // while hosts are mapped no other host is reached at all.
    std::string rule;
    if (!shim::LoopbackHosts::route(url, rule)) {
        reason = "the host is not on the test form's host map";
        return false;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
        reason = "the network library could not start";
        return false;
    }
    curl_slist* connectTo = rule.empty() ? nullptr : curl_slist_append(nullptr, rule.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, rule.empty() ? nullptr : "*");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
    // A redirect from a mapped host could lead off the map: not followed.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, rule.empty() ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A server that stalls fails as it does for the viewer's own requests;
    // one that trickles a byte a second or more fails at the time cap.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, shim::lowSpeedSeconds());
    // What is left of the page's time; at least a millisecond, as none means
    // no limit to the library.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(bounds.deadline
                                                                            - std::chrono::steady_clock::now());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(left.count(), 1)));
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, askStopped);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &bounds);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const char* type = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        contentType = type;
    const std::string way = shim::noAnswerWay(easy, code);
    curl_easy_cleanup(easy);
    curl_slist_free_all(connectTo);
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        reason = "stopped";
        return false;
    }
    if (code == CURLE_WRITE_ERROR) {
        reason = "the page is larger than " + std::to_string(PageLoader::kMaxPageBytes >> 20) + " MB";
        return false;
    }
    // The words the viewer uses for its pictures; the library's own words
    // otherwise, not its error buffer: that names the address, query
    // included.
    if (code != CURLE_OK) {
        reason = way.empty() ? curl_easy_strerror(code) : "no answer from the server (" + way + ")";
        return false;
    }
    if (status < 200 || status >= 300) {
        reason = shim::httpStatusCause(status);
        return false;
    }
    return true;
}

// Decodes %XX escapes of a file URL's path.
std::string unescape(const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            plain += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

} // namespace

std::string PageLoader::localPath(const std::wstring& url)
{
    if (startsWith(url, L"file://localhost/"))
        return unescape(shim::utf8FromWide(url.substr(16)));
    if (startsWith(url, L"file:///"))
        return unescape(shim::utf8FromWide(url.substr(7)));
    if (startsWith(url, L"/"))
        return shim::utf8FromWide(url);
    return {};
}

std::chrono::steady_clock::time_point PageLoader::deadlineFromNow()
{
    return std::chrono::steady_clock::now() + std::chrono::seconds(maxLoadSeconds());
}

bool PageLoader::load(const std::wstring& url, std::string& bytes, std::string* reason, std::string* contentType,
                      const Bounds* bounds)
{
    std::string why, type;
    const bool loaded = fetch(url, bytes, why, type, bounds ? *bounds : Bounds{deadlineFromNow(), {}});
    if (!loaded && reason)
        *reason = why;
    if (contentType)
        *contentType = type;
    return loaded;
}

bool PageLoader::fetch(const std::wstring& url, std::string& bytes, std::string& reason, std::string& contentType,
                       const Bounds& bounds)
{
    bytes.clear();
    if (url == L"about:blank")
        return true;
    if (startsWith(url, L"http://") || startsWith(url, L"https://"))
        return fetchHttp(shim::utf8FromWide(url), bytes, reason, contentType, bounds);
    // A folder shows as its listing page.
    std::string folder;
    if (FolderListingPage::folderOfUrl(url, folder)) {
        if (FolderListingPage::html(folder, bytes))
            return true;
        reason = "no such folder";
        return false;
    }
    const std::string path = localPath(url);
    if (path.empty()) {
        reason = "only http, https and local files are opened";
        return false;
    }
    if (FolderListingPage::html(path, bytes))
        return true;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxPageBytes) {
        reason = "the file is larger than " + std::to_string(kMaxPageBytes >> 20) + " MB";
        return false;
    }
    std::vector<char> read;
    if (!shim::readRegularFile(path, kMaxPageBytes, read)) {
        reason = "the file cannot be read";
        return false;
    }
    bytes.assign(read.begin(), read.end());
    return true;
}

std::wstring PageLoader::resolve(const std::wstring& base, const std::wstring& reference)
{
    const size_t scheme = reference.find(L':');
    const size_t firstSlash = reference.find(L'/');
    if (scheme != std::wstring::npos && (firstSlash == std::wstring::npos || scheme < firstSlash))
        return reference;
    if (reference.empty())
        return base;
    size_t pathStart = 0;
    const size_t authority = base.find(L"://");
    if (authority != std::wstring::npos) {
        pathStart = base.find(L'/', authority + 3);
        if (pathStart == std::wstring::npos)
            pathStart = base.size();
    }
    if (reference[0] == L'/')
        return base.substr(0, pathStart) + reference;
    const size_t end = base.find_first_of(L"?#", pathStart);
    const std::wstring path = base.substr(0, end);
    const size_t lastSlash = path.rfind(L'/');
    if (lastSlash == std::wstring::npos || lastSlash < pathStart)
        return path + L"/" + reference;
    return path.substr(0, lastSlash + 1) + reference;
}

} // namespace tesvara::host
