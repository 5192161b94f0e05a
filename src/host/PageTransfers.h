#pragma once

#include "host/PageFetch.h"

#include <boost/function.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tesvara::host {

// The fetches of one tab's pages and frames, beside the tab's thread: each
// starts at once and runs side by side with the others on one thread of
// their own (where a file is read too), until it ends or its deadline
// passes; then its end is told there. A fetch cancelled, or all of them
// stopped, ends at once, whatever its server does.
class PageTransfers {
public:
    // Told on the transfers' thread; it should only hand the result on.
    typedef boost::function<void(PageFetch::Result& result)> Done;

    PageTransfers();
    // Stops.
    ~PageTransfers();
    PageTransfers(const PageTransfers&) = delete;
    PageTransfers& operator=(const PageTransfers&) = delete;

    // Any thread. Starts the fetch of url, to end by the deadline: its
    // number, or 0 once stopped (done is then never told).
    unsigned start(const std::wstring& url, std::chrono::steady_clock::time_point deadline, const Done& done);
    // Any thread. Ends the fetch at once; its done is not told after this
    // returns.
    void cancel(unsigned id);
    // Ends every fetch at once and waits for the transfers' thread (not to
    // be called there); nothing is told from then on and nothing starts.
    void stop();

private:
    struct Start {
        unsigned id;
        std::wstring url;
        std::chrono::steady_clock::time_point deadline;
        Done done;
    };
    struct Running {
        std::unique_ptr<PageFetch> fetch;
        Done done;
    };

    void run();
    // Tells the fetch's end, unless it was cancelled meanwhile.
    void tell(unsigned id, PageFetch& fetch, const Done& done);

    CURLM* const multi_;
    std::mutex mutex_;
    bool stopping_ = false;
    unsigned lastId_ = 0;
    std::vector<Start> starts_;
    // Cancelled and not yet let go of by the transfers' thread.
    std::set<unsigned> cancelled_;
    std::thread thread_;

    // The transfers' thread only.
    std::map<unsigned, Running> running_;
};

} // namespace tesvara::host
