#pragma once

#include "core/utils/DomDocument.h"
#include "core/utils/HttpRequest.h"
#include "feeds/DomLoaderOwner.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <atomic>
#include <string>
#include <vector>

namespace tesvara {

class DomLoader;

// The stage of a delivery.
enum DomLoaderState {
    // No document: the request failed, or the body did not parse. Program's
    // thread.
    DomLoaderStateFailed = 0,
    // The document, on the loader's parse thread, where it may be walked.
    DomLoaderStateParsed = 1,
    // The same document, handed to the program's thread.
    DomLoaderStateReady = 2,
};

// What a loader's callback receives.
struct DomLoaderResults {
    enum Flag {
        AlwaysSet = 1 | 2,
        HasText = 4,
        HasDocument = 8,
        HasUrl = 16,
        // A stage-1 callback that attaches a payload sets this too.
        HasPayload = 32,
    };

    // Whether a failed load got an answer (a body that did not parse, an
    // empty one, or an HTTP error status) rather than failing to get one.
    bool arrived() const { return (flags & (HasText | HasUrl)) != 0 || httpStatus != 0; }

    int flags = 0;
    DomLoaderState state = DomLoaderStateFailed;
    DomLoader* loader = nullptr;
    // The response body as text; empty when the request failed or the body
    // was empty, and for an XML document that parsed (it is read through its
    // tree, and its text would take four times the body beside it).
    std::wstring text;
    // The requested URL; empty when the request failed.
    std::wstring url;
    // Empty in stage 0.
    boost::shared_ptr<DomDocument> document;
    void* payload = nullptr;
    // Stage 0 only: the error status the server answered with (0 when no
    // server answered, or its answer was a success that did not parse), and
    // why the load failed, in words for the log and the user.
    int httpStatus = 0;
    std::wstring failure;
    // Stage 0 only: why a body that arrived could not be read, in the
    // parser's words; empty otherwise.
    std::wstring unreadable;
};

// Fetches one page or feed document by URL and parses it on a thread of its
// own, delivering to its callback either once in stage 0 (failed), or in
// stage 1 on the parse thread and then stage 2 on the program's thread. A
// hopeless page (it arrived but did not parse) comes as stage 0 with text and
// URL, an empty one with the URL alone; a failed request as stage 0 without
// them.
//
// The owner creates it, calls start once, and calls release when it wants no
// more results, at the latest by the end of its stage-0 or stage-2 callback;
// it never deletes the loader and must drop its pointer when it releases it.
// The platform deletes the loader on the program's thread once it has been
// released and its work has ended.
class DomLoader : public HttpRequest::Listener {
public:
    typedef boost::function<void(DomLoaderResults*)> Callback;

    // A new platform loader, not started; null when none can be made.
    static DomLoader* create(const std::wstring& url, bool parseAsHtml, const Callback& callback,
                             void* payload, const boost::shared_ptr<DomLoaderOwner>& owner);

    // Stops a request still held, tells the owner, and drops the owner and
    // the callback.
    ~DomLoader() override;

    // Calls the callback with the results, unless the loader has been
    // released; a payload the callback attached (with HasPayload) stays with
    // the loader for the next delivery.
    virtual void deliver(DomLoaderState state, const std::wstring& text, const std::wstring& url,
                         const boost::shared_ptr<DomDocument>& document);
    // Starts a GET of the URL with the loader as listener. When the request
    // cannot be made or started, a stage-0 delivery is posted to the
    // program's thread (never made from inside start) and the answer is false.
    virtual bool start();
    // Marks the loader released: no further callback is made. The platform
    // deletes it later.
    virtual void release() = 0;
    // Cancels, releases and forgets the request, when there is one.
    virtual void stop();
    virtual void fillResults(DomLoaderResults& results, DomLoaderState state, const std::wstring& text,
                             const std::wstring& url, const boost::shared_ptr<DomDocument>& document);

    bool parseAsHtml() const { return parseAsHtml_; }
    // Lets the loader read a "file:" URL: only for the documents of a feed
    // that is itself a local document. Before start.
    void allowLocalFile() { allowLocalFile_ = true; }
    // The request's deadline in seconds (HttpRequest::setDeadline); the
    // document deadline unless set. Before start.
    void setDeadline(double seconds) { deadlineSeconds_ = seconds; }
    double deadlineSeconds() const { return deadlineSeconds_; }

protected:
    DomLoader(const std::wstring& url, bool parseAsHtml, const Callback& callback, void* payload,
              const boost::shared_ptr<DomLoaderOwner>& owner);

    // The job that start posts when its request could not begin: the
    // stage-0 delivery.
    virtual void requestNotStarted();

    // As deliver, with the text lent to the results rather than copied (a
    // document's text can be hundreds of megabytes wide): it is back in
    // `text` when the callback has returned.
    void deliverLent(DomLoaderState state, std::wstring& text, const std::wstring& url,
                     const boost::shared_ptr<DomDocument>& document);

    // What the parse thread receives and hands back.
    struct DomLoaderData_ {
        DomLoader* loader = nullptr;
        std::wstring text;
        std::wstring url;
        std::vector<char> body;
        // The response's Content-Type, whose charset an XML document without
        // a declared encoding is read in.
        std::wstring contentType;
        bool parseAsHtml = true;
        boost::shared_ptr<DomDocument> document;
        // Why the body could not be read, when it could not.
        std::wstring refusal;
    };

    // Why the next stage-0 delivery fails; set on the program's thread before
    // it is made. `unreadable`: the parser's words for a body it refused.
    void setFailure(const std::wstring& failure, int httpStatus = 0, const std::wstring& unreadable = std::wstring());

    const std::wstring url_;
    const bool parseAsHtml_;
    bool allowLocalFile_ = false;
    double deadlineSeconds_ = HttpRequest::kDocumentDeadlineSeconds;
    HttpRequest* request_ = nullptr;
    Callback callback_;
    // Written by a stage-1 delivery on the parse thread, read by the stage-2
    // delivery that the parse thread posts after it.
    void* payload_;
    // Set by release, read by deliveries on either thread.
    std::atomic<bool> cancelled_{false};
    boost::shared_ptr<DomLoaderOwner> owner_;

private:
    void call(DomLoaderResults& results);

    std::wstring failure_;
    int httpStatus_ = 0;
    std::wstring unreadable_;
};

} // namespace tesvara
