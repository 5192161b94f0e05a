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

#include "core/utils/TextUtils.h"
#include "sites/AolImagesSiteData.h"
#include "sites/AskImagesSiteData.h"
#include "sites/BeboSiteData.h"
#include "sites/FlickrSiteData.h"
#include "sites/FriendsterSiteData.h"
#include "sites/Hi5SiteData.h"
#include "sites/LiveSearchImagesSiteData.h"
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
    return text;
}

} // namespace tesvara::test
