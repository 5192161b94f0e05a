#pragma once

#include <cstddef>
#include <string_view>

namespace tesvara::shim {

// A quick look at the start tags and declarations of an XML text before the
// XML library sees it. The library compares each attribute of a start tag
// with every one before it, and each name of a declaration's list with every
// one before it, before it reports either: one tag of tens of thousands of
// attributes, or one attribute type of tens of thousands of values, costs it
// seconds to minutes. Such a document is refused here; what the library
// spends past one tag or declaration is counted as it parses
// (XmlParseBudget).
struct XmlTagScan {
    // More attributes than any feed or reply carries on one element.
    static const size_t kMaxAttributes = 512;
    // More names than any declaration lists at once (the values of an
    // attribute type, the elements of a content model).
    static const size_t kMaxDeclaredNames = 1024;

    // Whether no start tag of the UTF-8 text carries more than maxAttributes
    // attributes. Comments, CDATA sections, processing instructions and the
    // document type declaration are skipped.
    static bool attributesWithin(std::string_view text, size_t maxAttributes = kMaxAttributes);

    // The limit the UTF-8 text breaks, in words ("too many attributes on one
    // element", "too many names in one declaration"); null when it breaks
    // none.
    static const char* refusal(std::string_view text, size_t maxAttributes = kMaxAttributes,
                               size_t maxDeclaredNames = kMaxDeclaredNames);

    // What a parse of the text builds at least, if the text is well-formed:
    // its start tags, the attributes and the namespace declarations written
    // in them, the runs of text inside the root element that end in a
    // character of their own or a character reference before markup (a
    // reference to a declared entity can stand for nothing), and its comments
    // and processing instructions outside the document type.
    struct Counts {
        size_t startTags = 0;
        size_t attributes = 0;
        size_t namespaces = 0;
        size_t textRuns = 0;
        size_t markupNodes = 0;
    };
    // The same refusal, counting the start tags up to where the scan ends.
    static const char* refusal(std::string_view text, Counts& counts);
};

} // namespace tesvara::shim
