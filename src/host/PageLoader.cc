/*
 * Gets a page's bytes on the calling thread and works on addresses as text. A load gives one
 * PageFetch a deadline, runs its transfer if there is one, and hands over what it holds. The
 * address functions touch neither disk nor network.
 */
#include "host/PageLoader.h"

#include "host/PageFetch.h"
#include "platform/shim/base/Utf8.h"
#include "platform/shim/net/TransferFailure.h"

#include <cctype>
#include <cwchar>
#include <string>

namespace tesvara::host {

namespace {

bool startsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// PageLoader::kMaxLoadSeconds, or what TESVARA_PAGE_LOAD_SECONDS sets.
long maxLoadSeconds()
{
    // Worked out on the first call and kept while the process runs, so a variable changed later
    // has no effect.
    static const long seconds
        = shim::secondsFromEnvironment("TESVARA_PAGE_LOAD_SECONDS", PageLoader::kMaxLoadSeconds);
    return seconds;
}

// Decodes %XX escapes of a file URL's path.
std::string unescape(const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits are checked first because stoi throws on text that is no number; a "%" cut
        // short or followed by anything else is copied as it stands. "%2520" gives "%20", since
        // decoded text is not decoded again.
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

bool PageLoader::isWebAddress(const std::wstring& url)
{
    return startsWith(url, L"http://") || startsWith(url, L"https://");
}

std::string PageLoader::localPath(const std::wstring& url)
{
    // The prefix has 17 characters and the cut is at 16, so the path keeps its leading slash.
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

bool PageLoader::load(const std::wstring& url, std::string& bytes, std::string* reason, std::string* contentType)
{
    PageFetch fetch(url, deadlineFromNow());
    // A file, a folder or "about:blank" leaves no transfer: its result is already there. Otherwise
    // finish must come before the result is read.
    if (CURL* transfer = fetch.transfer())
        fetch.finish(curl_easy_perform(transfer));
    PageFetch::Result& result = fetch.result();
    bytes.swap(result.bytes);
    if (!result.loaded && reason)
        *reason = result.reason;
    if (contentType)
        *contentType = result.contentType;
    return result.loaded;
}

std::wstring PageLoader::resolve(const std::wstring& base, const std::wstring& reference)
{
    // A colon counts as a scheme's only before the first slash: "img/a:b.png" is relative.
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
