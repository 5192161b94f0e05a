#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The social network's handler. Its pages are one script whose
// "fuseaction" names the view: a picture opens the page's feed at it, an
// album's picture the album, a profile's picture the member's pictures.
class MyspacePageHandler : public SitePageHandler {
public:
    MyspacePageHandler();

    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// The view, member, album and picture a link names (keys in any case,
// values as they stand; album and picture empty when absent). False, with
// the outputs untouched, when the query lacks the view or the member or has
// a part without "=".
bool parseMyspaceLink(const std::wstring& url, std::wstring& fuseaction, std::wstring& friendid,
                      std::wstring& albumid, std::wstring& imageid);

// The element tests, on the link around an image; "contains" ignores case.
// A picture: the view holds "viewImage" and a picture is named.
bool isMyspacePhotoElement(const PageElement& element);
// An album: the view holds "viewPicture" or is "viewAlbum", and no picture
// is named.
bool isMyspaceAlbumElement(const PageElement& element);
// A member: the view holds "viewProfile" or "viewAlbums".
bool isMyspaceProfileElement(const PageElement& element);

// The picture's file name with its size letter, in front ("s_name.jpg") or
// behind ("name_s.jpg"): the item's id. False, with `key` untouched, when
// the source has neither form.
bool myspaceItemIdFromElement(const PageElement& element, std::wstring& key);

} // namespace tesvara
