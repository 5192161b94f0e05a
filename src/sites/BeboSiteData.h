#pragma once

namespace tesvara {

// The social site's image servers, recognised by their host names, and one
// of them by name for pages and tests.
struct BeboSiteData {
    // A pattern of the image servers' host names, spliced into the expression
    // that splits an image URL.
    static const wchar_t* const imageServerPattern;
    // One host the pattern matches.
    static const wchar_t* const imageServerHost;
    static const wchar_t* const mainHost;
};

} // namespace tesvara
