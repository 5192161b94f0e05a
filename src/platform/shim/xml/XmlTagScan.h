#pragma once

#include <cstddef>
#include <string_view>

namespace tesvara::shim {

// A quick look at the start tags of an XML text before the XML library sees
// it. The library compares each attribute of a start tag with every one
// before it, so one tag of tens of thousands of attributes costs it seconds
// to minutes; such a document is refused here. (Element depth needs no scan:
// the library's own bound is far below what would cost time.)
struct XmlTagScan {
    // More attributes than any feed or reply carries on one element.
    static const size_t kMaxAttributes = 512;

    // Whether no start tag of the UTF-8 text carries more than maxAttributes
    // attributes. Comments, CDATA sections, processing instructions and the
    // document type declaration are skipped.
    static bool attributesWithin(std::string_view text, size_t maxAttributes = kMaxAttributes);
};

} // namespace tesvara::shim
