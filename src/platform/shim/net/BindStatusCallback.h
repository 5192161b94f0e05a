#pragma once

// The callback side of an asynchronous URL binding: what the URL service
// calls on the program's thread while it fetches a URL, in this order:
//   onStartBinding            (inside UrlMoniker::bindToStorage)
//   getBindInfo, beginningTransaction (inside UrlMoniker::bindToStorage)
//   onProgress(REDIRECTING)   once per redirect, before the target is fetched
//   onResponse                the final response's status and headers (never
//                             a 3xx; never for a local file)
//   onProgress(*DOWNLOADDATA) and onDataAvailable, once per notification of
//                             at most 16,384 new bytes
//   onStopBinding             exactly once, last
// Answering Abort from onProgress, onResponse or onDataAvailable aborts the
// binding, which then ends with onStopBinding(failed).

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tesvara::shim {

class Binding;

// Hands a job to the thread that owns the callbacks; may be called from any
// thread, and jobs must run in the order they were handed over.
typedef boost::function<void(const boost::function<void()>&)> Poster;

enum BindStatus {
    BINDSTATUS_REDIRECTING = 3,
    BINDSTATUS_BEGINDOWNLOADDATA = 4,
    BINDSTATUS_DOWNLOADINGDATA = 5,
    BINDSTATUS_ENDDOWNLOADDATA = 6,
};

enum BindDataFlags {
    BSCF_FIRSTDATANOTIFICATION = 1,
    BSCF_INTERMEDIATEDATANOTIFICATION = 2,
    BSCF_LASTDATANOTIFICATION = 4,
};

enum BindVerb { BINDVERB_GET = 0, BINDVERB_POST = 1, BINDVERB_PUT = 2 };

enum BindReply { BindContinue, BindAbort };

// The most bytes one data notification announces.
const size_t kBindNotificationBytes = 16384;

struct BindInfo {
    BindVerb verb = BINDVERB_GET;
    // The request body for POST and PUT.
    std::vector<char> body;
    // The whole transfer, redirects included, fails as "timed out" once it
    // has run this long; 0 sets no deadline (the low-speed rule still holds).
    double deadlineSeconds = 0;
};

// The bytes announced so far and not yet read.
class DataStream {
public:
    enum ReadResult {
        ReadOk,      // the buffer was filled
        ReadEnd,     // fewer bytes than asked, and no more will come
        ReadPending, // fewer bytes than asked; more may come later
    };
    ReadResult read(char* buffer, size_t wanted, size_t& got);

    void append(std::vector<char>&& bytes, bool last);

private:
    std::vector<char> bytes_;
    size_t offset_ = 0;
    bool ended_ = false;
};

class BindStatusCallback {
public:
    virtual ~BindStatusCallback() {}
    virtual void onStartBinding(const boost::shared_ptr<Binding>& binding) = 0;
    // False makes the binding fail to start.
    virtual bool getBindInfo(BindInfo& info) = 0;
    // Extra request header lines, each ended by CR LF; asked once.
    virtual std::string beginningTransaction() = 0;
    virtual BindReply onResponse(int statusCode, const std::string& headers) = 0;
    virtual BindReply onProgress(uint64_t progress, uint64_t maximum, BindStatus status,
                                 const std::string& text) = 0;
    virtual BindReply onDataAvailable(unsigned flags, DataStream& stream) = 0;
    // A failure comes with its reason in words when one is known ("timed
    // out", ...); empty otherwise.
    virtual void onStopBinding(bool failed, const std::string& reason) = 0;
};

} // namespace tesvara::shim
