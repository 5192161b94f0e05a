#pragma once

// Fixture pages of the site adapters. The sites' host names in them are
// written as placeholders and filled in from the adapters' own site data:
//   @FLICKR_HOST@     the photo site's page host
//   @FLICKR_STATIC@   the host-name part its image servers share
//   @YT_IMG@          the video site's thumbnail host
//   @YAHOO_HOST@      the second image search engine's host
//   @ASK_HOST@, @ASK_EXCLUDED@   the picture search engine's host and its
//                     own page images' host
//   @AOL_HOST@        the third image search engine's host
//   @LIVE_HOST@, @LIVE_THUMBS@   the fourth engine's host and thumbnail host
//   @FRIENDSTER_HOST@, @FRIENDSTER_PROFILES@   a social site's page and
//                     profile hosts
//   @BEBO_HOST@, @BEBO_IMG@      a social site's page and image server hosts
//   @HI5_HOST@        a social site's page host
//   @FB_HOST@, @FB_PHOTOS@, @FB_PROFILE@, @FB_APPS@
//                     the social network's page host, an album photo server
//                     and a profile picture server (with "http://"), and its
//                     application host
//   @MYSPACE_HOST@, @MYSPACE_PICS@
//                     the other social network's page and picture-list hosts
//   @PICASA_HOST@, @PICASA_IMG@
//                     the web-album service's album host and an image server
//   @PB_STATIC@, @PB_PAGES@
//                     the image host's two furniture servers
//   @DA_DOMAIN@, @DA_FULL@
//                     the art community's domain and full-size prefix
//   @KODAK_HOST@, @KODAK_IMG@
//                     the photo-sharing site's page host and an image server
//   @XKCD_IMG@        the web comic's image server
//   @METACAFE_STATIC@ a static-content server of a video site
//   @CURRENT_IMG@     an image server of another video site
//   @FC_IMG@          an image server of the photo community
//   @ETSY_IMG@        an image server of the shop site

#include "core/utils/TextUtils.h"
#include "sites/AolImagesSiteData.h"
#include "sites/AskImagesSiteData.h"
#include "sites/BeboSiteData.h"
#include "sites/CurrentTvSiteData.h"
#include "sites/DeviantArtSiteData.h"
#include "sites/EtsySiteData.h"
#include "sites/FacebookSiteData.h"
#include "sites/FlickrSiteData.h"
#include "sites/FotoCommunitySiteData.h"
#include "sites/FriendsterSiteData.h"
#include "sites/Hi5SiteData.h"
#include "sites/KodakSiteData.h"
#include "sites/LiveSearchImagesSiteData.h"
#include "sites/MetacafeSiteData.h"
#include "sites/MyspaceSiteData.h"
#include "sites/PhotobucketSiteData.h"
#include "sites/PicasaSiteData.h"
#include "sites/XkcdSiteData.h"
#include "sites/YahooImagesSiteData.h"
#include "sites/YouTubeSiteData.h"
#include "support/FeedFixtures.h"

#include <string>

namespace tesvara::test {

inline void replaceAll(std::string& text, const std::string& token, const std::string& value)
{
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
}

// Servers of the sites whose site data give only the start or a part of
// their names: "http://" and a host for the social network, a host for the
// others.
inline std::string facebookPhotoServer()
{
    return toUtf8(FacebookSiteData::photoServerPrefix) + "a.ak." + toUtf8(FacebookSiteData::domain);
}
inline std::string facebookProfileServer()
{
    return toUtf8(FacebookSiteData::profileServerPrefix) + "ak." + toUtf8(FacebookSiteData::domain);
}
inline std::string picasaImageServer()
{
    return toUtf8(PicasaSiteData::imageHostPrefix) + "3.ggpht.com";
}
inline std::string kodakImageServer()
{
    return toUtf8(KodakSiteData::imageHostFragment) + ".com";
}

// The fixture's text with the site data filled in.
inline std::string siteFixture(const std::string& name)
{
    std::string text = fixtureText(name);
    replaceAll(text, "@FLICKR_HOST@", toUtf8(FlickrSiteData::mainHost));
    replaceAll(text, "@FLICKR_STATIC@", toUtf8(FlickrSiteData::staticImageHostFragment));
    replaceAll(text, "@YT_IMG@", toUtf8(YouTubeSiteData::thumbnailHost));
    replaceAll(text, "@YAHOO_HOST@", toUtf8(YahooImagesSiteData::imageSearchHost));
    replaceAll(text, "@ASK_HOST@", toUtf8(AskImagesSiteData::searchHost));
    replaceAll(text, "@ASK_EXCLUDED@", toUtf8(AskImagesSiteData::excludedImageHost));
    replaceAll(text, "@AOL_HOST@", toUtf8(AolImagesSiteData::searchHost));
    replaceAll(text, "@LIVE_HOST@", toUtf8(LiveSearchImagesSiteData::searchHost));
    replaceAll(text, "@LIVE_THUMBS@", toUtf8(LiveSearchImagesSiteData::thumbnailHost));
    replaceAll(text, "@FRIENDSTER_HOST@", toUtf8(FriendsterSiteData::mainHost));
    replaceAll(text, "@FRIENDSTER_PROFILES@", toUtf8(FriendsterSiteData::profileHost));
    replaceAll(text, "@BEBO_HOST@", toUtf8(BeboSiteData::mainHost));
    replaceAll(text, "@BEBO_IMG@", toUtf8(BeboSiteData::imageServerHost));
    replaceAll(text, "@HI5_HOST@", toUtf8(Hi5SiteData::mainHost));
    replaceAll(text, "@FB_HOST@", toUtf8(FacebookSiteData::mainHost));
    replaceAll(text, "@FB_PHOTOS@", facebookPhotoServer());
    replaceAll(text, "@FB_PROFILE@", facebookProfileServer());
    replaceAll(text, "@FB_APPS@", toUtf8(FacebookSiteData::applicationHostFragment) + ".com");
    replaceAll(text, "@MYSPACE_HOST@", toUtf8(MyspaceSiteData::mainHost));
    replaceAll(text, "@MYSPACE_PICS@", toUtf8(MyspaceSiteData::pictureBrowsingHost));
    replaceAll(text, "@PICASA_HOST@", toUtf8(PicasaSiteData::albumHost));
    replaceAll(text, "@PICASA_IMG@", picasaImageServer());
    replaceAll(text, "@PB_STATIC@", toUtf8(PhotobucketSiteData::staticAssetHost));
    replaceAll(text, "@PB_PAGES@", toUtf8(PhotobucketSiteData::picturePageHost));
    replaceAll(text, "@DA_DOMAIN@", toUtf8(DeviantArtSiteData::domain));
    replaceAll(text, "@DA_FULL@", toUtf8(DeviantArtSiteData::fullSizeServerPrefix));
    replaceAll(text, "@KODAK_HOST@", toUtf8(KodakSiteData::mainHost));
    replaceAll(text, "@KODAK_IMG@", kodakImageServer());
    replaceAll(text, "@XKCD_IMG@", toUtf8(XkcdSiteData::imageHost));
    replaceAll(text, "@METACAFE_STATIC@", "s1" + toUtf8(MetacafeSiteData::staticHostFragment) + "com");
    replaceAll(text, "@CURRENT_IMG@", toUtf8(CurrentTvSiteData::imageHostFragment) + ".com");
    replaceAll(text, "@FC_IMG@", toUtf8(FotoCommunitySiteData::imageHostFragment) + "com");
    replaceAll(text, "@ETSY_IMG@", "ny-image0" + toUtf8(EtsySiteData::imageHostFragment) + "com");
    return text;
}

} // namespace tesvara::test
