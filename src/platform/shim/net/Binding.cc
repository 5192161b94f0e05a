#include "platform/shim/net/Binding.h"

#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/net/NetSession.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstring>

namespace tesvara::shim {

DataStream::ReadResult DataStream::read(char* buffer, size_t wanted, size_t& got)
{
    got = std::min(wanted, bytes_.size() - offset_);
    if (got != 0)
        std::memcpy(buffer, bytes_.data() + offset_, got);
    offset_ += got;
    if (offset_ == bytes_.size()) {
        bytes_.clear();
        offset_ = 0;
    }
    if (got == wanted && wanted != 0)
        return ReadOk;
    return ended_ ? ReadEnd : ReadPending;
}

void DataStream::append(std::vector<char>&& bytes, bool last)
{
    if (bytes_.empty())
        bytes_.swap(bytes);
    else
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    if (last)
        ended_ = true;
}

Binding::Binding(const boost::shared_ptr<BindStatusCallback>& callback, const Poster& poster,
                 Request request)
    : poster_(poster), request_(std::move(request)), callback_(callback)
{
}

void Binding::abort()
{
    if (finished_)
        return;
    finished_ = true;
    NetSession::instance().cancel(shared_from_this());
    post(boost::bind(&Binding::finish, shared_from_this(), true, std::string()));
}

void Binding::countAsOutsideWork()
{
    if (!counted_.exchange(true))
        beginOutsideWork();
}

// Goes with each report to the callback's thread, and sees whether the
// report ran before it was let go.
class ReportWatch {
public:
    explicit ReportWatch(const boost::shared_ptr<Binding>& binding) : binding_(binding) {}
    ReportWatch(const ReportWatch&) = delete;
    ReportWatch& operator=(const ReportWatch&) = delete;
    ~ReportWatch()
    {
        if (!ran_)
            binding_->abandon();
    }

    static void run(const boost::shared_ptr<ReportWatch>& watch, const boost::function<void()>& job)
    {
        watch->ran_ = true;
        job();
    }

private:
    const boost::shared_ptr<Binding> binding_;
    // Set on the callback's thread; read by whichever thread lets the last
    // copy of the report go, which the reference count orders after it.
    bool ran_ = false;
};

void Binding::post(const boost::function<void()>& job)
{
    // Let go of after the lock: a report dropped unrun abandons the binding,
    // which takes the lock.
    boost::shared_ptr<ReportWatch> watch;
    // The network thread may still wind an ended transfer down (a refused
    // start, a late stop); its reports would reach a queue that may be gone.
    std::lock_guard<std::mutex> lock(postMutex_);
    if (closed_)
        return;
    watch = boost::make_shared<ReportWatch>(shared_from_this());
    poster_(boost::bind(&ReportWatch::run, watch, job));
}

void Binding::abandon()
{
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        closed_ = true;
    }
    NetSession::instance().cancel(shared_from_this());
    if (counted_.exchange(false))
        endOutsideWork();
}

void Binding::postRedirect(const std::string& target)
{
    post(boost::bind(&Binding::deliverRedirect, shared_from_this(), target));
}

void Binding::postResponse(int statusCode, const std::string& headers)
{
    post(boost::bind(&Binding::deliverResponse, shared_from_this(), statusCode, headers));
}

void Binding::postData(std::vector<char>&& bytes, uint64_t total, unsigned flags)
{
    inFlight_ += bytes.size();
    const auto shared = boost::make_shared<std::vector<char>>(std::move(bytes));
    post(boost::bind(&Binding::deliverData, shared_from_this(), shared, total, flags));
}

void Binding::postStop(bool failed, const std::string& reason)
{
    post(boost::bind(&Binding::deliverStop, shared_from_this(), failed, reason));
}

void Binding::deliverRedirect(const std::string& target)
{
    if (finished_)
        return;
    const BindReply reply = callback_->onProgress(0, 0, BINDSTATUS_REDIRECTING, target);
    if (finished_)
        return;
    if (reply == BindAbort)
        abort();
    else
        NetSession::instance().followRedirect(shared_from_this());
}

void Binding::deliverResponse(int statusCode, const std::string& headers)
{
    if (finished_)
        return;
    const BindReply reply = callback_->onResponse(statusCode, headers);
    if (!finished_ && reply == BindAbort)
        abort();
}

void Binding::deliverData(const boost::shared_ptr<std::vector<char>>& bytes, uint64_t total, unsigned flags)
{
    const size_t left = inFlight_ -= bytes->size();
    if (left < NetSession::kResumeBelowBytes && waitingForReader_.exchange(false))
        NetSession::instance().resume(shared_from_this());
    if (finished_)
        return;

    BindStatus status = BINDSTATUS_DOWNLOADINGDATA;
    if (flags & BSCF_FIRSTDATANOTIFICATION)
        status = BINDSTATUS_BEGINDOWNLOADDATA;
    else if (flags & BSCF_LASTDATANOTIFICATION)
        status = BINDSTATUS_ENDDOWNLOADDATA;
    BindReply reply = callback_->onProgress(total, 0, status, std::string());
    if (finished_)
        return;
    if (reply == BindAbort) {
        abort();
        return;
    }
    stream_.append(std::move(*bytes), (flags & BSCF_LASTDATANOTIFICATION) != 0);
    reply = callback_->onDataAvailable(flags, stream_);
    if (!finished_ && reply == BindAbort)
        abort();
}

void Binding::deliverStop(bool failed, const std::string& reason)
{
    if (finished_)
        return;
    finished_ = true;
    finish(failed, reason);
}

void Binding::finish(bool failed, const std::string& reason)
{
    // The callback goes first: it may hold this binding, and the binding must
    // not keep it alive once it has ended.
    const boost::shared_ptr<BindStatusCallback> callback = callback_;
    callback_.reset();
    if (callback)
        callback->onStopBinding(failed, reason);
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        closed_ = true;
    }
    if (counted_.exchange(false))
        endOutsideWork();
}

} // namespace tesvara::shim
