// HtmlNode::innerText: the text an element shows.

#include "platform/shim/html/HtmlDocument.h"

#include "platform/shim/html/HtmlElementNames.h"

namespace tesvara::shim {

namespace {

// Not shown, so left out of the text.
const char* const kHidden[] = {"head", "script", "style", "template", nullptr};
// Laid out as blocks: a line break before and after.
const char* const kBlocks[] = {
    "address", "article", "aside", "blockquote", "center", "dd", "details", "dialog", "dir",
    "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3",
    "h4", "h5", "h6", "header", "hgroup", "hr", "legend", "li", "listing", "main", "menu", "nav",
    "ol", "p", "pre", "section", "summary", "table", "tr", "ul", "caption", "thead", "tbody",
    "tfoot", "plaintext", "xmp", nullptr};
// Text kept as written.
const char* const kPreformatted[] = {"pre", "textarea", "listing", "plaintext", "xmp", nullptr};

bool isCollapsible(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Gathers text with the separators that the layout would put between pieces:
// a pending separator is written only when more text follows.
class TextGatherer {
public:
    void text(const std::string& data, bool preformatted)
    {
        for (const char c : data) {
            if (!preformatted && isCollapsible(c)) {
                pendingSpace_ = true;
                continue;
            }
            flush();
            out_ += c;
        }
    }
    void lineBreak()
    {
        // A "br" always breaks the line, even twice in a row.
        pendingSpace_ = false;
        pendingTab_ = false;
        pendingBreak_ = false;
        out_ += '\n';
        afterBr_ = true;
    }
    void blockBoundary() { pendingBreak_ = true; }
    void cellBoundary() { pendingTab_ = true; }

    std::string finish()
    {
        // Trailing separators are dropped; so are line breaks of "br"s at the
        // ends.
        size_t begin = 0;
        while (begin < out_.size() && out_[begin] == '\n')
            ++begin;
        size_t end = out_.size();
        while (end > begin && out_[end - 1] == '\n')
            --end;
        return out_.substr(begin, end - begin);
    }

private:
    void flush()
    {
        const bool lineStart = out_.empty() || out_.back() == '\n';
        if (pendingBreak_ && !out_.empty() && !afterBr_)
            out_ += '\n';
        else if (pendingTab_ && !lineStart)
            out_ += '\t';
        else if (pendingSpace_ && !lineStart && !pendingBreak_)
            out_ += ' ';
        pendingSpace_ = pendingTab_ = pendingBreak_ = false;
        afterBr_ = false;
    }

    std::string out_;
    bool pendingSpace_ = false;
    bool pendingTab_ = false;
    bool pendingBreak_ = false;
    bool afterBr_ = false;
};

} // namespace

std::string HtmlNode::innerText() const
{
    if (!node_ || node_->kind != Element)
        return std::string();

    TextGatherer gatherer;
    // Each entry: the node, the index of its next child, and whether its text
    // is kept as written.
    struct Frame {
        const HtmlNodeData* node;
        size_t next;
        bool preformatted;
    };
    std::vector<Frame> stack;
    stack.push_back({node_, 0, htmlNameIn(node_->name, kPreformatted)});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.node->children.size()) {
            if (stack.size() > 1 && frame.node->kind == Element && htmlNameIn(frame.node->name, kBlocks))
                gatherer.blockBoundary();
            stack.pop_back();
            continue;
        }
        const HtmlNodeData* child = frame.node->children[frame.next++];
        const bool preformatted = frame.preformatted;
        if (child->kind == Text) {
            gatherer.text(child->data, preformatted);
            continue;
        }
        if (child->kind != Element || htmlNameIn(child->name, kHidden))
            continue;
        if (child->name == "br") {
            gatherer.lineBreak();
            continue;
        }
        if (htmlNameIn(child->name, kBlocks))
            gatherer.blockBoundary();
        else if (child->name == "td" || child->name == "th")
            gatherer.cellBoundary();
        stack.push_back({child, 0, preformatted || htmlNameIn(child->name, kPreformatted)});
    }
    return gatherer.finish();
}

} // namespace tesvara::shim
