/*
 * Runs an update job on a timer and carries the HTTP requests of an updater. A timer tick posts a
 * job to the thread queue, which calls update; the send methods start a request, and stateChanged
 * turns its completion into onSuccess or onFailure. pending_ holds the requests whose reply is
 * awaited. Timer and queue refer to the updater through a weak pointer to self_, so their work
 * does nothing once the updater is gone. Two hooks, shared by all updaters, connect to the viewer.
 */
#include "stats/BaseUpdater.h"

#include "core/utils/AsyncTimer.h"
#include "core/utils/ThreadQueue.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"

#include <boost/weak_ptr.hpp>

#include <algorithm>

namespace tesvara {

namespace {

BaseUpdater::VisibleHook& visibleHook()
{
    // Created on first use and never deleted, so it can still be called while static objects are
    // being destroyed.
    static BaseUpdater::VisibleHook* hook = new BaseUpdater::VisibleHook;
    return *hook;
}

BaseUpdater::UpdateOfferHook& updateOfferHook()
{
    static BaseUpdater::UpdateOfferHook* hook = new BaseUpdater::UpdateOfferHook;
    return *hook;
}

void runUpdate(const boost::weak_ptr<BaseUpdater*>& weak, void (*call)(BaseUpdater*))
{
    if (boost::shared_ptr<BaseUpdater*> self = weak.lock())
        call(*self);
}

} // namespace

BaseUpdater::BaseUpdater(float intervalSeconds)
    : interval_(intervalSeconds), self_(new BaseUpdater*(this))
{
    // With a zero or negative interval no timer is made here, and update runs only when something
    // else calls it.
    if (interval_ > 0)
        startTimer();
}

BaseUpdater::~BaseUpdater()
{
    // The timer goes first, so no tick adds work while the requests are being dropped.
    BaseUpdater::stop();
    for (HttpRequest* request : pending_) {
        request->cancel();
        request->release();
    }
    pending_.clear();
}

void BaseUpdater::startTimer()
{
    if (timer_)
        return;
    const boost::weak_ptr<BaseUpdater*> weak = self_;
    timer_.reset(AsyncTimer::create(
        [weak] { runUpdate(weak, [](BaseUpdater* updater) { updater->onTimer(); }); },
        static_cast<double>(interval_), true));
    timer_->start();
}

void BaseUpdater::stop()
{
    if (!timer_)
        return;
    timer_->stop();
    // An empty timer_ is what allows startTimer to make a new one. Pending requests are not
    // touched.
    timer_.reset();
}

void BaseUpdater::onTimer()
{
    // update runs as a job of its own, never inside the timer's callback.
    const boost::weak_ptr<BaseUpdater*> weak = self_;
    ThreadQueue::getInstance()->post(
        [weak] { runUpdate(weak, [](BaseUpdater* updater) { updater->update(); }); });
}

void BaseUpdater::stateChanged(HttpRequest* request)
{
    if (request->state() != HttpRequest::Complete)
        return;
    if (std::find(pending_.begin(), pending_.end(), request) == pending_.end())
        return;

    std::wstring text;
    request->responseText(text);
    std::vector<char> body;
    request->copyResponseBody(body);
    int32_t status = 0;
    bool success = false;
    boost::shared_ptr<DomNode> root;
    // Success needs status 200 and then either a document with a root and some text or, with no
    // document, the acceptsReplyWithoutDocument_ setting. A 404 with a full page is a failure.
    if (request->statusCode(status) && status == 200) {
        if (boost::shared_ptr<DomDocument> document = request->responseDocument(false)) {
            root = document->documentElement();
            success = root && !text.empty();
        } else {
            success = acceptsReplyWithoutDocument_;
        }
    }
    // The callbacks may send new requests, but must not delete the updater: the request and
    // pending_ are used again below.
    if (success)
        onSuccess(root, text, body);
    else
        onFailure(text);
    request->release();
    pending_.remove(request);
}

bool BaseUpdater::send(const std::wstring& method, const std::wstring& url,
                       const std::wstring& contentType,
                       const boost::function<bool(HttpRequest*)>& begin, bool allowLocalFile)
{
    HttpRequest* request = HttpRequest::create(method, url, allowLocalFile);
    // No callback is made in this case, unlike a failed start below.
    if (!request)
        return false;
    // The request is listed and given its listener before it starts, since stateChanged ignores
    // one that is not in the list.
    pending_.push_back(request);
    request->setListener(this);
    if (!contentType.empty())
        request->addHeader(L"Content-Type", contentType);
    request->addHeader(L"Connection", L"close");
    if (begin(request))
        return true;
    // A request that never started never completes: left pending, it would
    // keep the updater from sending again.
    pending_.remove(request);
    request->release();
    onFailure(std::wstring());
    return false;
}

bool BaseUpdater::sendGet(const std::wstring& url, const std::wstring& contentType)
{
    return sendStart(L"GET", url, contentType);
}

bool BaseUpdater::sendLocalFileGet(const std::wstring& url)
{
    return send(
        L"GET", url, std::wstring(), [](HttpRequest* request) { return request->start(); }, true);
}

bool BaseUpdater::sendStart(const std::wstring& method, const std::wstring& url,
                            const std::wstring& contentType)
{
    return send(method, url, contentType, [](HttpRequest* request) { return request->start(); });
}

bool BaseUpdater::sendPost(const std::wstring& url, const std::wstring& contentType,
                           const std::vector<char>& body)
{
    // The body can be captured by reference because send calls the function before it returns.
    return send(L"POST", url, contentType,
                [&body](HttpRequest* request) { return request->post(body.data(), body.size()); });
}

bool BaseUpdater::sendPostText(const std::wstring& url, const std::wstring& contentType,
                               const std::wstring& text)
{
    return send(L"POST", url, contentType,
                [&text](HttpRequest* request) { return request->postText(text); });
}

void BaseUpdater::setViewerVisibleHook(const VisibleHook& hook)
{
    visibleHook() = hook;
}

void BaseUpdater::setUpdateOfferHook(const UpdateOfferHook& hook)
{
    updateOfferHook() = hook;
}

bool BaseUpdater::isViewerVisible()
{
    // Without a hook the viewer counts as hidden.
    return visibleHook() ? visibleHook()() : false;
}

void BaseUpdater::offerUpdate(const std::wstring& version, const std::wstring& url,
                              const std::wstring& signature)
{
    // Without a hook the offer is dropped.
    if (updateOfferHook())
        updateOfferHook()(version, url, signature);
}

} // namespace tesvara
