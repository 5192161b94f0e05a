/*
 * Works out an element's tag name, source and enclosing link once, at construction; a null element
 * leaves all but the page URL empty.
 */
#include "feeds/PageElement.h"

#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"

namespace tesvara {

PageElement::PageElement(const boost::shared_ptr<DomNode>& element, const std::wstring& pageUrl)
    : element_(element), pageUrl_(pageUrl)
{
    if (!element_)
        return;
    tagName_ = element_->tagName();

    // The walk runs upwards and ends null when no ancestor matches.
    anchor_ = element_;
    while (anchor_ && !equalsIgnoreCase(anchor_->tagName(), L"a"))
        anchor_ = anchor_->parent();

    if (anchor_ && anchor_->hasAttribute(L"href"))
        href_ = urlDecode(resolveUrl(pageUrl, anchor_->getAttribute(L"href")));
    if (element_->hasAttribute(L"src"))
        src_ = urlDecode(resolveUrl(pageUrl, element_->getAttribute(L"src")));
}

} // namespace tesvara
