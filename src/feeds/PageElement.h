#pragma once

#include "core/utils/Url.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara {

class DomNode;

// What the page handlers examine of one element of a browser page: the
// element, its tag name, its resolved image source, and the nearest
// enclosing link with its resolved target.
class PageElement {
public:
    PageElement(const boost::shared_ptr<DomNode>& element, const std::wstring& pageUrl);

    const boost::shared_ptr<DomNode>& element() const { return element_; }
    const std::wstring& tagName() const { return tagName_; }
    // "src" resolved against the page and percent-decoded; empty without one.
    const std::wstring& src() const { return src_; }
    // The element itself or its nearest "a" ancestor; empty when none.
    const boost::shared_ptr<DomNode>& anchor() const { return anchor_; }
    // The anchor's "href" resolved and percent-decoded; empty without one.
    const std::wstring& href() const { return href_; }
    const Url& pageUrl() const { return pageUrl_; }

private:
    boost::shared_ptr<DomNode> element_;
    std::wstring tagName_;
    std::wstring src_;
    boost::shared_ptr<DomNode> anchor_;
    std::wstring href_;
    Url pageUrl_;
};

} // namespace tesvara
