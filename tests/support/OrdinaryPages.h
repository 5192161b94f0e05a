#pragma once

// Pages of shapes that ordinary sites serve, which an HTML parser's limits
// must let through: pages in the legacy encodings of East Asia, markup the
// parser ignores piece by piece (table rows outside a table, repeated "html"
// tags, forms in forms), a guestbook whose posts leave their fonts open, and
// long dense listings and tables.

#include "support/HostilePages.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesvara::test {

// A title and a paragraph in a legacy encoding, and the title as UTF-8.
struct LegacyText {
    const char* encoding;
    const char* title;
    const char* paragraph;
    const char* titleUtf8;
};

inline const std::vector<LegacyText>& legacyTexts()
{
    static const std::vector<LegacyText> texts = {
        {"gbk", "\xd6\xd0\xce\xc4\xcd\xf8\xd2\xb3\xb1\xea\xcc\xe2",
         "\xd5\xe2\xca\xc7\xd2\xbb\xb8\xf6\xd3\xc3\xd3\xda\xb2\xe2\xca\xd4\xb5\xc4\xd6\xd0\xce\xc4\xb6\xce\xc2\xe4"
         "\xa1\xa3",
         "\xe4\xb8\xad\xe6\x96\x87\xe7\xbd\x91\xe9\xa1\xb5\xe6\xa0\x87\xe9\xa2\x98"},
        {"big5", "\xc1\x63\xc5\xe9\xa4\xa4\xa4\xe5\xbc\xd0\xc3\x44",
         "\xb3\x6f\xac\x4f\xa4\x40\xad\xd3\xa5\xce\xa9\xf3\xb4\xfa\xb8\xd5\xaa\xba\xc1\x63\xc5\xe9\xa4\xa4\xa4\xe5"
         "\xac\x71\xb8\xa8\xa1\x43",
         "\xe7\xb9\x81\xe9\xab\x94\xe4\xb8\xad\xe6\x96\x87\xe6\xa8\x99\xe9\xa1\x8c"},
        {"shift_jis", "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x5e\x83\x43\x83\x67\x83\x8b",
         "\x82\xb1\x82\xea\x82\xcd\x83\x65\x83\x58\x83\x67\x97\x70\x82\xcc\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x92\x69"
         "\x97\x8e\x82\xc5\x82\xb7\x81\x42",
         "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x82\xbf\xe3\x82\xa4\xe3\x83\x88\xe3\x83\xab"},
        {"euc-kr", "\xc7\xd1\xb1\xb9\xbe\xee\x20\xc1\xa6\xb8\xf1",
         "\xc0\xcc\xb0\xcd\xc0\xba\x20\xbd\xc3\xc7\xe8\xbf\xeb\x20\xc7\xd1\xb1\xb9\xbe\xee\x20\xb9\xae\xb4\xdc\xc0"
         "\xd4\xb4\xcf\xb4\xd9\x2e",
         "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4\x20\xec\xa0\x9c\xeb\xaa\xa9"},
    };
    return texts;
}

// A page in a legacy encoding its <meta> names: the title, then paragraphs
// under `depth` nested divs, to about `bytes` bytes.
inline std::string legacyEncodedPage(const LegacyText& text, size_t bytes, int depth)
{
    std::string page = std::string("<html><head><meta charset=\"") + text.encoding + "\"><title>" + text.title
        + "</title></head><body>";
    for (int i = 0; i < depth; ++i)
        page += "<div class=\"level" + std::to_string(i) + "\">";
    const std::string paragraph = std::string("<p>") + text.paragraph + " <a href=\"/next\">" + text.title
        + "</a> <b>" + text.paragraph + "</b></p>\n";
    while (page.size() < bytes)
        page += paragraph;
    for (int i = 0; i < depth; ++i)
        page += "</div>";
    return page + "</body></html>";
}

// Rows written without the table they belong in: the parser ignores every
// row and cell tag with its attributes.
inline std::string rowsOutsideTable(size_t rows)
{
    std::string page = "<html><body><h1>Prices</h1>\n";
    for (size_t i = 0; i < rows; ++i)
        page += "<tr class=\"row\"><td class=\"name\">Item " + std::to_string(i)
            + "</td><td align=\"right\">9.99</td></tr>\n";
    return page + "</body></html>";
}

// The same "html" tag again and again (pasted templates): the element keeps
// its one attribute.
inline std::string repeatedHtmlTags(size_t count)
{
    std::string page;
    for (size_t i = 0; i < count; ++i)
        page += "<html lang=\"en\"><p>Part " + std::to_string(i) + "</p>\n";
    return page;
}

// Forms opened within forms: the parser ignores every inner form tag.
inline std::string nestedForms(size_t count)
{
    std::string page = "<html><body>";
    for (size_t i = 0; i < count; ++i)
        page += "<form action=\"/search\" method=\"get\" class=\"box\"><input name=\"q" + std::to_string(i) + "\">\n";
    return page + "</body></html>";
}

// A guestbook whose every post leaves two fonts of their own colours open:
// the parser opens them all again after each post.
inline std::string fontSoupGuestbook(size_t posts)
{
    static const char digits[] = "0123456789abcdef";
    const auto colour = [](uint32_t value) {
        std::string text = "#";
        for (int shift = 20; shift >= 0; shift -= 4)
            text += digits[(value >> shift) & 15];
        return text;
    };
    std::string page = "<html><head><title>Guestbook</title></head><body><h1>Guestbook</h1>\n";
    for (size_t i = 0; i < posts; ++i) {
        const uint32_t n = static_cast<uint32_t>(i);
        page += "<div class=\"post\"><font color=\"" + colour(n * 2654435761u) + "\"><b>Visitor " + std::to_string(i)
            + "</b> wrote:<br><font color=\"" + colour(n * 40503u + 12345u)
            + "\" size=\"2\">Great site!!! I really like the pictures of your cat, please add more of them soon. "
              "Greetings from far away and see you again next week :-)<br></div>\n";
    }
    return page + "</body></html>";
}

// The guestbook with as many posts as make about `bytes` bytes.
inline std::string fontSoupGuestbookOf(size_t bytes)
{
    const size_t postBytes = (fontSoupGuestbook(100).size() - fontSoupGuestbook(0).size()) / 100;
    return fontSoupGuestbook(bytes / postBytes);
}

struct OrdinaryPage {
    const char* name;
    // Makes the page; each is made only when asked for.
    std::function<std::string()> make;
};

// Each shape made to about `bytes` bytes.
inline std::vector<OrdinaryPage> ordinaryPages(size_t bytes)
{
    const auto repeat = [bytes](const std::string& head, const std::string& piece) {
        return repeatedTo(bytes, head, piece);
    };
    std::vector<OrdinaryPage> pages;
    for (const LegacyText& text : legacyTexts())
        pages.push_back({text.encoding, [text, bytes] { return legacyEncodedPage(text, bytes, 60); }});
    const std::vector<OrdinaryPage> others = {
        {"rows outside a table", [bytes] { return rowsOutsideTable(bytes / 70); }},
        {"repeated html tags", [bytes] { return repeatedHtmlTags(bytes / 32); }},
        {"nested forms", [bytes] { return nestedForms(bytes / 80); }},
        {"font soup guestbook", [bytes] { return fontSoupGuestbook(bytes / 300); }},
        {"dense line breaks", [=] { return repeat("", "<br>"); }},
        {"dense list items", [=] { return repeat("<ul>", "<li>x"); }},
        {"long table", [=] { return repeat("<table>", "<tr><td><a href=/x>x</a><td>1<td><i>note</i>\n"); }},
        {"article",
         [=] {
             return repeat("<html><head><title>An article</title></head><body><h1>An article</h1>\n",
                           "<p>Some words of the article, with <a href=\"/about/a-topic\">a link</a> and <i>a few</i> "
                           "more words to close the paragraph.</p>\n");
         }},
        {"long listing",
         [=] { return repeat("<ul>", "<li><a href=/v?id=1 title='A clip'><img src=/i.jpg></a><span>0:31</span></li>\n"); }},
    };
    pages.insert(pages.end(), others.begin(), others.end());
    return pages;
}

// Pages of one long text, each made to about `bytes` bytes: a server's log
// shown in a <pre>, and the same lines written straight into a table (the
// parser gathers them all, then moves them out before it).
inline std::vector<OrdinaryPage> longTextPages(size_t bytes)
{
    const std::string line = "10.0.0.7 - - [17/Dec/2009:22:09:09 +0000] \"GET /photos/4711.jpg HTTP/1.1\" 200 48213\n";
    return {
        {"a log in a pre", [=] { return repeatedTo(bytes, "<pre>", line); }},
        {"lines in a table", [=] { return repeatedTo(bytes, "<table>", line); }},
    };
}

// Pages whose pieces come in many sizes, from none to 2,000 bytes in a fixed
// order, each made to about `bytes` bytes: texts between empty bold elements,
// the values of attributes, comments. Their blocks take every size the
// parser's memory has, and their copy's strings as many sizes of the C
// library's heap.
inline std::vector<OrdinaryPage> manySizedPages(size_t bytes)
{
    const auto made = [bytes](const std::function<std::string(const std::string& filler, size_t k)>& piece) {
        std::string out;
        out.reserve(bytes + 2100);
        for (size_t k = 0; out.size() < bytes; ++k)
            out += piece(std::string(k * 7919 % 2001, 'w'), k);
        return out;
    };
    return {
        {"texts of many sizes", [=] { return made([](const std::string& filler, size_t) { return filler + "<b></b>"; }); }},
        {"attributes of many sizes",
         [=] {
             return made([](const std::string& filler, size_t k) {
                 return "<span title=\"" + filler + "\" id=s" + std::to_string(k) + "></span>";
             });
         }},
        {"comments of many sizes", [=] { return made([](const std::string& filler, size_t) { return "<!--" + filler + "-->"; }); }},
    };
}

} // namespace tesvara::test
