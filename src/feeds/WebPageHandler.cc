/*
 * Gives page handlers their neutral defaults and holds the process-wide table of them. The false
 * answers let WebPage move on to the next handler, so a subclass overrides only what it serves.
 * registry() and replaceInRegistry() both go through places(), which builds the table on the first
 * call of either.
 */
#include "feeds/WebPageHandler.h"

#include "core/utils/TextUtils.h"
#include "feeds/HalvoranQuickPageHandler.h"
#include "feeds/RssPageHandler.h"
#include "feeds/WebPage.h"

namespace tesvara {

WebPageHandler::~WebPageHandler() {}

void WebPageHandler::pageChanged(WebPage&) {}

void WebPageHandler::pageReady(WebPage&) {}

void WebPageHandler::pageClosed(WebPage&) {}

bool WebPageHandler::canHandleElement(WebPage&, const PageElement&)
{
    return false;
}

bool WebPageHandler::createFeedForElement(WebPage&, const PageElement&,
                                          boost::shared_ptr<ContentFeed>&,
                                          boost::shared_ptr<ContentItem>&)
{
    return false;
}

bool WebPageHandler::feedForPage(WebPage&, boost::shared_ptr<ContentFeed>&)
{
    return false;
}

bool WebPageHandler::handlesDomain(const std::wstring& label) const
{
    for (const std::wstring& own : siteLabels_) {
        if (equalsIgnoreCase(own, label))
            return true;
    }
    return false;
}

WebPageHandler::Context* WebPageHandler::contextFor(WebPage& page) const
{
    // The handler's address is the key, so each instance finds only its own context.
    return page.context(this);
}

std::vector<WebPageHandler*>& WebPageHandler::places()
{
    // The handlers live until the process ends. Each place is filled here
    // as its handler class is built; until then it stays empty.
    static std::vector<WebPageHandler*>& list = *[] {
        // All PlaceCount slots exist before the first is filled, so any place can be used as an
        // index at once.
        auto made = new std::vector<WebPageHandler*>(PlaceCount, nullptr);
        fillSitePlaces(*made);
        (*made)[RssPlace] = new RssPageHandler;
        (*made)[HalvoranQuickPlace] = new HalvoranQuickPageHandler;
        return made;
    }();
    return list;
}

const std::vector<WebPageHandler*>& WebPageHandler::registry()
{
    return places();
}

WebPageHandler* WebPageHandler::replaceInRegistry(Place place, WebPageHandler* handler)
{
    std::vector<WebPageHandler*>& list = places();
    // The previous handler is not deleted; passing it back in a second call restores the place.
    WebPageHandler* previous = list[place];
    list[place] = handler;
    return previous;
}

} // namespace tesvara
