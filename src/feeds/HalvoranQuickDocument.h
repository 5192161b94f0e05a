#pragma once

#include "core/utils/UntrustedRegex.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

class DomDocument;

// A quick-view document: the root "halvoran-quick" of version "1.0", whose
// "src" child is a pattern that a page's image URL must match as a whole and
// whose "dst" child is the template of the full-size URL, with {1}, {2} ...
// standing for the pattern's groups.
//
// The pattern comes from outside: it goes through UntrustedRegex, whose
// engine matches in linear time, so a hostile one cannot hang the thread
// that reads the page.
class HalvoranQuickDocument {
public:
    // Full-size URLs longer than this make no item (a template full of
    // placeholders could otherwise multiply a long group's text).
    static const size_t maxUrlLength = 4096;

    enum Outcome {
        Rewritten,
        // The URL does not match, or is too long to try, or its full-size
        // URL would be too long.
        NoMatch,
    };

    // False for another root (or a prefixed one), another version, an empty
    // "src" or "dst" (the last of each counts), or a pattern that is refused.
    bool read(const boost::shared_ptr<DomDocument>& document);

    // The full-size URL for an image URL.
    Outcome rewrite(const std::wstring& imageUrl, std::wstring& fullSizeUrl) const;

    // Each placeholder {i} of a group 1..n, from the first group up, is
    // replaced by that group's text; the search resumes after the inserted
    // text, so a group is not expanded inside itself. {0} and numbers above n
    // stay. False when the result would exceed `maxLength`.
    static bool expandTemplate(const std::wstring& pattern, const std::vector<std::wstring>& groups,
                               size_t maxLength, std::wstring& out);

    const std::wstring& sourcePattern() const { return source_; }
    const std::wstring& destinationTemplate() const { return destination_; }

private:
    std::wstring source_;
    std::wstring destination_;
    UntrustedRegex expression_;
};

} // namespace tesvara
