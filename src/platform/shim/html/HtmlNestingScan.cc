#include "platform/shim/html/HtmlNestingScan.h"

#include "platform/shim/html/HtmlElementNames.h"

#include <cstring>
#include <string>
#include <vector>

namespace tesvara::shim {

namespace {

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Elements that the parser closes by itself when a sibling starts, or that
// exist once per page; with the void elements they never hold others open.
const char* const kClosedByParser[] = {"p", "li", "dt", "dd", "option", "optgroup", "tr", "td", "th",
                                       "tbody", "thead", "tfoot", "rb", "rt", "rtc", "rp", "colgroup",
                                       "caption", "html", "head", "body", nullptr};

bool nests(const std::string& name)
{
    return !htmlNameIn(name, kHtmlVoidElements) && !htmlNameIn(name, kClosedByParser);
}

// Elements whose contents are text up to their own end tag.
const char* const kRawText[] = {"script", "style", "textarea", "title", "xmp", "iframe",
                                "noembed", "noframes", nullptr};

// The position after the first occurrence of the needle at or after from, or
// the end of the text.
size_t skipPast(std::string_view text, size_t from, const char* needle)
{
    const size_t found = text.find(needle, from);
    return found == std::string_view::npos ? text.size() : found + std::strlen(needle);
}

// The position after a comment whose text starts at from: "<!-->" and
// "<!--->" are whole comments, and one ends at "-->" or "--!>".
size_t skipComment(std::string_view text, size_t from)
{
    if (text.compare(from, 1, ">") == 0)
        return from + 1;
    if (text.compare(from, 2, "->") == 0)
        return from + 2;
    for (size_t at = text.find("--", from); at != std::string_view::npos; at = text.find("--", at + 1)) {
        if (text.compare(at + 2, 1, ">") == 0)
            return at + 3;
        if (text.compare(at + 2, 2, "!>") == 0)
            return at + 4;
    }
    return text.size();
}

enum Space { Html, Svg, MathMl };

struct OpenElement {
    std::string name;
    Space space;
};

// Start tags that end SVG and MathML content: the open foreign elements
// close and the tag is read as HTML. ("font" does so only with some
// attributes; taken as foreign, it can only make the estimate deeper.)
const char* const kBreakout[] = {"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl",
                                 "dt", "em", "embed", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "i",
                                 "img", "li", "listing", "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s",
                                 "small", "span", "strong", "strike", "sub", "sup", "table", "tt", "u", "ul",
                                 "var", nullptr};

// Foreign elements whose children are HTML again. (MathML annotation-xml is
// one only with an HTML encoding; taken as one always, it can only make the
// estimate deeper.)
bool isIntegrationPoint(const OpenElement& element)
{
    if (element.space == Svg)
        return element.name == "foreignobject" || element.name == "desc" || element.name == "title";
    if (element.space == MathMl)
        return element.name == "mi" || element.name == "mo" || element.name == "mn" || element.name == "ms"
               || element.name == "mtext" || element.name == "annotation-xml";
    return false;
}

// Whether a start tag of that name, with these elements open, is read by the
// rules of foreign content rather than HTML's.
bool readAsForeign(const std::vector<OpenElement>& open, const std::string& name)
{
    if (open.empty() || open.back().space == Html)
        return false;
    if (!isIntegrationPoint(open.back()))
        return true;
    // In the MathML text elements "mglyph" and "malignmark" stay MathML.
    return open.back().space == MathMl && (name == "mglyph" || name == "malignmark");
}

// The parser's scope boundaries: no end tag closes an element across them.
const char* const kScopeBoundaries[] = {"applet", "caption", "html", "table", "td", "th", "marquee", "object",
                                        "template", nullptr};

// The elements the parser treats as special: an end tag of another kind
// (a formatting, phrasing or unknown element) does not close across them.
const char* const kSpecial[] = {
    "address", "applet", "article", "aside", "blockquote", "button", "caption", "center", "dd", "details",
    "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "frameset",
    "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "html", "li", "listing", "main", "marquee",
    "menu", "nav", "object", "ol", "pre", "section", "select", "summary", "table", "tbody", "td", "template",
    "tfoot", "th", "thead", "tr", "ul", nullptr};

// End tags that close their element when it is in scope, whatever lies
// above it within the scope.
const char* const kClosedInScope[] = {
    "address", "applet", "article", "aside", "blockquote", "button", "center", "details", "dialog", "dir",
    "div", "dl", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6",
    "header", "hgroup", "listing", "main", "marquee", "menu", "nav", "object", "ol", "pre", "section",
    "summary", "table", "ul", nullptr};

// Whether an end tag of that name stops at the element on its way down the
// open elements. Where the scan cannot tell, it stops: the estimate is then
// deeper than the parser's tree.
bool stopsEndTag(const OpenElement& element, const std::string& endTag)
{
    if (element.space != Html)
        return isIntegrationPoint(element);
    if (htmlNameIn(endTag, kClosedInScope))
        return htmlNameIn(element.name, kScopeBoundaries);
    return htmlNameIn(element.name, kSpecial);
}

// The position of "</name" (ignoring case) at or after from; the end of the
// text when there is none.
size_t findEndTag(std::string_view text, size_t from, const std::string& name)
{
    for (size_t at = text.find("</", from); at != std::string_view::npos; at = text.find("</", at + 2)) {
        if (at + 2 + name.size() > text.size())
            break;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k) {
            char c = text[at + 2 + k];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            same = c == name[k];
        }
        if (same)
            return at;
    }
    return text.size();
}

} // namespace

HtmlNestingScan HtmlNestingScan::run(std::string_view text, size_t depthLimit, size_t workLimit)
{
    HtmlNestingScan scan;
    // The elements held open, as the parser would hold them (or more): a
    // start tag opens one ("/" before its ">" closes nothing but a foreign
    // element); an end tag closes back to the nearest open one of its name,
    // and closes nothing when there is none or a scope boundary lies
    // between. While SVG or MathML is open, their elements are read by the
    // rules of foreign content: a breakout tag closes them, and the children
    // of integration points are HTML.
    std::vector<OpenElement> open;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const size_t tag = text.find('<', i);
        if (tag == std::string_view::npos)
            break;
        i = tag + 1;
        if (i >= n)
            break;
        if (text.compare(i, 3, "!--") == 0) {
            i = skipComment(text, i + 3);
            continue;
        }
        if (text[i] == '!' || text[i] == '?') {
            i = skipPast(text, i, ">");
            continue;
        }
        const bool endTag = text[i] == '/';
        if (endTag)
            ++i;
        if (i >= n || !isAsciiAlpha(text[i]))
            continue;

        std::string name;
        while (i < n && !isSpace(text[i]) && text[i] != '/' && text[i] != '>') {
            char c = text[i++];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            name += c;
        }
        // The rest of the tag: attributes, whose quoted values may hold '>'.
        bool selfClosed = false;
        while (i < n && text[i] != '>') {
            const char c = text[i];
            if (c == '=') {
                ++i;
                while (i < n && isSpace(text[i]))
                    ++i;
                if (i < n && (text[i] == '"' || text[i] == '\'')) {
                    const size_t close = text.find(text[i], i + 1);
                    i = close == std::string_view::npos ? n : close + 1;
                } else {
                    while (i < n && !isSpace(text[i]) && text[i] != '>')
                        ++i;
                }
                selfClosed = false;
                continue;
            }
            selfClosed = c == '/';
            ++i;
        }
        if (i < n)
            ++i;

        if (endTag) {
            if (!nests(name))
                continue;
            for (size_t k = open.size(); k-- > 0;) {
                if (open[k].name == name) {
                    open.resize(k);
                    break;
                }
                if (stopsEndTag(open[k], name))
                    break;
            }
            continue;
        }
        scan.work += open.size();
        bool foreign = readAsForeign(open, name);
        if (foreign && htmlNameIn(name, kBreakout)) {
            while (!open.empty() && open.back().space != Html && !isIntegrationPoint(open.back()))
                open.pop_back();
            foreign = false;
        }
        Space space = Html;
        if (foreign)
            space = open.back().space;
        else if (name == "svg")
            space = Svg;
        else if (name == "math")
            space = MathMl;
        if (space == Html) {
            if (name == "plaintext")
                break;
            if (htmlNameIn(name, kRawText)) {
                i = findEndTag(text, i, name);
                continue;
            }
        }
        const bool opens = space == Html ? nests(name) : !selfClosed;
        if (opens) {
            open.push_back(OpenElement{name, space});
            if (open.size() > scan.maxDepth)
                scan.maxDepth = open.size();
        }
        if (scan.maxDepth > depthLimit || scan.work > workLimit) {
            scan.withinLimits = false;
            return scan;
        }
    }
    scan.withinLimits = scan.maxDepth <= depthLimit && scan.work <= workLimit;
    return scan;
}

} // namespace tesvara::shim
