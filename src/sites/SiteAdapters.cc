#include "sites/SiteAdapters.h"

#include "sites/FlickrContentFeed.h"
#include "sites/FlickrPageHandler.h"
#include "sites/GoogleImagesContentFeed.h"
#include "sites/GoogleImagesPageHandler.h"
#include "sites/LocalFilePageHandler.h"
#include "sites/YahooImagesContentFeed.h"
#include "sites/YahooImagesPageHandler.h"
#include "sites/YouTubeContentFeed.h"
#include "sites/YouTubePageHandler.h"

#include <boost/make_shared.hpp>

namespace tesvara {

void fillSiteHandlerPlaces(std::vector<WebPageHandler*>& places)
{
    places[WebPageHandler::FlickrPlace] = new FlickrPageHandler;
    places[WebPageHandler::GoogleImagesPlace] = new GoogleImagesPageHandler;
    places[WebPageHandler::YahooImagesPlace] = new YahooImagesPageHandler;
    places[WebPageHandler::YouTubePlace] = new YouTubePageHandler;
    places[WebPageHandler::LocalFilePlace] = new LocalFilePageHandler;
}

boost::shared_ptr<ContentFeed> rebuildSiteFeed(ContentSource source, const std::wstring& url)
{
    switch (source) {
    case ContentSourceGoogleImages:
        return boost::make_shared<GoogleImagesContentFeed>(url);
    case ContentSourceYahooImages:
        return boost::make_shared<YahooImagesContentFeed>(url);
    case ContentSourceYouTube:
        return boost::make_shared<YouTubeContentFeed>(url);
    case ContentSourceFlickr:
        return boost::make_shared<FlickrContentFeed>(url);
    default:
        // Local folders, Kodak and the adapters not built yet.
        return boost::shared_ptr<ContentFeed>();
    }
}

} // namespace tesvara
