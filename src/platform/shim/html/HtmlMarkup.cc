// HtmlNode::outerHtml: a node written out as HTML.

#include "platform/shim/html/HtmlDocument.h"

#include "platform/shim/html/HtmlElementNames.h"

namespace tesvara::shim {

namespace {

// Their text is written as it stands.
const char* const kRawText[] = {"style", "script", "xmp", "iframe", "noembed", "noframes",
                                "plaintext", nullptr};

// One pass over the input, so the '&' of an entity just written is not escaped again. Quotes are
// escaped only in attributes, angle brackets only in text: a<"b" becomes a&lt;"b" as text and
// a<&quot;b&quot; as an attribute value.
void escape(std::string& out, const std::string& text, bool attribute)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&')
            out += "&amp;";
        else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            // The bytes C2 A0 are U+00A0 in UTF-8; the extra step skips the second one. A C2
            // followed by anything else is copied as it is.
            out += "&nbsp;";
            ++i;
        } else if (attribute && c == '"')
            out += "&quot;";
        else if (!attribute && c == '<')
            out += "&lt;";
        else if (!attribute && c == '>')
            out += "&gt;";
        else
            out += c;
    }
}

void openTag(std::string& out, const HtmlNodeData& element)
{
    out += '<';
    out += element.name;
    for (const auto& attribute : element.attributes) {
        out += ' ';
        out += attribute.first;
        out += "=\"";
        escape(out, attribute.second, true);
        out += '"';
    }
    out += '>';
}

// The parent decides whether text is escaped, even when outerHtml is called on the text node
// itself. Kinds other than comment and text write nothing.
void writeLeaf(std::string& out, const HtmlNodeData& node)
{
    if (node.kind == HtmlNode::Comment) {
        out += "<!--";
        out += node.data;
        out += "-->";
    } else if (node.kind == HtmlNode::Text) {
        const HtmlNodeData* parent = node.parent;
        if (parent && parent->kind == HtmlNode::Element && htmlNameIn(parent->name, kRawText))
            out += node.data;
        else
            escape(out, node.data, false);
    }
}

} // namespace

std::string HtmlNode::outerHtml() const
{
    std::string out;
    if (!node_)
        return out;
    if (node_->kind != Element && node_->kind != Document) {
        writeLeaf(out, *node_);
        return out;
    }

    // An explicit stack of nodes and next child indexes, so deep nesting does not use up the call
    // stack. A document gets no tags of its own, only its children's markup.
    std::vector<std::pair<const HtmlNodeData*, size_t>> stack;
    if (node_->kind == Element)
        openTag(out, *node_);
    stack.emplace_back(node_, 0);
    while (!stack.empty()) {
        const HtmlNodeData* node = stack.back().first;
        size_t& next = stack.back().second;
        // Tested before the children, so a void element such as "br" ends with its start tag, and
        // children it might have are not written.
        if (node->kind == Element && htmlNameIn(node->name, kHtmlVoidElements)) {
            stack.pop_back();
            continue;
        }
        if (next == node->children.size()) {
            if (node->kind == Element) {
                out += "</";
                out += node->name;
                out += '>';
            }
            stack.pop_back();
            continue;
        }
        // The index moves on before the push below, which may reallocate the stack and leave the
        // reference dangling.
        const HtmlNodeData* child = node->children[next++];
        if (child->kind == Element) {
            openTag(out, *child);
            stack.emplace_back(child, 0);
        } else
            writeLeaf(out, *child);
    }
    return out;
}

} // namespace tesvara::shim
