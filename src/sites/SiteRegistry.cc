// The site adapters' rows of the handler registry and of the feed factory:
// the feeds ask for them without knowing any site.

#include "feeds/ContentFeedState.h"
#include "feeds/WebPageHandler.h"
#include "sites/FlickrContentFeed.h"
#include "sites/FlickrPageHandler.h"
#include "sites/LocalFilePageHandler.h"

#include <boost/make_shared.hpp>

namespace tesvara {

void WebPageHandler::fillSitePlaces(std::vector<WebPageHandler*>& places)
{
    // Each place is filled here as its handler class is built; until then it
    // stays empty.
    places[FlickrPlace] = new FlickrPageHandler;
    places[LocalFilePlace] = new LocalFilePageHandler;
}

boost::shared_ptr<ContentFeed> ContentFeedState::createSiteFeed(int contentSource, const std::wstring& feed)
{
    switch (contentSource) {
    // Site adapter feeds, each rebuilt from its URL: one case per kind.
    case ContentSourceFlickr:
        return boost::make_shared<FlickrContentFeed>(feed);

    default:
        // Local folders, Kodak, the blank entry, attachments (no registry to
        // ask yet) and unassigned numbers cannot be rebuilt.
        return boost::shared_ptr<ContentFeed>();
    }
}

} // namespace tesvara
