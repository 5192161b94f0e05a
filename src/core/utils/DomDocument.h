#pragma once

#include "core/utils/DomNode.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

// A read-only document: a live page, a downloaded HTML page or parsed XML.
class DomDocument {
public:
    // The root element; empty when there is none.
    virtual boost::shared_ptr<DomNode> documentElement() = 0;
    // Empty when there is no such element or the document cannot tell.
    virtual boost::shared_ptr<DomNode> getElementById(const std::wstring& id) = 0;
    // The document's elements of that tag name, in document order.
    virtual std::vector<boost::shared_ptr<DomNode>> getElementsByTagName(const std::wstring& name) = 0;
    virtual ~DomDocument() {}
    // The document's markup; empty when unavailable.
    virtual std::wstring markup() = 0;
};

} // namespace tesvara
