#pragma once

// Fixture pages of the site adapters. The sites' host names in them are
// written as placeholders and filled in from the adapters' own site data:
//   @FLICKR_HOST@     the photo site's page host
//   @FLICKR_STATIC@   the host-name part its image servers share
//   @YT_IMG@          the video site's thumbnail host
//   @YAHOO_HOST@      the second image search engine's host

#include "core/utils/TextUtils.h"
#include "sites/FlickrSiteData.h"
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
    return text;
}

} // namespace tesvara::test
