// test-labels: sites-photo-social
// The photo and social sites' parsers on messy pages: their fixture pages
// cut short anywhere, and a page whose links and sources use other schemes,
// broken escapes and empty attributes. Each parse succeeds, and every link
// and media address an item or a paging link holds is http or https.
#include "sites/DeviantArtContentFeed.h"
#include "sites/FacebookContentFeed.h"
#include "sites/KodakContentFeed.h"
#include "sites/MyspaceContentFeed.h"
#include "sites/PhotobucketContentFeed.h"
#include "sites/PicasaContentFeed.h"

#include "core/utils/Url.h"
#include "feeds/ContentItem.h"
#include "sites/DeviantArtSiteData.h"
#include "sites/FacebookSiteData.h"
#include "sites/KodakSiteData.h"
#include "sites/MyspaceSiteData.h"
#include "sites/PicasaSiteData.h"
#include "support/SitePageFixture.h"

#include <functional>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Fixes the parser to three parameters, so that each feed type's instance can be stored in the
// same std::function.
template <class Feed>
ParsedSitePage parseAs(PageKind kind, const std::string& html, const std::wstring& url)
{
    return parseSitePage<Feed>(kind, html, url);
}

// One parser with a fixture it is meant for and a page address of its site, which is also used
// when the markup comes from elsewhere.
struct Site {
    const char* fixture;
    std::wstring pageUrl;
    std::function<ParsedSitePage(PageKind, const std::string&, const std::wstring&)> parse;
};

// Kodak has two rows because its one feed type is tried on both a slideshow and a single-photo
// page.
std::vector<Site> sites()
{
    return {
        {"sites/facebook/album.html", std::wstring(L"http://") + FacebookSiteData::mainHost + L"/photo_search.php?id=1",
         parseAs<FacebookContentFeed>},
        {"sites/myspace/pictures.html", std::wstring(L"http://") + MyspaceSiteData::pictureBrowsingHost + L"/index.cfm",
         parseAs<MyspaceContentFeed>},
        {"sites/picasa/album.html", std::wstring(L"http://") + PicasaSiteData::albumHost + L"/ana/Trip",
         parseAs<PicasaContentFeed>},
        {"sites/photobucket/album.html", L"http://s1.photobucket.com/albums/x/?action=view",
         parseAs<PhotobucketContentFeed>},
        {"sites/deviantart/gallery.html", L"http://ana." + std::wstring(DeviantArtSiteData::domain) + L"/gallery/",
         parseAs<DeviantArtContentFeed>},
        {"sites/kodak/slideshow.html", std::wstring(L"http://") + KodakSiteData::mainHost + L"/Slideshow.jsp",
         parseAs<KodakContentFeed>},
        {"sites/kodak/photo.html", std::wstring(L"http://") + KodakSiteData::mainHost + L"/PhotoView.jsp",
         parseAs<KodakContentFeed>},
    };
}

// Empty is allowed here because an item may have no weblink and a page no neighbour.
void expectWebOrEmpty(const std::wstring& url)
{
    EXPECT_TRUE(url.empty() || isWebUrl(url)) << toUtf8(url);
}

void expectOnlyWebUrls(const ParsedSitePage& page)
{
    expectWebOrEmpty(page.previous);
    expectWebOrEmpty(page.next);
    for (const auto& item : page.items) {
        SCOPED_TRACE(toUtf8(item->getString(L"id")));
        expectWebOrEmpty(item->getString(L"weblink"));
        for (const wchar_t* key : {L"thumbnailUrls", L"hiResContentUrls"}) {
            // Stricter than for links: each list must hold something, and an empty string inside
            // it fails too, since every entry has to be a web address itself.
            const std::vector<std::wstring> urls = item->getStringList(key);
            EXPECT_FALSE(urls.empty());
            for (const std::wstring& url : urls)
                EXPECT_TRUE(isWebUrl(url)) << toUtf8(url);
        }
    }
}

} // namespace

TEST(PhotoSocialMessyPages, LinksAndSourcesOfOtherSchemesNeverBecomeAddresses)
{
    const std::string messy = siteFixture("sites/messy-links.html");
    // Counted over all sites and both page kinds. Without this total, parsers that returned no
    // items at all would pass every address check; it does not show that each single site gave
    // some.
    size_t items = 0;
    for (const Site& site : sites()) {
        for (const PageKind kind : {PageKind::Parsed, PageKind::Live}) {
            SCOPED_TRACE(std::string(site.fixture) + " " + pageKindName(kind));
            const ParsedSitePage page = site.parse(kind, messy, site.pageUrl);
            expectOnlyWebUrls(page);
            items += page.items.size();
        }
    }
    // Images of good sources behind bad links are items all the same.
    EXPECT_GT(items, 0u);
}

TEST(PhotoSocialMessyPages, PagesCutShortParseToWhatTheyHold)
{
    for (const Site& site : sites()) {
        const std::string html = siteFixture(site.fixture);
        // The uncut page sets the upper bound: a shortened one may lose items but must not gain
        // any.
        const size_t whole = site.parse(PageKind::Parsed, html, site.pageUrl).items.size();
        // Cuts fall at 1, 38, 75 and so on, so they can land inside tags, attributes or addresses.
        // A 100-byte page would be tried at just those three lengths, and the full length is never
        // among them. Stepping by 37 keeps the number of parses down.
        for (size_t cut = 1; cut < html.size(); cut += 37) {
            SCOPED_TRACE(std::string(site.fixture) + " cut at " + std::to_string(cut));
            const ParsedSitePage page = site.parse(PageKind::Parsed, html.substr(0, cut), site.pageUrl);
            EXPECT_LE(page.items.size(), whole);
            // Fewer items are fine, but those that remain must still hold complete lists of web
            // addresses, even where the cut split a source or a link.
            expectOnlyWebUrls(page);
        }
    }
}
