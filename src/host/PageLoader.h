#pragma once

#include <chrono>
#include <string>

namespace tesvara::host {

// Fetches the pages a tab shows: "about:blank", files (a "file://" URL or
// an absolute path), the listing page of a folder, and HTTP.
class PageLoader {
public:
    // The most bytes of one page.
    static constexpr size_t kMaxPageBytes = 8 * 1024 * 1024;
    // The longest a page's load may take, however its server paces it
    // (tests shorten it with TESVARA_PAGE_LOAD_SECONDS).
    static constexpr long kMaxLoadSeconds = 120;

    // The deadline of a page whose load begins now: kMaxLoadSeconds on.
    static std::chrono::steady_clock::time_point deadlineFromNow();

    // The page's bytes, fetched there and then; false when it cannot be
    // fetched (a missing file, an HTTP failure or error status, an unknown
    // scheme, a larger page) or not within kMaxLoadSeconds, with the reason
    // in words in `reason` when one is given. `contentType`, when given,
    // gets the HTTP answer's Content-Type (empty for others). A tab fetches
    // its pages beside its thread instead (PageTransfers.h).
    static bool load(const std::wstring& url, std::string& bytes, std::string* reason = nullptr,
                     std::string* contentType = nullptr);
    // The address of reference as written in a page at base: an absolute
    // URL stays as it is; a path starting with "/" goes under base's origin;
    // any other replaces the last step of base's path.
    static std::wstring resolve(const std::wstring& base, const std::wstring& reference);
    // Whether the address is fetched over the network: http or https.
    static bool isWebAddress(const std::wstring& url);
    // The local path of a "file:" URL ("file:///path" or
    // "file://localhost/path", percent-decoded) or of an absolute path;
    // empty for others (another host's files among them).
    static std::string localPath(const std::wstring& url);
};

} // namespace tesvara::host
