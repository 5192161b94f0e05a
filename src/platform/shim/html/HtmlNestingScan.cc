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

bool isForeignRoot(const std::string& name)
{
    return name == "svg" || name == "math";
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
    // The elements held open, as the parser would hold them: a start tag
    // opens one (a "/" before its ">" closes nothing but in SVG and MathML),
    // an end tag closes back to the nearest open one of its name and closes
    // nothing when there is none.
    std::vector<std::string> open;
    // How many of the open elements are SVG or MathML roots.
    size_t foreign = 0;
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
                if (open[k] == name) {
                    for (size_t j = k; j < open.size(); ++j)
                        foreign -= isForeignRoot(open[j]) ? 1 : 0;
                    open.resize(k);
                    break;
                }
            }
            continue;
        }
        scan.work += open.size();
        if (name == "plaintext")
            break;
        if (foreign == 0 && htmlNameIn(name, kRawText)) {
            i = findEndTag(text, i, name);
            continue;
        }
        const bool closesItself = selfClosed && (foreign > 0 || isForeignRoot(name));
        if (!closesItself && nests(name)) {
            open.push_back(name);
            if (isForeignRoot(name))
                ++foreign;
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
