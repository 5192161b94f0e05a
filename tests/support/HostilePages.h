#pragma once

// Pages made to tie up an HTML parser: each opens elements without closing
// them in its own way, repeated to about `bytes` bytes.

#include <string>
#include <vector>

namespace tesvara::test {

struct HostilePage {
    const char* name;
    std::string html;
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

inline std::vector<HostilePage> hostilePages(size_t bytes)
{
    const auto repeat = [bytes](const std::string& head, const std::string& piece) {
        std::string out = head;
        out.reserve(bytes + piece.size());
        while (out.size() < bytes)
            out += piece;
        return out;
    };
    return {
        {"plain deep nesting", repeat("", "<div>")},
        {"self-closed non-void elements", repeat("", "<div/>")},
        {"stray end tags", repeat("", "<div></b>")},
        {"after a whole comment", repeat("<!-->", "<div>")},
        {"after a short comment", repeat("<!--->", "<span>")},
        {"formatting elements under paragraphs", repeat("", "<b><p>")},
        {"nested tables", repeat("", "<table><tr><td>")},
        {"self-closed tags in SVG", repeat("<body><svg>", "<div/>")},
        {"self-closed tags in MathML", repeat("<body><math>", "<div/>")},
        {"self-closed tags in a foreign object", repeat("<body><svg><foreignObject>", "<div/>")},
        {"end tags across a scope boundary", repeat("", "<div><object></div>")},
        {"formatting elements reopened in every paragraph", repeat(reopened(3000), "<p>x</p>")},
    };
}

} // namespace tesvara::test
