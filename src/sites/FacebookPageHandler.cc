/*
 * Decides which images on the social network's pages can open a feed, and from which URL that feed
 * starts. The element tests sort an image into photo, album cover or profile picture by its source
 * and link, and createFeedForElement tries them in that order. A photo leads to the page itself,
 * to a photo search or to the album behind a "back to" link; the other two lead to a URL taken
 * from or built on their link or source. A start item is looked up only when the feed is the
 * page's own.
 */
#include "sites/FacebookPageHandler.h"

#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentFeed.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/FacebookContentFeed.h"
#include "sites/FacebookSiteData.h"
#include "sites/SiteUrl.h"

#include <boost/make_shared.hpp>

namespace tesvara {

namespace {

bool isImage(const PageElement& element)
{
    return equalsIgnoreCase(element.tagName(), L"img");
}

bool linksWithinSite(const PageElement& element)
{
    // The href is resolved first, so that a relative link on one of the site's pages counts as a
    // link within the site.
    return equalsIgnoreCase(Url(resolveUrl(element.pageUrl().toString(), element.href())).getSiteName(), L"facebook");
}

bool isAlbumPhotoImage(const PageElement& element)
{
    // The server prefix ends inside the host name and says nothing of the domain, hence the second
    // test on the source.
    return isImage(element) && startsWith(element.src(), FacebookSiteData::photoServerPrefix)
        && containsIgnoreCase(element.src(), L"facebook.");
}

// Gives an empty string when the expression does not match, so callers need no separate flag.
std::wstring firstGroup(const Regex& expression, const std::wstring& text)
{
    RegexMatch match;
    std::wstring group;
    if (expression.search(text, match))
        match.getGroup(1, group);
    return group;
}

// Replaces the whole query, turning the photo link's "subj" into the search's "id":
// "/photo_search.php?a=1" with subj 12 and view "all" becomes "/photo_search.php?id=12&view=all".
// Empty values are written as empty parameters.
std::wstring photoSearchUrl(const std::wstring& url, const std::wstring& subj, const std::wstring& view)
{
    return Url(url).withoutQuery() + L"?id=" + subj + L"&view=" + view;
}

} // namespace

std::wstring foldFacebookHashUrl(const std::wstring& url)
{
    static const Regex expression(L"(.*" + hostPattern(FacebookSiteData::domain) +
                                  L"/)([A-Za-z0-9_-]+.php.*?#/)(.+)");
    return expression.replace(url, L"$1$3");
}

bool isFacebookPhotoElement(const PageElement& element)
{
    // Refusing "album.php" links here keeps this test and the album test from both accepting the
    // same image.
    return isAlbumPhotoImage(element) && !containsIgnoreCase(element.href(), L"album.php")
        && linksWithinSite(element)
        && !containsIgnoreCase(element.href(), FacebookSiteData::applicationHostFragment)
        && !containsIgnoreCase(element.src(), L"/app_");
}

bool isFacebookAlbumElement(const PageElement& element)
{
    return isAlbumPhotoImage(element) && linksWithinSite(element) && containsIgnoreCase(element.href(), L"album.php");
}

bool isFacebookProfileElement(const PageElement& element)
{
    // The profile server prefix keeps these images apart from album photos, even when the link
    // holds "album.php". On a profile page, a link to anywhere within the site is enough.
    return isImage(element) && startsWith(element.src(), FacebookSiteData::profileServerPrefix)
        && linksWithinSite(element) && containsIgnoreCase(element.src(), L"facebook.")
        && (containsIgnoreCase(element.href(), L"profile.php")
            || containsIgnoreCase(element.pageUrl().toString(), L"profile.php")
            || containsIgnoreCase(element.href(), L"album.php?profile"));
}

bool facebookItemIdFromElement(const PageElement& element, std::wstring& id)
{
    // The dot before "jpg" matches any character, as the site's names have
    // always been matched.
    static const Regex expression(L".*/[qsnt]([\\d_]*.jpg).*");
    RegexMatch match;
    // For "/34/n56_78.jpg" the id is "56_78.jpg", extension included. The content feed stores the
    // same form, which the start item lookup relies on.
    return expression.search(element.src(), match) && match.getGroup(1, id);
}

FacebookPageHandler::FacebookPageHandler()
{
    siteLabels_ = {L"facebook"};
}

boost::shared_ptr<ContentFeed> FacebookPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<FacebookContentFeed>(url);
}

bool FacebookPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    // The page has to pass the label test and the element one of the three tests;
    // createFeedForElement checks both again.
    return passesLabelTest(element.pageUrl())
        && (isFacebookPhotoElement(element) || isFacebookAlbumElement(element) || isFacebookProfileElement(element));
}

bool FacebookPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                               boost::shared_ptr<ContentFeed>& feed,
                                               boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    // Folding comes first so that the script name checks below see the page shown after "#/" and
    // not the one before it.
    const std::wstring pageUrl = foldFacebookHashUrl(page.url());
    std::wstring feedUrl;
    bool fromPage = false;

    if (isFacebookPhotoElement(element)) {
        static const Regex viewExpression(L".*view=([a-zA-Z0-9]+).*");
        static const Regex subjExpression(L".*subj=([a-zA-Z0-9]+).*");
        // Both values come from the photo's link and may be empty; they are used only where a
        // search URL has to be rebuilt.
        const std::wstring view = firstGroup(viewExpression, element.href());
        const std::wstring subj = firstGroup(subjExpression, element.href());
        if (containsIgnoreCase(pageUrl, L"photo_search.php")) {
            // A search URL that already has a view serves as it is. Otherwise the search is
            // rebuilt from the photo's link, and since that is no longer the page's own URL,
            // fromPage stays false.
            if (containsIgnoreCase(pageUrl, L"view=")) {
                feedUrl = pageUrl;
                fromPage = true;
            } else {
                feedUrl = photoSearchUrl(pageUrl, subj, view);
            }
        } else if (containsIgnoreCase(pageUrl, L"photo.php")) {
            // A single photo's page: its "back to" link names the album or
            // the search the photo was reached from; the last one decides.
            const boost::shared_ptr<DomDocument> document = page.document();
            // Without a document, or without a fitting link, feedUrl stays empty and the method
            // ends in false below.
            if (document) {
                for (const boost::shared_ptr<DomNode>& anchor : document->getElementsByTagName(L"a")) {
                    if (!containsIgnoreCase(anchor->text(), L"back to"))
                        continue;
                    const std::wstring href = anchor->getAttribute(L"href");
                    // An album link is used whole, while a search link gets a new query with this
                    // photo's own values.
                    if (containsIgnoreCase(href, L"aid="))
                        feedUrl = resolveUrl(pageUrl, href);
                    else if (containsIgnoreCase(href, L"photo_search"))
                        feedUrl = photoSearchUrl(resolveUrl(pageUrl, href), subj, view);
                }
            }
        } else {
            feedUrl = pageUrl;
            fromPage = true;
        }
    } else if (isFacebookAlbumElement(element)) {
        feedUrl = element.href();
    } else if (isFacebookProfileElement(element)) {
        Url::QueryParameters params;
        std::wstring person;
        // The link's "id" parameter is preferred. Failing that, the number is read from the
        // picture's name: "/n56_78.jpg" gives "56".
        if (Url(element.href()).hasQueryParameters(params, {L"id"})) {
            person = params[L"id"];
        } else if (containsIgnoreCase(element.src(), FacebookSiteData::profileServerPrefix)) {
            static const Regex personExpression(L".*/[qsnt](\\d+)_\\d+\\.jpg.*");
            person = firstGroup(personExpression, element.src());
        }
        // The leading "/" puts the search at the root of the linked host. With no person found, no
        // feed is made.
        if (!person.empty())
            feedUrl = resolveUrl(element.href(), L"/photo_search.php?view=all&id=" + person);
    }
    feedUrl = webUrlOrEmpty(feedUrl);
    // Up to here neither output nor the page's feed list has been touched, so a false result
    // leaves no trace.
    if (feedUrl.empty())
        return false;

    // Albums and searches load their first page themselves once items are
    // wanted.
    feed = findOrCreateFeed(page, feedUrl, fromPage, pageUrl);
    std::wstring id;
    // The clicked picture can be matched by id only in the feed of its own page; for other feeds
    // startItem keeps the caller's value.
    if (fromPage && facebookItemIdFromElement(element, id))
        startItem = feed->itemById(id);
    page.addFeed(feed);
    return true;
}

} // namespace tesvara
