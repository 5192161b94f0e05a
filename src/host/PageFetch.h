#pragma once

#include <curl/curl.h>

#include <chrono>
#include <string>

namespace tesvara::host {

// One fetch of a page's bytes, of the kinds PageLoader.h names: a file, a
// folder's listing page or "about:blank" is read at once; an http or https
// page is a transfer of the network library, which its owner drives (alone,
// or beside other transfers) and which ends by the deadline at the latest.
class PageFetch {
public:
    struct Result {
        bool loaded = false;
        std::string bytes;
        // The HTTP answer's Content-Type (empty for others).
        std::string contentType;
        // Why it was not loaded, in words.
        std::string reason;
        // It was not loaded because its deadline came first.
        bool outOfTime = false;
    };

    PageFetch(const std::wstring& url, std::chrono::steady_clock::time_point deadline);
    ~PageFetch();
    PageFetch(const PageFetch&) = delete;
    PageFetch& operator=(const PageFetch&) = delete;

    // The transfer still to run; null once the fetch has ended.
    CURL* transfer() const { return ended_ ? nullptr : easy_; }
    // The transfer ended with the library's answer.
    void finish(CURLcode code);
    Result& result() { return result_; }

private:
    void read(const std::wstring& url);
    // Sets up the transfer; false, with the reason, when it cannot be made.
    bool prepareHttp(const std::string& url);

    const std::chrono::steady_clock::time_point deadline_;
    CURL* easy_ = nullptr;
    curl_slist* connectTo_ = nullptr;
    bool ended_ = false;
    Result result_;
};

} // namespace tesvara::host
