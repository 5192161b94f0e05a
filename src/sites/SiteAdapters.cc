#include "sites/SiteAdapters.h"

#include "sites/DeviantArtContentFeed.h"
#include "sites/DeviantArtPageHandler.h"
#include "sites/FacebookContentFeed.h"
#include "sites/FacebookPageHandler.h"
#include "sites/FlickrContentFeed.h"
#include "sites/FlickrPageHandler.h"
#include "sites/GoogleImagesContentFeed.h"
#include "sites/GoogleImagesPageHandler.h"
#include "sites/KodakPageHandler.h"
#include "sites/LocalFilePageHandler.h"
#include "sites/MyspaceContentFeed.h"
#include "sites/MyspacePageHandler.h"
#include "sites/PhotobucketContentFeed.h"
#include "sites/PhotobucketPageHandler.h"
#include "sites/PicasaContentFeed.h"
#include "sites/PicasaPageHandler.h"
#include "sites/YahooImagesContentFeed.h"
#include "sites/YahooImagesPageHandler.h"
#include "sites/YouTubeContentFeed.h"
#include "sites/YouTubePageHandler.h"

#include <boost/make_shared.hpp>

namespace tesvara {

void fillSiteHandlerPlaces(std::vector<WebPageHandler*>& places)
{
    places[WebPageHandler::DeviantArtPlace] = new DeviantArtPageHandler;
    places[WebPageHandler::FacebookPlace] = new FacebookPageHandler;
    places[WebPageHandler::FlickrPlace] = new FlickrPageHandler;
    places[WebPageHandler::GoogleImagesPlace] = new GoogleImagesPageHandler;
    places[WebPageHandler::KodakPlace] = new KodakPageHandler;
    places[WebPageHandler::MyspacePlace] = new MyspacePageHandler;
    places[WebPageHandler::PhotobucketPlace] = new PhotobucketPageHandler;
    places[WebPageHandler::PicasaPlace] = new PicasaPageHandler;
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
    case ContentSourceFacebook:
        return boost::make_shared<FacebookContentFeed>(url);
    case ContentSourceFlickr:
        return boost::make_shared<FlickrContentFeed>(url);
    case ContentSourcePhotobucket:
        return boost::make_shared<PhotobucketContentFeed>(url);
    case ContentSourcePicasa:
        return boost::make_shared<PicasaContentFeed>(url);
    case ContentSourceDeviantArt:
        return boost::make_shared<DeviantArtContentFeed>(url);
    case ContentSourceMyspace:
        return boost::make_shared<MyspaceContentFeed>(url);
    default:
        // Local folders, Kodak and the adapters not built yet.
        return boost::shared_ptr<ContentFeed>();
    }
}

} // namespace tesvara
