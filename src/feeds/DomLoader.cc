/*
 * Holds the parts of a load that the platform loaders share: making the request, filling the
 * results and calling the callback. start registers the loader as the request's listener;
 * deliveries then run through fillResults and call, where cancelled_ silences the callback.
 * payload_ carries a value from one delivery to the next. A request that cannot begin still ends
 * in a delivery, posted to the thread queue.
 */
#include "feeds/DomLoader.h"

#include "core/utils/ThreadQueue.h"

#include <boost/bind/bind.hpp>

namespace tesvara {

DomLoader::DomLoader(const std::wstring& url, bool parseAsHtml, const Callback& callback, void* payload,
                     const boost::shared_ptr<DomLoaderOwner>& owner)
    : url_(url), parseAsHtml_(parseAsHtml), callback_(callback), payload_(payload), owner_(owner)
{
}

DomLoader::~DomLoader()
{
    // The request goes first, since it holds this loader as its listener. In a destructor the call
    // reaches this class's stop, not an override.
    stop();
    if (owner_)
        owner_->releaseLoader(this);
    // This may drop the last share and destroy the owner, so it has to follow releaseLoader.
    owner_.reset();
    callback_.clear();
}

void DomLoader::deliver(DomLoaderState state, const std::wstring& text, const std::wstring& url,
                        const boost::shared_ptr<DomDocument>& document)
{
    DomLoaderResults results;
    fillResults(results, state, text, url, document);
    call(results);
}

void DomLoader::deliverLent(DomLoaderState state, std::wstring& text, const std::wstring& url,
                            const boost::shared_ptr<DomDocument>& document)
{
    DomLoaderResults results;
    // Passes an empty text to avoid the copy, so fillResults cannot see that there is one and
    // HasText is set by hand below.
    fillResults(results, state, std::wstring(), url, document);
    if (!text.empty())
        results.flags |= DomLoaderResults::HasText;
    results.text.swap(text);
    call(results);
    // Gives the caller back whatever the callback left in the results, including any change it
    // made.
    results.text.swap(text);
}

void DomLoader::call(DomLoaderResults& results)
{
    // Checked once per delivery: a release made inside the callback silences only later ones.
    if (!cancelled_.load() && callback_)
        callback_(&results);
    // Without the flag a new payload is ignored: if there was none before and the callback sets
    // only the pointer, it is dropped. This runs after the callback, so the loader must outlive a
    // release made there.
    if ((results.flags & DomLoaderResults::HasPayload) && results.payload != payload_)
        payload_ = results.payload;
}

bool DomLoader::start()
{
    // While a request is held, a second start answers false and posts no failure.
    if (request_)
        return false;
    request_ = HttpRequest::create(L"GET", url_, allowLocalFile_);
    if (request_) {
        request_->setListener(this);
        request_->setDeadline(deadlineSeconds_);
        if (request_->start())
            return true;
        // Forgets the request that did not start, so none is held when the failure is delivered.
        stop();
    }
    // The owner's retry and give-up rules run on a failed delivery; it comes
    // later, since the owner may not have stored the loader yet.
    ThreadQueue::getInstance()->post(boost::bind(&DomLoader::requestNotStarted, this));
    return false;
}

void DomLoader::requestNotStarted()
{
    setFailure(L"the request could not be started");
    deliver(DomLoaderStateFailed, std::wstring(), std::wstring(), boost::shared_ptr<DomDocument>());
}

void DomLoader::stop()
{
    if (!request_)
        return;
    // Cleared before the cancel, so a nested call to stop finds nothing and cannot release the
    // request twice.
    HttpRequest* request = request_;
    request_ = nullptr;
    request->cancel();
    request->release();
}

void DomLoader::setFailure(const std::wstring& failure, int httpStatus, const std::wstring& unreadable)
{
    // Replaces all three values together, so no status or parser message from an earlier failure
    // lingers.
    failure_ = failure;
    httpStatus_ = httpStatus;
    unreadable_ = unreadable;
}

void DomLoader::fillResults(DomLoaderResults& results, DomLoaderState state, const std::wstring& text,
                            const std::wstring& url, const boost::shared_ptr<DomDocument>& document)
{
    // Each flag records a part that is there. With text, URL and document but no payload the flags
    // are 3 + 4 + 16 + 8 = 31; a failed request without any of them leaves 3.
    results.flags = DomLoaderResults::AlwaysSet;
    if (payload_)
        results.flags |= DomLoaderResults::HasPayload;
    if (!text.empty())
        results.flags |= DomLoaderResults::HasText;
    if (!url.empty())
        results.flags |= DomLoaderResults::HasUrl;
    if (document)
        results.flags |= DomLoaderResults::HasDocument;
    results.state = state;
    results.loader = this;
    results.text = text;
    results.url = url;
    results.document = document;
    results.payload = payload_;
    if (state == DomLoaderStateFailed) {
        results.httpStatus = httpStatus_;
        results.failure = failure_.empty() ? std::wstring(L"the load failed") : failure_;
        results.unreadable = unreadable_;
    }
}

} // namespace tesvara
