#pragma once

#include "core/utils/HttpRequest.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace tesvara {

class AsyncTimer;
class DomNode;

// The common base of the background reporting clients: a repeating timer
// whose tick runs update() as a job of its own, and the requests started and
// not yet completed, each of whose completion becomes exactly one onSuccess
// or onFailure. Every request carries "Connection: close". Program's thread
// only.
class BaseUpdater : public HttpRequest::Listener {
public:
    // An interval of 0 (or less) means no timer; otherwise the first tick
    // comes one interval after construction.
    explicit BaseUpdater(float intervalSeconds);
    // Stops the timer, cancels and releases what is still pending.
    ~BaseUpdater() override;
    BaseUpdater(const BaseUpdater&) = delete;
    BaseUpdater& operator=(const BaseUpdater&) = delete;

    void stateChanged(HttpRequest* request) override;

    // Starts or triggers the work now.
    virtual void start() = 0;
    // Stops the timer; pending requests go on and are still dispatched.
    virtual void stop();
    // Makes the timer again after a stop.
    void startTimer();

    bool hasTimer() const { return timer_ != nullptr; }
    size_t pendingCount() const { return pending_.size(); }
    float interval() const { return interval_; }

    // What the viewer tells the updaters, installed when the services start
    // (the updaters know nothing of the viewer): whether its window is
    // shown, and where an offered update goes.
    typedef boost::function<bool()> VisibleHook;
    typedef boost::function<void(const std::wstring& version, const std::wstring& url,
                                 const std::wstring& signature)>
        UpdateOfferHook;
    static void setViewerVisibleHook(const VisibleHook& hook);
    static void setUpdateOfferHook(const UpdateOfferHook& hook);
    // False before a hook is installed.
    static bool isViewerVisible();
    // Does nothing before a hook is installed.
    static void offerUpdate(const std::wstring& version, const std::wstring& url,
                            const std::wstring& signature);

protected:
    // The periodic work, a job on the program's thread.
    virtual void update() = 0;
    // A reply of status 200 with a document (root) and text; the root is
    // empty when the updater accepts replies without a document.
    virtual void onSuccess(const boost::shared_ptr<DomNode>& root, const std::wstring& text,
                           const std::vector<char>& body) = 0;
    // Any other reply, with its text; a request that could not start, with
    // an empty text.
    virtual void onFailure(const std::wstring& text) = 0;

    // Each sends one request to the URL: the content type (when not empty)
    // and "Connection: close", in that order, then the body. False when the
    // request cannot be made (nothing is pending then) or cannot start (it
    // is dropped and onFailure has been called).
    bool sendGet(const std::wstring& url, const std::wstring& contentType = std::wstring());
    // A GET of a file of the program's own ("file:" URL), such as a cache in
    // the data folder; the same as sendGet otherwise.
    bool sendLocalFileGet(const std::wstring& url);
    // A request of any method, started without a body.
    bool sendStart(const std::wstring& method, const std::wstring& url,
                   const std::wstring& contentType = std::wstring());
    bool sendPost(const std::wstring& url, const std::wstring& contentType, const std::vector<char>& body);
    bool sendPostText(const std::wstring& url, const std::wstring& contentType, const std::wstring& text);

    void setAcceptsReplyWithoutDocument(bool accepts) { acceptsReplyWithoutDocument_ = accepts; }
    const std::wstring& endpointUrl() const { return endpointUrl_; }
    void setEndpointUrl(const std::wstring& url) { endpointUrl_ = url; }

private:
    bool send(const std::wstring& method, const std::wstring& url, const std::wstring& contentType,
              const boost::function<bool(HttpRequest*)>& begin, bool allowLocalFile = false);
    void onTimer();

    std::unique_ptr<AsyncTimer> timer_;
    std::list<HttpRequest*> pending_;
    float interval_;
    bool acceptsReplyWithoutDocument_ = false;
    std::wstring endpointUrl_;
    // Posted ticks hold it weakly, so a tick after destruction does nothing.
    boost::shared_ptr<BaseUpdater*> self_;
};

} // namespace tesvara
