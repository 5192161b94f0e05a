// The site adapters' rows of the handler registry and of the feed factory,
// kept beside the adapters: the feeds ask for them without knowing any site.

#include "feeds/ContentFeedState.h"
#include "feeds/WebPageHandler.h"
#include "sites/AolImagesContentFeed.h"
#include "sites/AolImagesPageHandler.h"
#include "sites/AskImagesContentFeed.h"
#include "sites/AskImagesPageHandler.h"
#include "sites/BeboContentFeed.h"
#include "sites/BeboPageHandler.h"
#include "sites/DeviantArtContentFeed.h"
#include "sites/DeviantArtPageHandler.h"
#include "sites/FacebookContentFeed.h"
#include "sites/FacebookPageHandler.h"
#include "sites/FlickrContentFeed.h"
#include "sites/FlickrPageHandler.h"
#include "sites/FriendsterContentFeed.h"
#include "sites/FriendsterPageHandler.h"
#include "sites/GoogleImagesContentFeed.h"
#include "sites/GoogleImagesPageHandler.h"
#include "sites/Hi5ContentFeed.h"
#include "sites/Hi5PageHandler.h"
#include "sites/KodakPageHandler.h"
#include "sites/LiveSearchImagesContentFeed.h"
#include "sites/LiveSearchImagesPageHandler.h"
#include "sites/LocalFileContentFeed.h"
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

void WebPageHandler::fillSitePlaces(std::vector<WebPageHandler*>& places)
{
    places[DeviantArtPlace] = new DeviantArtPageHandler;
    places[FacebookPlace] = new FacebookPageHandler;
    places[FlickrPlace] = new FlickrPageHandler;
    places[GoogleImagesPlace] = new GoogleImagesPageHandler;
    places[KodakPlace] = new KodakPageHandler;
    places[MyspacePlace] = new MyspacePageHandler;
    places[PhotobucketPlace] = new PhotobucketPageHandler;
    places[PicasaPlace] = new PicasaPageHandler;
    places[YahooImagesPlace] = new YahooImagesPageHandler;
    places[YouTubePlace] = new YouTubePageHandler;
    places[LocalFilePlace] = new LocalFilePageHandler;
    places[AolImagesPlace] = new AolImagesPageHandler;
    places[AskImagesPlace] = new AskImagesPageHandler;
    places[LiveSearchImagesPlace] = new LiveSearchImagesPageHandler;
    places[FriendsterPlace] = new FriendsterPageHandler;
    places[BeboPlace] = new BeboPageHandler;
    places[Hi5Place] = new Hi5PageHandler;
}

boost::shared_ptr<ContentFeed> ContentFeedState::createSiteFeed(int contentSource, const std::wstring& url)
{
    switch (contentSource) {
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
    case ContentSourceAskImages:
        return boost::make_shared<AskImagesContentFeed>(url);
    case ContentSourceAolImages:
        return boost::make_shared<AolImagesContentFeed>(url);
    case ContentSourceLiveSearchImages:
        return boost::make_shared<LiveSearchImagesContentFeed>(url);
    case ContentSourceFriendster:
        return boost::make_shared<FriendsterContentFeed>(url);
    case ContentSourceBebo:
        return boost::make_shared<BeboContentFeed>(url);
    case ContentSourceHi5:
        return boost::make_shared<Hi5ContentFeed>(url);
    case ContentSourcePhotobucket:
        return boost::make_shared<PhotobucketContentFeed>(url);
    case ContentSourcePicasa:
        return boost::make_shared<PicasaContentFeed>(url);
    case ContentSourceDeviantArt:
        return boost::make_shared<DeviantArtContentFeed>(url);
    case ContentSourceMyspace:
        return boost::make_shared<MyspaceContentFeed>(url);
    case ContentSourceLocalFile:
        // The folder is listed again: the way back to the viewer from the
        // browser reopens what the user was looking at. Only the folder
        // page handler makes such feeds, from a local page the user opened.
        return LocalFileContentFeed::create(url);
    default:
        // Kodak, the adapters the registry does not install,
        // the blank entry, attachments (no registry to ask yet), the adapters
        // not built yet and unassigned numbers cannot be rebuilt.
        return boost::shared_ptr<ContentFeed>();
    }
}

} // namespace tesvara
