/*
 * Maps provider ids to site searches and turns search terms into a feed of that site. A provider's
 * constructor fixes an address prefix that ends exactly where the terms belong. createFeed has
 * searchUrl append the encoded terms and gives the finished address to the site's content feed
 * class, so the result page is read by the same code as a page the user browses to.
 */
#include "sites/SiteSearchProviders.h"

#include "core/utils/HtmlText.h"
#include "feeds/SearchProviders.h"
#include "feeds/YouTubeVideoUrl.h"
#include "sites/DeviantArtContentFeed.h"
#include "sites/DeviantArtSiteData.h"
#include "sites/FlickrContentFeed.h"
#include "sites/FlickrSiteData.h"
#include "sites/GoogleImagesContentFeed.h"
#include "sites/GoogleImagesSiteData.h"
#include "sites/PhotobucketContentFeed.h"
#include "sites/PhotobucketSiteData.h"
#include "sites/YahooImagesContentFeed.h"
#include "sites/YahooImagesSiteData.h"
#include "sites/YouTubeContentFeed.h"

#include <boost/make_shared.hpp>

namespace tesvara {

namespace {

// No slash is inserted, so pathAndQuery must begin with one.
std::wstring onHost(const wchar_t* host, const wchar_t* pathAndQuery)
{
    return std::wstring(L"http://") + host + pathAndQuery;
}

} // namespace

SearchProvider* SearchProviders::createSiteProvider(int id)
{
    // The numbers must agree with the ids the constructors below pass to their base. An id without
    // a case, such as 5, gives null, so the result has to be tested. Otherwise a call returns a
    // newly allocated provider.
    switch (id) {
    case 1:
        return new GoogleSearchProvider;
    case 2:
        return new YahooSearchProvider;
    case 3:
        return new YouTubeSearchProvider;
    case 4:
        return new FlickrSearchProvider;
    case 6:
        return new PhotobucketSearchProvider;
    case 7:
        return new DeviantArtSearchProvider;
    default:
        return nullptr;
    }
}

// The icon is looked up by its key here, once, when the provider is built.
SiteSearchProvider::SiteSearchProvider(int id, const std::wstring& name, const char* iconKey,
                                       const std::wstring& urlPrefix)
    : SearchProvider(id, name, getUiPart(iconKey), std::wstring()), urlPrefix_(urlPrefix)
{
}

SiteSearchProvider::~SiteSearchProvider() {}

std::wstring SiteSearchProvider::searchUrl(const std::wstring& terms) const
{
    // Only the terms are encoded, since the prefix already holds its own "?" and "&" as
    // separators. An "&" typed by the user therefore stays part of the terms and does not start
    // another parameter.
    return urlPrefix_ + urlEncode(terms);
}

// The parameter "q" has to stay last, because the terms are appended to the very end; fixed
// parameters belong before it.
GoogleSearchProvider::GoogleSearchProvider()
    : SiteSearchProvider(1, L"Google", "un.search.google",
                         onHost(GoogleImagesSiteData::imageSearchHost,
                                L"/images?gbv=1&imgsz=large|xlarge|xxlarge|huge&q="))
{
}

// Builds a new feed on every call, even for terms searched before.
boost::shared_ptr<ContentFeed> GoogleSearchProvider::createFeed(const std::wstring& terms)
{
    return boost::make_shared<GoogleImagesContentFeed>(searchUrl(terms));
}

// The terms go into "p" here: "cats" makes the address end in "&imgsz=large&p=cats".
YahooSearchProvider::YahooSearchProvider()
    : SiteSearchProvider(2, L"Yahoo", "un.search.yahoo",
                         onHost(YahooImagesSiteData::imageSearchHost, L"/search/images?js=0&imgsz=large&p="))
{
}

boost::shared_ptr<ContentFeed> YahooSearchProvider::createFeed(const std::wstring& terms)
{
    return boost::make_shared<YahooImagesContentFeed>(searchUrl(terms));
}

// The host comes from the video URL header, not from a site data struct as in the other providers.
YouTubeSearchProvider::YouTubeSearchProvider()
    : SiteSearchProvider(3, L"YouTube", "un.search.youtube", onHost(youTubeMainHost, L"/results?search_query="))
{
}

boost::shared_ptr<ContentFeed> YouTubeSearchProvider::createFeed(const std::wstring& terms)
{
    return boost::make_shared<YouTubeContentFeed>(searchUrl(terms));
}

FlickrSearchProvider::FlickrSearchProvider()
    : SiteSearchProvider(4, L"Flickr", "un.search.flickr", onHost(FlickrSiteData::mainHost, L"/search/?q="))
{
}

boost::shared_ptr<ContentFeed> FlickrSearchProvider::createFeed(const std::wstring& terms)
{
    return boost::make_shared<FlickrContentFeed>(searchUrl(terms));
}

// The terms become part of the path here, not a query value: "cats" gives "/images/cats". Nothing
// can follow them, so a fixed parameter could not simply be added to this prefix.
PhotobucketSearchProvider::PhotobucketSearchProvider()
    : SiteSearchProvider(6, L"Photobucket", "un.search.photobucket",
                         onHost(PhotobucketSiteData::picturePageHost, L"/images/"))
{
}

boost::shared_ptr<ContentFeed> PhotobucketSearchProvider::createFeed(const std::wstring& terms)
{
    return boost::make_shared<PhotobucketContentFeed>(searchUrl(terms));
}

// The section and "qh" parameters are fixed for every search; "q" ends the prefix to receive the
// terms.
DeviantArtSearchProvider::DeviantArtSearchProvider()
    : SiteSearchProvider(7, L"deviantART", "un.search.deviantart",
                         onHost(DeviantArtSiteData::searchHost, L"/?section=browse&qh=boost:popular&q="))
{
}

boost::shared_ptr<ContentFeed> DeviantArtSearchProvider::createFeed(const std::wstring& terms)
{
    return boost::make_shared<DeviantArtContentFeed>(searchUrl(terms));
}

} // namespace tesvara
