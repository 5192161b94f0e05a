/*
 * Looks names up by exact, case-sensitive comparison in lists of C strings, and holds the list
 * that outerHtml checks before writing contents and end tags.
 */
#include "platform/shim/html/HtmlElementNames.h"

namespace tesvara::shim {

bool htmlNameIn(const std::string& name, const char* const* names)
{
    // The closing nullptr is the only stop, so each list must end with one.
    for (; *names; ++names)
        if (name == *names)
            return true;
    return false;
}

const char* const kHtmlVoidElements[] = {"area", "base", "basefont", "bgsound", "br", "col", "embed",
                                         "frame", "hr", "image", "img", "input", "keygen", "link", "meta",
                                         "param", "source", "track", "wbr", nullptr};

} // namespace tesvara::shim
