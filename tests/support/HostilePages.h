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
    };
}

} // namespace tesvara::test
