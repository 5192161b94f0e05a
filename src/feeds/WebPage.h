#pragma once

#include "feeds/WebPageHandler.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace tesvara {

class ContentFeed;
class ContentItem;
class DomDocument;
class DomNode;

// One document the browser completed: its URL and document, whether some
// handler supports it, the feeds made for it and each handler's state about
// it. The page offers itself and its elements to the registered handlers in
// registry order: notifications reach every handler, questions stop at the
// first that answers. Program's thread only.
class WebPage {
public:
    class Delegate {
    public:
        virtual ~Delegate() {}
        virtual void pageSupportChanged(WebPage* page) = 0;
    };

    // A delegate, when given, is told once at once.
    WebPage(const std::wstring& url, Delegate* delegate);
    // Deletes the contexts and releases feeds and document.
    ~WebPage();
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    // Stores the document and tells every handler.
    void setDocument(const boost::shared_ptr<DomDocument>& document);
    void notifyPageReady();
    // True when some handler accepts the element.
    bool canHandleElement(const boost::shared_ptr<DomNode>& element);
    // The feed of the first handler that accepts the element and makes one;
    // a handler that accepts it but makes none does not stop the search.
    bool createFeedForElement(const boost::shared_ptr<DomNode>& element,
                              boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem);
    // The feed of the first handler that has one; empty when none has.
    boost::shared_ptr<ContentFeed> feedForPage();
    // Where no handler has a feed: a feed the page announced that is still
    // loading, or one made again of a feed that could not be loaded; empty
    // when none.
    boost::shared_ptr<ContentFeed> announcedFeed() const;
    // Every handler sees pageClosed before the feeds are dropped.
    void close();

    // The first feed whose URL equals the URL ignoring case; empty when none.
    boost::shared_ptr<ContentFeed> findFeed(const std::wstring& url) const;
    // Each feed object is kept once.
    void addFeed(const boost::shared_ptr<ContentFeed>& feed);
    // Tells the delegate when the value changes, or always when forced.
    void setSupported(bool supported, bool force);

    const std::wstring& url() const { return url_; }
    const boost::shared_ptr<DomDocument>& document() const { return document_; }
    bool isSupported() const { return supported_; }
    const std::vector<boost::shared_ptr<ContentFeed>>& feeds() const { return feeds_; }

    // A handler's context; null when it has none.
    WebPageHandler::Context* context(const WebPageHandler* handler) const;
    // The page owns the context from here on; an earlier one is deleted.
    void setContext(const WebPageHandler* handler, WebPageHandler::Context* context);

private:
    const std::wstring url_;
    boost::shared_ptr<DomDocument> document_;
    Delegate* delegate_;
    bool supported_ = false;
    std::map<const WebPageHandler*, WebPageHandler::Context*> contexts_;
    std::vector<boost::shared_ptr<ContentFeed>> feeds_;
};

} // namespace tesvara
