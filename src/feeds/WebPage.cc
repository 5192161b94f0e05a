/*
 * Passes a page's events and questions on to the registered handlers and keeps what they leave
 * with it. setDocument stores the document before any handler looks at it, and handlers can answer
 * through addFeed, setSupported and setContext, so feeds, flag and contexts may change while a
 * registry loop runs. close() empties the feeds alone: document and contexts stay until they are
 * replaced or the page is destroyed.
 */
#include "feeds/WebPage.h"

#include "core/utils/DomDocument.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentFeedState.h"
#include "feeds/PageElement.h"
#include "feeds/WebPagePlugin.h"

#include <algorithm>

namespace tesvara {

WebPage::WebPage(const std::wstring& url, Delegate* delegate) : url_(url), delegate_(delegate)
{
    // Every member is initialised by now, so the delegate may read the page, but it finds no
    // document, no feeds and isSupported() false.
    if (delegate_)
        delegate_->pageSupportChanged(this);
}

WebPage::~WebPage()
{
    for (auto& entry : contexts_)
        delete entry.second;
    contexts_.clear();
}

void WebPage::setDocument(const boost::shared_ptr<DomDocument>& document)
{
    document_ = document;
    for (WebPageHandler* handler : WebPageHandler::registry()) {
        if (handler)
            handler->pageChanged(*this);
    }
}

void WebPage::notifyPageReady()
{
    for (WebPageHandler* handler : WebPageHandler::registry()) {
        if (handler)
            handler->pageReady(*this);
    }
}

bool WebPage::canHandleElement(const boost::shared_ptr<DomNode>& element)
{
    const PageElement pageElement(element, url_);
    for (WebPageHandler* handler : WebPageHandler::registry()) {
        if (handler && handler->canHandleElement(*this, pageElement))
            return true;
    }
    return false;
}

bool WebPage::createFeedForElement(const boost::shared_ptr<DomNode>& element,
                                   boost::shared_ptr<ContentFeed>& feed,
                                   boost::shared_ptr<ContentItem>& startItem)
{
    const PageElement pageElement(element, url_);
    for (WebPageHandler* handler : WebPageHandler::registry()) {
        if (handler && handler->canHandleElement(*this, pageElement) &&
            handler->createFeedForElement(*this, pageElement, feed, startItem))
            return true;
    }
    return false;
}

boost::shared_ptr<ContentFeed> WebPage::feedForPage()
{
    for (WebPageHandler* handler : WebPageHandler::registry()) {
        // A fresh pointer for each handler, so that nothing written by one that then returned
        // false reaches the next.
        boost::shared_ptr<ContentFeed> feed;
        if (handler && handler->feedForPage(*this, feed))
            return feed;
    }
    return boost::shared_ptr<ContentFeed>();
}

boost::shared_ptr<ContentFeed> WebPage::announcedFeed() const
{
    // A feed the page announced that is still loading, or could not be
    // loaded, is the page's all the same, so that the viewer says what became
    // of it rather than that the page holds nothing. One that loads, or
    // loaded, comes before one that failed; a failed one is made again, and
    // so tried again.
    boost::shared_ptr<ContentFeed> failed;
    for (const boost::shared_ptr<ContentFeed>& feed : feeds_) {
        // A feed with no failure, no items and equal known ends, say 0 and 0, matches neither
        // branch and is passed over.
        if (!feed->loadFailure().empty()) {
            if (!failed)
                failed = feed;
        } else if (!feed->items().empty() || feed->knownFirst() != feed->knownEnd()) {
            return feed;
        }
    }
    // The new feed is not added to feeds_ here; the failed one keeps its place.
    return failed ? ContentFeedState(*failed).createFeed() : boost::shared_ptr<ContentFeed>();
}

void WebPage::close()
{
    // Without a plug-in no launch button can stand for this page.
    if (WebPagePlugin* plugin = WebPagePlugin::instance())
        plugin->elementLeft(this);
    for (WebPageHandler* handler : WebPageHandler::registry()) {
        if (handler)
            handler->pageClosed(*this);
    }
    // This gives up only the page's own references; a feed that someone else still shares lives
    // on.
    feeds_.clear();
}

boost::shared_ptr<ContentFeed> WebPage::findFeed(const std::wstring& url) const
{
    for (const boost::shared_ptr<ContentFeed>& feed : feeds_) {
        if (equalsIgnoreCase(feed->url(), url))
            return feed;
    }
    return boost::shared_ptr<ContentFeed>();
}

void WebPage::addFeed(const boost::shared_ptr<ContentFeed>& feed)
{
    // Refusing null lets findFeed and announcedFeed use each entry untested. Objects are compared,
    // not URLs, so two feeds with one URL may both stay, and findFeed then returns the earlier.
    if (feed && std::find(feeds_.begin(), feeds_.end(), feed) == feeds_.end())
        feeds_.push_back(feed);
}

void WebPage::setSupported(bool supported, bool force)
{
    // A new page starts unsupported, so setSupported(false, false) on it tells nobody, while
    // setSupported(false, true) does.
    if (supported == supported_ && !force)
        return;
    supported_ = supported;
    if (delegate_)
        delegate_->pageSupportChanged(this);
}

WebPageHandler::Context* WebPage::context(const WebPageHandler* handler) const
{
    const auto found = contexts_.find(handler);
    return found == contexts_.end() ? nullptr : found->second;
}

void WebPage::setContext(const WebPageHandler* handler, WebPageHandler::Context* context)
{
    WebPageHandler::Context*& slot = contexts_[handler];
    // A new handler's slot starts as null, which delete ignores. Setting the same context again
    // must not delete it, or the slot would point to a dead object.
    if (slot != context)
        delete slot;
    slot = context;
}

} // namespace tesvara
