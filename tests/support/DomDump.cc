/*
 * Parses bytes into an HTML or XML document and writes its tree as indented text. The walk starts
 * from the siblings around the root element and keeps its own stack of child lists. Each node is
 * first turned into a NodeView, which hides whether the HTML or the XML classes stand behind it,
 * so the printing code is the same for both.
 */
#include "support/DomDump.h"

#include "core/utils/TextUtils.h"
#include "platform/ie/CXmlDomDocument.h"
#include "platform/ie/CXmlDomNode.h"
#include "platform/win/DomDocumentWin.h"
#include "platform/win/DomNodeWin.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace tesvara::test {

namespace {

// Keeps each text or value on one output line: a tab between a and b comes out as a\tb, and a
// backslash is doubled so that it cannot be mistaken for an escape.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

enum Kind { Element, Text, Comment, Other };

struct NodeView {
    Kind kind = Other;
    std::string name;
    std::string data;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// Tries the two concrete node classes in turn. A node of neither class, or of a kind not listed
// here, stays Other and is printed as a question mark.
NodeView view(DomNode& node)
{
    NodeView result;
    if (const DomNodeWin* html = dynamic_cast<const DomNodeWin*>(&node)) {
        const shim::HtmlNode& inner = html->htmlNode();
        switch (inner.kind()) {
        case shim::HtmlNode::Element: result.kind = Element; break;
        case shim::HtmlNode::Text: result.kind = Text; break;
        case shim::HtmlNode::Comment: result.kind = Comment; break;
        default: break;
        }
        result.data = inner.data();
        result.attributes = inner.attributes();
    } else if (const CXmlDomNode* xml = dynamic_cast<const CXmlDomNode*>(&node)) {
        const shim::XmlNode& inner = xml->xmlNode();
        switch (inner.kind()) {
        case shim::XmlNode::Element: result.kind = Element; break;
        case shim::XmlNode::Text:
        case shim::XmlNode::CData: result.kind = Text; break;
        case shim::XmlNode::Comment: result.kind = Comment; break;
        default: break;
        }
        // Data stays empty for an XML element; dumpNodes prints data for texts and comments only.
        if (result.kind != Element)
            result.data = inner.text();
        result.attributes = inner.attributes();
    }
    result.name = toUtf8(node.tagName());
    // Sorts by name, then value, so the dump does not depend on the order in which the source
    // wrote the attributes.
    std::sort(result.attributes.begin(), result.attributes.end());
    return result;
}

void dumpNodes(std::vector<boost::shared_ptr<DomNode>> tops, std::ostream& out)
{
    // Depth-first without recursion (pages may nest deeply), holding the
    // children of each element on the way down and no more: a node of
    // millions of children is walked with one list of them.
    struct Frame {
        std::vector<boost::shared_ptr<DomNode>> children;
        // Index of the next child to visit; the frame is dropped once it reaches the size of the
        // list.
        size_t next;
    };
    std::vector<Frame> stack;
    stack.push_back({std::move(tops), 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.children.size()) {
            stack.pop_back();
            continue;
        }
        // Moved out, so the list keeps no reference to a visited node. The index advances here
        // because the push_back at the end of the loop may reallocate the stack and leave `frame`
        // dangling.
        const boost::shared_ptr<DomNode> current = std::move(frame.children[frame.next++]);
        // The top nodes are at level 0; a child of a top element is at level 1 and gets two
        // spaces.
        const size_t level = stack.size() - 1;
        const NodeView seen = view(*current);
        const std::string indent(level * 2, ' ');
        switch (seen.kind) {
        case Element:
            out << indent + "<" + seen.name + ">\n";
            for (const auto& attribute : seen.attributes)
                out << indent + "  " + attribute.first + "=\"" + escaped(attribute.second) + "\"\n";
            break;
        case Text: out << indent + "\"" + escaped(seen.data) + "\"\n"; break;
        case Comment: out << indent + "<!--" + escaped(seen.data) + "-->\n"; break;
        case Other: out << indent + "?\n"; break;
        }
        // Only elements are descended into. An element without children pushes an empty list,
        // which the next pass pops.
        if (seen.kind == Element)
            stack.push_back({current->children(), 0});
    }
}

} // namespace

void dumpDocument(DomDocument& document, std::ostream& out)
{
    const boost::shared_ptr<DomNode> root = document.documentElement();
    if (!root)
        return;
    // The document node above the root holds comments and the like too.
    const boost::shared_ptr<DomNode> top = root->parent();
    // A root without a parent is dumped as the single top node.
    dumpNodes(top ? top->children() : std::vector<boost::shared_ptr<DomNode>>{root}, out);
}

std::string dumpDocument(DomDocument& document)
{
    std::ostringstream out;
    dumpDocument(document, out);
    return out.str();
}

boost::shared_ptr<DomDocument> parseDocument(const std::vector<char>& bytes, bool xml, std::wstring* refusal)
{
    return xml ? CXmlDomDocument::parse(bytes, std::wstring(), refusal)
               : DomDocumentWin::parse(bytes, std::wstring(), refusal);
}

} // namespace tesvara::test
