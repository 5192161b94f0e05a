#pragma once

#include "host/PageFetch.h"

#include <boost/function.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tesvara::host {

// The fetches of one tab's pages and frames, beside the tab's thread, on one
// thread of their own (where a file is read too). They run side by side, as
// many as a browser runs: at most kMostRunning at once, and at most
// kMostPerHost to one server (scheme, name and port); the others wait their
// turn in the order they came, each within its own deadline. A fetch ends at
// its deadline at the latest, whatever its server does (a name that never
// resolves included), and one whose deadline passes while it waits is told
// so without being started; its end is told on the transfers' thread. A
// fetch cancelled, or all of them stopped, ends at once: inside a pass of
// the network library, not only between passes.
class PageTransfers {
public:
    // Told on the transfers' thread; it should only hand the result on.
    typedef boost::function<void(PageFetch::Result& result)> Done;

    static constexpr size_t kMostRunning = 16;
    static constexpr size_t kMostPerHost = 6;
    // The longest a stop waits for the transfers' thread to end; one that
    // has not by then (a file system that does not answer) ends on its own
    // later, telling nothing.
    static constexpr int kStopMilliseconds = 2000;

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
    // The same for all of them at once: none that waits its turn takes the
    // place of another that ended first.
    void cancel(const std::vector<unsigned>& ids);
    // Ends every fetch at once and waits, at most kStopMilliseconds, for the
    // transfers' thread (not to be called there); nothing is told from then
    // on and nothing starts.
    void stop();

    // The fetches running in the network library now, the most there were
    // at once, and whether the transfers' thread has ended.
    size_t runningForTesting() const;
    size_t mostRunningForTesting() const;
    bool endedForTesting() const;

private:
    // What the transfers' thread works on; it holds it until it ends, so a
    // thread left to end alone outlives this object safely.
    struct Shared;

    static void run(const std::shared_ptr<Shared>& shared);

    const std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace tesvara::host
