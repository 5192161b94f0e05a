#include "host/PageTransfers.h"

namespace tesvara::host {

namespace {

// The longest the transfers' thread waits without a look at its commands,
// should a wake-up be missed.
constexpr int kPollMilliseconds = 1000;

} // namespace

PageTransfers::PageTransfers() : multi_(curl_multi_init()) {}

PageTransfers::~PageTransfers()
{
    stop();
    if (multi_)
        curl_multi_cleanup(multi_);
}

unsigned PageTransfers::start(const std::wstring& url, std::chrono::steady_clock::time_point deadline,
                              const Done& done)
{
    unsigned id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || !multi_)
            return 0;
        id = ++lastId_;
        if (id == 0)
            id = ++lastId_;
        starts_.push_back(Start{id, url, deadline, done});
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    curl_multi_wakeup(multi_);
    return id;
}

void PageTransfers::cancel(unsigned id)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || id == 0)
            return;
        cancelled_.insert(id);
    }
    curl_multi_wakeup(multi_);
}

void PageTransfers::stop()
{
    std::thread ending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        ending.swap(thread_);
    }
    if (!ending.joinable())
        return;
    curl_multi_wakeup(multi_);
    ending.join();
}

void PageTransfers::tell(unsigned id, PageFetch& fetch, const Done& done)
{
    // Under the lock, so that a cancel that returned is never followed by
    // the fetch's end.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_ && !cancelled_.count(id) && done)
        done(fetch.result());
}

void PageTransfers::run()
{
    for (;;) {
        std::vector<Start> starts;
        std::set<unsigned> cancelled;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                break;
            starts.swap(starts_);
            cancelled = cancelled_;
        }
        for (Start& start : starts) {
            // A file or a folder is read here and now.
            std::unique_ptr<PageFetch> fetch(new PageFetch(start.url, start.deadline));
            if (CURL* transfer = fetch->transfer()) {
                curl_multi_add_handle(multi_, transfer);
                running_[start.id] = Running{std::move(fetch), start.done};
            } else {
                tell(start.id, *fetch, start.done);
            }
        }
        for (const unsigned id : cancelled) {
            const auto found = running_.find(id);
            if (found == running_.end())
                continue;
            curl_multi_remove_handle(multi_, found->second.fetch->transfer());
            running_.erase(found);
        }
        if (!cancelled.empty()) {
            // Each of these has ended or been told by now.
            std::lock_guard<std::mutex> lock(mutex_);
            for (const unsigned id : cancelled)
                cancelled_.erase(id);
        }

        int active = 0;
        curl_multi_perform(multi_, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            // The message goes with the handle's removal.
            CURL* const transfer = message->easy_handle;
            const CURLcode code = message->data.result;
            for (auto running = running_.begin(); running != running_.end(); ++running) {
                if (running->second.fetch->transfer() != transfer)
                    continue;
                curl_multi_remove_handle(multi_, transfer);
                running->second.fetch->finish(code);
                tell(running->first, *running->second.fetch, running->second.done);
                running_.erase(running);
                break;
            }
        }
        curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
    }
    for (auto& running : running_)
        curl_multi_remove_handle(multi_, running.second.fetch->transfer());
    running_.clear();
}

} // namespace tesvara::host
