/*
 * Both public finders share one template that walks the document's anchors and differ only in the
 * predicate they pass to it. A match is turned into a full URL at once, and a later match replaces
 * it.
 */
#include "sites/AnchorLinkFinder.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"

namespace tesvara {

namespace {

std::wstring linkOf(DomNode& anchor, const std::wstring& pageUrl)
{
    const std::wstring href = anchor.getAttribute(L"href");
    if (startsWith(href, L"?"))
        return Url(pageUrl).withoutQuery() + href;
    return resolveUrl(pageUrl, href);
}

template <typename Matches>
std::wstring findAnchorLink(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                            Matches matches)
{
    std::wstring link;
    if (!document)
        return link;
    for (const boost::shared_ptr<DomNode>& anchor : document->getElementsByTagName(L"a")) {
        // The loop goes on after a match, which is what lets the last one win.
        if (anchor && matches(*anchor))
            link = linkOf(*anchor, pageUrl);
    }
    return link;
}

} // namespace

std::wstring findAnchorLinkByText(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                  const std::wstring& text)
{
    return findAnchorLink(document, pageUrl, [&](DomNode& anchor) { return anchor.text() == text; });
}

// The attribute is compared as one string, so an anchor with class "next active" is not found by
// "next".
std::wstring findAnchorLinkByClass(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                   const std::wstring& className)
{
    return findAnchorLink(document, pageUrl,
                          [&](DomNode& anchor) { return anchor.getAttribute(L"class") == className; });
}

} // namespace tesvara
