#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

class ContentFeed;
class ContentItem;
class PageElement;
class WebPage;

// The base of every page handler: a site adapter, the syndication and
// quick-view handlers, the local-file handler. One instance per handler class
// lives in the registry for the life of the process; the page model offers
// every page and element to the handlers in registry order.
class WebPageHandler {
public:
    // Per-page state a handler keeps; the page owns it.
    class Context {
    public:
        virtual ~Context() {}
    };

    // The places of the registry. The order decides which handler serves a
    // page that several could serve, so it never changes; a place whose
    // handler is not built stays empty.
    enum Place {
        AolImagesPlace,
        AskImagesPlace,
        BeboPlace,
        DeviantArtPlace,
        FacebookPlace,
        FlickrPlace,
        FriendsterPlace,
        GoogleImagesPlace,
        Hi5Place,
        KodakPlace,
        LiveSearchImagesPlace,
        MyspacePlace,
        PhotobucketPlace,
        PicasaPlace,
        YahooImagesPlace,
        YouTubePlace,
        RssPlace,
        HalvoranQuickPlace,
        LocalFilePlace,
        PlaceCount
    };

    virtual ~WebPageHandler();

    // The page has a new document: examine it, mark the page supported, make
    // feeds and this handler's context as needed.
    virtual void pageChanged(WebPage& page);
    virtual void pageReady(WebPage& page);
    // Drop what is kept about the page.
    virtual void pageClosed(WebPage& page);
    virtual bool canHandleElement(WebPage& page, const PageElement& element);
    virtual bool createFeedForElement(WebPage& page, const PageElement& element,
                                      boost::shared_ptr<ContentFeed>& feed,
                                      boost::shared_ptr<ContentItem>& startItem);
    virtual bool feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed);

    // True when one of the handler's site labels equals the label, ignoring
    // case.
    bool handlesDomain(const std::wstring& label) const;
    // This handler's context on the page; null when it has none yet.
    Context* contextFor(WebPage& page) const;

    // The process-wide handlers by place, built on first use; empty places
    // hold null. Program's thread only.
    static const std::vector<WebPageHandler*>& registry();
    // For tests: puts a handler (not owned; null empties the place) into a
    // place and returns what was there.
    static WebPageHandler* replaceInRegistry(Place place, WebPageHandler* handler);

protected:
    // Filled by the subclass constructor.
    std::vector<std::wstring> siteLabels_;

private:
    static std::vector<WebPageHandler*>& places();
    // Puts the site adapters' handlers into their places; the site adapters
    // define it (sites/SiteRegistry.cc), as feeds know no site.
    static void fillSitePlaces(std::vector<WebPageHandler*>& places);
};

} // namespace tesvara
