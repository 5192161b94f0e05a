#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <string>

namespace tesvara::host {

// One fetch of a page's bytes, of the kinds PageLoader.h names: a file, a
// folder's listing page or "about:blank" is read at once; an http or https
// page is a transfer of the network library, which its owner drives (alone,
// or beside other transfers) and which ends by the deadline at the latest,
// or as soon as the library next reads, writes or reports progress once its
// owner abandons it. Neither its end nor its removal from the library waits
// for a name lookup still under way: that ends on its own thread.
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

    // `abandoned`, when given, outlives the fetch; once it is set the
    // transfer ends at its next step, and its end says so.
    PageFetch(const std::wstring& url, std::chrono::steady_clock::time_point deadline,
              const std::atomic<bool>* abandoned = nullptr);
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
    static size_t collect(char* data, size_t size, size_t count, void* fetch);
    static int progress(void* fetch, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    bool isAbandoned() const { return abandoned_ && abandoned_->load(std::memory_order_relaxed); }

    const std::chrono::steady_clock::time_point deadline_;
    const std::atomic<bool>* const abandoned_;
    CURL* easy_ = nullptr;
    curl_slist* connectTo_ = nullptr;
    bool ended_ = false;
    Result result_;
};

} // namespace tesvara::host
