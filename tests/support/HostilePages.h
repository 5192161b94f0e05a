#pragma once

// Pages made to tie up an HTML parser, each about `bytes` bytes: each makes
// the parser look through ever more open elements, formatting elements or
// attributes at every tag or character, or build far more than its text.

#include <functional>
#include <string>
#include <vector>

namespace tesvara::test {

struct HostilePage {
    const char* name;
    // Makes the page; each is made only when asked for.
    std::function<std::string()> make;
};

// Formatting elements that a closed block leaves behind: the parser opens
// them all again in each paragraph after it.
inline std::string reopened(int count)
{
    std::string html = "<div>";
    for (int i = 0; i < count; ++i)
        html += "<b id=" + std::to_string(i) + ">";
    return html + "</div>";
}

// `count` bold elements of sixteen attributes each left open in a block,
// then `paragraphs` paragraphs, in each of which the parser makes them all
// again: the copy of each takes a vector of attributes of a node's size
// right after its node.
inline std::string sixteenAttributeBoldsReopened(int count, int paragraphs)
{
    std::string html = "<div>";
    for (int k = 0; k < count; ++k) {
        html += "<b";
        for (int a = 0; a < 15; ++a)
            html += " a" + std::to_string(a);
        html += " id=" + std::to_string(k) + ">";
    }
    html += "</div>";
    for (int p = 0; p < paragraphs; ++p)
        html += "<p>x</p>";
    return html;
}

// The head, then the piece until the page has the bytes.
inline std::string repeatedTo(size_t bytes, const std::string& head, const std::string& piece)
{
    std::string out = head;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes)
        out += piece;
    return out;
}

inline std::vector<HostilePage> hostilePages(size_t bytes)
{
    const auto repeat = [bytes](const std::string& head, const std::string& piece) {
        return repeatedTo(bytes, head, piece);
    };
    // The head, the first piece to half the bytes, the second to the rest.
    const auto halves = [bytes](const std::string& head, const std::string& first, const std::string& second) {
        std::string out = head;
        out.reserve(bytes + second.size());
        while (out.size() < bytes / 2)
            out += first;
        while (out.size() < bytes)
            out += second;
        return out;
    };
    // The piece made by `make` from 0, 1, 2, ... until the page has the bytes.
    const auto numbered = [bytes](const std::string& head, auto make) {
        std::string out = head;
        for (size_t i = 0; out.size() < bytes; ++i)
            out += make(std::to_string(i));
        return out;
    };
    std::string attributes;
    for (int i = 0; i < 500; ++i)
        attributes += " a" + std::to_string(i);
    const std::string longName(4000, 'g');
    std::string deepDivs;
    for (int i = 0; i < 4000; ++i)
        deepDivs += "<div>";
    const std::string longAttributeName(bytes / 2, 'g');

    return {
        {"plain deep nesting", [=] { return repeat("", "<div>"); }},
        {"self-closed non-void elements", [=] { return repeat("", "<div/>"); }},
        {"stray end tags", [=] { return repeat("", "<div></b>"); }},
        {"after a whole comment", [=] { return repeat("<!-->", "<div>"); }},
        {"after a short comment", [=] { return repeat("<!--->", "<span>"); }},
        {"formatting elements under paragraphs", [=] { return repeat("", "<b><p>"); }},
        {"nested tables", [=] { return repeat("", "<table><tr><td>"); }},
        {"self-closed tags in SVG", [=] { return repeat("<body><svg>", "<div/>"); }},
        {"self-closed tags in MathML", [=] { return repeat("<body><math>", "<div/>"); }},
        {"self-closed tags in a foreign object", [=] { return repeat("<body><svg><foreignObject>", "<div/>"); }},
        {"end tags across a scope boundary", [=] { return repeat("", "<div><object></div>"); }},
        {"formatting elements reopened in every paragraph", [=] { return repeat(reopened(3000), "<p>x</p>"); }},
        {"option groups nested in the body", [=] { return repeat("<body>", "<optgroup>"); }},
        {"open spans under end tags that match nothing", [=] { return halves("", "<span>", "</x>"); }},
        {"sections after a font that leaves SVG", [=] { return repeat("<svg><font color=red>", "<section/>"); }},
        {"ruby base outside ruby", [=] { return repeat("", "<rb>"); }},
        {"ruby text outside ruby", [=] { return repeat("", "<rt>"); }},
        {"ruby text containers outside ruby", [=] { return repeat("", "<rtc>"); }},
        {"ruby parentheses outside ruby", [=] { return repeat("", "<rp>"); }},
        {"text deep under a formatting element", [=] { return repeat(deepDivs + "<b>", "x"); }},
        {"formatting elements told apart by an attribute", [=] { return numbered("", [](const std::string& i) { return "<b x=" + i + ">"; }); }},
        {"formatting elements with hundreds of attributes", [=] { return numbered("", [&](const std::string& i) { return "<b" + attributes + " x=" + i + ">"; }); }},
        {"html tags adding attributes", [=] { return numbered("", [](const std::string& i) { return "<html a" + i + ">"; }); }},
        {"body tags adding attributes", [=] { return numbered("<body>", [](const std::string& i) { return "<body a" + i + ">"; }); }},
        {"one tag with distinct attributes", [=] { return numbered("<b", [](const std::string& i) { return " a" + i; }); }},
        {"one tag repeating an attribute", [=] { return repeat("<b", " a"); }},
        {"long SVG names under end tags that match nothing", [=] { return halves("<svg>", "<" + longName + ">", "</x>"); }},
        {"plain dense markup", [=] { return repeat("<ul>", "<li><a href=x>y</a> <b>z</b>"); }},
        {"a long attribute name and a short one repeated", [=] { return repeat("<b " + longAttributeName, " z"); }},
    };
}

// Pages of the same size where every character or tag is a parse error, or
// where each piece leaves formatting elements open for the parser to carry
// on: each error is recorded, and each open element made again.
inline std::vector<HostilePage> parseErrorPages(size_t bytes)
{
    const auto repeat = [bytes](const std::string& head, const std::string& piece) {
        return repeatedTo(bytes, head, piece);
    };
    return {
        {"NUL bytes", [=] { return repeat("<body>", std::string(1, '\0')); }},
        {"control characters", [=] { return repeat("<body>", "\x01"); }},
        {"C1 control characters", [=] { return repeat("<body>", "\xc2\x80"); }},
        {"U+FFFF", [=] { return repeat("<body>", "\xef\xbf\xbf"); }},
        {"text after a frameset", [=] { return repeat("<frameset>", "x"); }},
        {"end tags after the html end tag", [=] { return repeat("<body></body></html>", "</html>"); }},
        {"stray end tags after the html end tag", [=] { return repeat("<body></body></html>", "</x>"); }},
        {"comments", [=] { return repeat("", "<!---->"); }},
        {"a bold element left open in each paragraph", [=] { return repeat("", "<p>Some <b>bold text\n"); }},
        {"font soup", [=] { return repeat("", "<font color=red><p><font size=2>text\n"); }},
    };
}

// Pages whose every tag or character makes the parser walk all it holds open
// and record an error (or run the adoption of misnested content), each about
// `bytes` bytes: the work and the memory of each must be charged at their
// cost at every size up to what the network lets through.
inline std::vector<HostilePage> walkPages(size_t bytes)
{
    const auto repeat = [bytes](const std::string& head, const std::string& piece) {
        return repeatedTo(bytes, head, piece);
    };
    const auto times = [](const std::string& piece, int count) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += piece;
        return out;
    };
    return {
        {"end tags that match nothing under 3,000 SVG groups", [=] { return repeat("<svg>" + times("<g>", 3000), "</x>"); }},
        {"end tags that match nothing after the html end tag", [=] { return repeat("</html>", "</x>"); }},
        {"end tags that match nothing under 2,000 MathML identifiers", [=] { return repeat("<math>" + times("<mi>", 2000), "</x>"); }},
        {"NUL bytes under 4,000 divs", [=] { return repeat(times("<div>", 4000), std::string(1, '\0')); }},
        {"bold closed across paragraphs", [=] { return repeat("", "<b><p>x</b>y</p>"); }},
        {"paragraph end tags in the body", [=] { return repeat("<body>", "</p>"); }},
        {"nobr elements adopted one by one", [=] { return repeat("<body>", "<nobr>x"); }},
    };
}

} // namespace tesvara::test
