#pragma once

#include "platform/shim/net/BindStatusCallback.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace tesvara::shim {

// One running transfer. The network thread produces its events; they reach
// the callback through the poster, on the callback's thread, in order.
class Binding : public boost::enable_shared_from_this<Binding> {
public:
    struct Request {
        std::string url; // the path of a local file
        bool localFile = false;
        BindInfo info;
        std::string extraHeaders;
    };

    Binding(const boost::shared_ptr<BindStatusCallback>& callback, const Poster& poster, Request request);

    // On the callback's thread: stops the transfer; onStopBinding(failed)
    // follows later, and nothing else reaches the callback.
    void abort();

    const Request& request() const { return request_; }

    // The session took the transfer: it counts as outside work (IdleWait.h)
    // until the callback has heard its end.
    void countAsOutsideWork();

    // --- Called by the network thread -----------------------------------
    void postRedirect(const std::string& target);
    void postResponse(int statusCode, const std::string& headers);
    void postData(std::vector<char>&& bytes, uint64_t total, unsigned flags);
    void postStop(bool failed, const std::string& reason = std::string());
    // Bytes posted and not yet handed to the callback.
    size_t bytesInFlight() const { return inFlight_.load(); }
    // The network thread paused the transfer until the callback catches up.
    void setWaitingForReader() { waitingForReader_.store(true); }
    // True when this call cleared the flag (no resume has been asked for).
    bool clearWaitingForReader() { return waitingForReader_.exchange(false); }

private:
    void deliverRedirect(const std::string& target);
    void deliverResponse(int statusCode, const std::string& headers);
    void deliverData(const boost::shared_ptr<std::vector<char>>& bytes, uint64_t total, unsigned flags);
    void deliverStop(bool failed, const std::string& reason);
    void finish(bool failed, const std::string& reason);
    // Hands a report to the callback's thread. A report let go there without
    // running (its queue went) abandons the binding.
    void post(const boost::function<void()>& job);
    // The callback will never hear the end: nothing more is posted, the
    // transfer stops and no longer counts as outside work.
    void abandon();
    friend class ReportWatch;

    // Fixed at construction.
    const Poster poster_;
    const Request request_;

    // Callback thread only.
    boost::shared_ptr<BindStatusCallback> callback_;
    bool finished_ = false;
    DataStream stream_;

    std::atomic<size_t> inFlight_{0};
    std::atomic<bool> waitingForReader_{false};
    std::atomic<bool> counted_{false};
    // Set once the callback has heard the end: nothing is posted after it.
    std::mutex postMutex_;
    bool closed_ = false;
};

} // namespace tesvara::shim
