#include "host/PageTransfers.h"

#include "host/PageLoader.h"
#include "platform/shim/base/Utf8.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace tesvara::host {

namespace {

// The longest the transfers' thread waits without a look at its commands,
// should a wake-up be missed.
constexpr int kPollMilliseconds = 1000;
// A fetch that waited its turn until it had less than this left is not
// started: it could not come in time.
constexpr auto kLeastTimeToStart = std::chrono::milliseconds(100);

typedef std::chrono::steady_clock Clock;

// The server a web address is fetched from, as connections to it are
// counted: scheme, name and port; empty for what is read here (a file, a
// folder, "about:blank").
std::string serverOf(const std::wstring& url)
{
    if (!PageLoader::isWebAddress(url))
        return std::string();
    const std::string text = shim::utf8FromWide(url);
    std::string server;
    CURLU* parsed = curl_url();
    if (parsed && curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
            && curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK
            && curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            server = std::string(scheme) + "://" + host + ":" + port;
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(parsed);
    // An address the library cannot read fails at once, on a server of its
    // own.
    if (server.empty())
        return text;
    for (char& c : server)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return server;
}

} // namespace

struct PageTransfers::Shared {
    struct Waiting {
        unsigned id;
        std::wstring url;
        std::string server;
        Clock::time_point deadline;
        Done done;
        std::shared_ptr<std::atomic<bool>> abandoned;
    };
    struct Running {
        std::unique_ptr<PageFetch> fetch;
        std::string server;
        Done done;
        std::shared_ptr<std::atomic<bool>> abandoned;
    };

    Shared() : multi(curl_multi_init())
    {
        // Connections kept for reuse are no more than those in use at most.
        if (multi)
            curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(kMostRunning));
    }
    ~Shared()
    {
        if (multi)
            curl_multi_cleanup(multi);
    }

    // Tells the fetch's end, unless it was cancelled or everything stopped
    // meanwhile; under the lock, so that a cancel that returned is never
    // followed by the fetch's end.
    void tell(const std::atomic<bool>& abandoned, PageFetch::Result& result, const Done& done)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!stopping && !abandoned && done)
            done(result);
    }
    // The fetch is no longer the transfers' thread's: a cancel finds nothing.
    void letGo(unsigned id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        fetches.erase(id);
    }
    // Starts the waiting fetches that have their turn, in order; tells those
    // whose deadline has passed. Files are read here, one at a time.
    void admit();
    // Lets go of the running fetches that were cancelled.
    void dropCancelled();
    // Tells the ends the library reports; whether there were any.
    bool collectEnded();
    // How long the thread may wait for the library: until the first
    // deadline of a waiting fetch, at most kPollMilliseconds.
    int pollMilliseconds() const;

    CURLM* const multi;
    // Set under the lock, read anywhere.
    std::atomic<bool> stopping{false};

    std::mutex mutex;
    std::condition_variable endedChanged;
    bool ended = false;
    unsigned lastId = 0;
    std::vector<Waiting> starts;
    // Every fetch started and not yet let go of, by number: set, it ends.
    std::map<unsigned, std::shared_ptr<std::atomic<bool>>> fetches;
    size_t running = 0;
    size_t mostRunning = 0;

    // The transfers' thread only.
    std::deque<Waiting> waiting;
    std::map<unsigned, Running> transfers;
    std::map<std::string, size_t> perServer;
};

void PageTransfers::Shared::admit()
{
    const Clock::time_point now = Clock::now();
    for (auto next = waiting.begin(); next != waiting.end() && !stopping;) {
        Waiting& fetch = *next;
        if (*fetch.abandoned) {
            letGo(fetch.id);
            next = waiting.erase(next);
            continue;
        }
        if (now + kLeastTimeToStart >= fetch.deadline) {
            PageFetch::Result late;
            late.outOfTime = true;
            late.reason = "its turn to be fetched did not come in time";
            tell(*fetch.abandoned, late, fetch.done);
            letGo(fetch.id);
            next = waiting.erase(next);
            continue;
        }
        if (!fetch.server.empty() && (transfers.size() >= kMostRunning || perServer[fetch.server] >= kMostPerHost)) {
            ++next;
            continue;
        }
        // A file or a folder is read here and now.
        std::unique_ptr<PageFetch> started(new PageFetch(fetch.url, fetch.deadline, fetch.abandoned.get()));
        if (CURL* transfer = started->transfer()) {
            curl_easy_setopt(transfer, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<uintptr_t>(fetch.id)));
            curl_multi_add_handle(multi, transfer);
            ++perServer[fetch.server];
            transfers[fetch.id] = Running{std::move(started), fetch.server, fetch.done, fetch.abandoned};
        } else {
            tell(*fetch.abandoned, started->result(), fetch.done);
            letGo(fetch.id);
        }
        next = waiting.erase(next);
    }
}

void PageTransfers::Shared::dropCancelled()
{
    for (auto fetch = transfers.begin(); fetch != transfers.end();) {
        if (!*fetch->second.abandoned) {
            ++fetch;
            continue;
        }
        curl_multi_remove_handle(multi, fetch->second.fetch->transfer());
        --perServer[fetch->second.server];
        letGo(fetch->first);
        fetch = transfers.erase(fetch);
    }
}

bool PageTransfers::Shared::collectEnded()
{
    bool any = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // The message goes with the handle's removal.
        CURL* const transfer = message->easy_handle;
        const CURLcode code = message->data.result;
        void* number = nullptr;
        curl_easy_getinfo(transfer, CURLINFO_PRIVATE, &number);
        const unsigned id = static_cast<unsigned>(reinterpret_cast<uintptr_t>(number));
        const auto found = transfers.find(id);
        if (found == transfers.end())
            continue;
        Running& done = found->second;
        curl_multi_remove_handle(multi, transfer);
        --perServer[done.server];
        done.fetch->finish(code);
        tell(*done.abandoned, done.fetch->result(), done.done);
        letGo(id);
        transfers.erase(found);
        any = true;
    }
    return any;
}

int PageTransfers::Shared::pollMilliseconds() const
{
    int wait = kPollMilliseconds;
    const Clock::time_point now = Clock::now();
    for (const Waiting& fetch : waiting) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(fetch.deadline - kLeastTimeToStart - now).count()
            + 1;
        wait = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(wait, left)));
    }
    return wait;
}

PageTransfers::PageTransfers() : shared_(std::make_shared<Shared>()) {}

PageTransfers::~PageTransfers()
{
    stop();
}

unsigned PageTransfers::start(const std::wstring& url, std::chrono::steady_clock::time_point deadline,
                              const Done& done)
{
    unsigned id = 0;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->stopping || !shared_->multi)
            return 0;
        id = ++shared_->lastId;
        if (id == 0)
            id = ++shared_->lastId;
        const auto abandoned = std::make_shared<std::atomic<bool>>(false);
        shared_->fetches[id] = abandoned;
        shared_->starts.push_back(Shared::Waiting{id, url, serverOf(url), deadline, done, abandoned});
        if (!thread_.joinable()) {
            const std::shared_ptr<Shared> shared = shared_;
            thread_ = std::thread([shared] { run(shared); });
        }
    }
    curl_multi_wakeup(shared_->multi);
    return id;
}

void PageTransfers::cancel(unsigned id)
{
    cancel(std::vector<unsigned>{id});
}

void PageTransfers::cancel(const std::vector<unsigned>& ids)
{
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        for (const unsigned id : ids) {
            const auto found = shared_->fetches.find(id);
            if (found == shared_->fetches.end())
                continue;
            *found->second = true;
            any = true;
        }
    }
    if (any)
        curl_multi_wakeup(shared_->multi);
}

void PageTransfers::stop()
{
    std::thread ending;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stopping = true;
        for (auto& fetch : shared_->fetches)
            *fetch.second = true;
        ending.swap(thread_);
    }
    if (!ending.joinable())
        return;
    curl_multi_wakeup(shared_->multi);
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        ended = shared_->endedChanged.wait_for(lock, std::chrono::milliseconds(kStopMilliseconds),
                                               [this] { return shared_->ended; });
    }
    // A thread that has not ended holds what it works on, and tells nothing.
    if (ended)
        ending.join();
    else
        ending.detach();
}

size_t PageTransfers::runningForTesting() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->running;
}

size_t PageTransfers::mostRunningForTesting() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->mostRunning;
}

bool PageTransfers::endedForTesting() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->ended;
}

void PageTransfers::run(const std::shared_ptr<Shared>& shared)
{
    Shared& s = *shared;
    while (!s.stopping) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            for (Shared::Waiting& start : s.starts)
                s.waiting.push_back(std::move(start));
            s.starts.clear();
        }
        s.dropCancelled();
        s.admit();
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.running = s.transfers.size();
            s.mostRunning = std::max(s.mostRunning, s.running);
        }
        if (s.stopping)
            break;
        int active = 0;
        curl_multi_perform(s.multi, &active);
        // A fetch that ended leaves its place to one waiting, at once.
        if (s.collectEnded() && !s.waiting.empty())
            continue;
        curl_multi_poll(s.multi, nullptr, 0, s.pollMilliseconds(), nullptr);
    }
    for (auto& running : s.transfers)
        curl_multi_remove_handle(s.multi, running.second.fetch->transfer());
    s.transfers.clear();
    s.waiting.clear();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.running = 0;
    s.ended = true;
    s.endedChanged.notify_all();
}

} // namespace tesvara::host
