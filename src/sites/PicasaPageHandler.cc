/*
 * Recognises album pages and their photo thumbnails, and opens the page's feed at the photo that
 * was picked. The label test accepts the whole google label, so the methods here add tests on the
 * host name before they claim a page or an image. A picked image is reduced to a key by
 * picasaPhotoKey, the function that also gave the feed's items their ids, and the start item is
 * looked up by that key.
 */
#include "sites/PicasaPageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/PicasaContentFeed.h"
#include "sites/PicasaSiteData.h"

#include <boost/make_shared.hpp>

namespace tesvara {

bool isPicasaPhotoThumbnail(const PageElement& element)
{
    // Both prefixes begin with plain http, so an https page or image does not match.
    if (!equalsIgnoreCase(element.tagName(), L"img")
        || !startsWithIgnoreCase(element.pageUrl().toString(),
                                 std::wstring(L"http://") + PicasaSiteData::albumHostTwoLabels)
        || !startsWithIgnoreCase(element.src(), std::wstring(L"http://") + PicasaSiteData::imageHostPrefix))
        return false;
    // The query goes first, so that "a.jpg?imgmax=144" is still seen to end in "jpg".
    const std::wstring path = Url(element.src()).withoutQuery();
    for (const wchar_t* ending : {L"jpg", L"png", L"gif", L"bmp", L"tif", L"tiff"}) {
        if (endsWithIgnoreCase(path, ending))
            return true;
    }
    return false;
}

bool picasaPhotoKey(const PageElement& element, std::wstring& key)
{
    // The size folder (a letter and digits, maybe a crop suffix) goes; of
    // what follows it one character stays.
    static const Regex sizeFolder(L"(.+?)/[a-z]\\d+(-[a-z]+)?/(.).*");
    std::wstring text = element.src();
    RegexMatch match;
    std::wstring before, after;
    // For example, "host/a/s144-c/cat.jpg" gives "host/a" and "c", joined to "host/a/c". The first
    // group is lazy, so the first folder that looks like a size is the one removed. Without such a
    // folder the source keeps its full path and loses just its query.
    if (sizeFolder.search(text, match) && match.getGroup(1, before) && match.getGroup(3, after))
        text = before + L"/" + after;
    key = Url(text).withoutQuery();
    return true;
}

PicasaPageHandler::PicasaPageHandler()
{
    siteLabels_ = {L"google"};
}

boost::shared_ptr<ContentFeed> PicasaPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<PicasaContentFeed>(url);
}

void PicasaPageHandler::pageChanged(WebPage& page)
{
    const std::wstring url = page.url();
    if (passesLabelTest(url) && containsIgnoreCase(url, PicasaSiteData::albumHostFirstLabel))
        page.setSupported(true, false);
}

bool PicasaPageHandler::feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed)
{
    const std::wstring url = page.url();
    // The base method checks the label alone, so this narrower test must come first or a feed
    // would be made for other google pages too.
    if (!passesLabelTest(url) || !containsIgnoreCase(url, PicasaSiteData::albumHostTwoLabels))
        return false;
    return SitePageHandler::feedForPage(page, feed);
}

bool PicasaPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl()) && isPicasaPhotoThumbnail(element);
}

bool PicasaPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                             boost::shared_ptr<ContentFeed>& feed,
                                             boost::shared_ptr<ContentItem>& startItem)
{
    // feedForPage stands last because it can make and fill a feed; an element that fails the tests
    // before it leaves the page's feed list alone.
    if (!passesLabelTest(element.pageUrl()) || !isPicasaPhotoThumbnail(element) || !feedForPage(page, feed))
        return false;
    std::wstring key;
    picasaPhotoKey(element, key);
    startItem = feed->itemById(key);
    page.addFeed(feed);
    return true;
}

} // namespace tesvara
