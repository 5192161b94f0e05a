#include "platform/shim/html/HtmlDocument.h"

#include "platform/shim/html/GumboArena.h"
#include "platform/shim/html/HtmlEncoding.h"
#include "platform/shim/html/HtmlNumericReferences.h"

#include <gumbo.h>

#include <algorithm>
#include <utility>

namespace tesvara::shim {

namespace {

void lowerAscii(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

std::string elementName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN && element.tag_namespace != GUMBO_NAMESPACE_SVG)
        return gumbo_normalized_tagname(element.tag);
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    std::string name(original.data ? original.data : "", original.data ? original.length : 0);
    if (name.empty() && element.tag != GUMBO_TAG_UNKNOWN)
        name = gumbo_normalized_tagname(element.tag);
    lowerAscii(name);
    if (element.tag_namespace == GUMBO_NAMESPACE_SVG) {
        const GumboStringPiece lowered = {name.data(), name.size()};
        if (const char* adjusted = gumbo_normalize_svg_tagname(&lowered))
            name = adjusted;
    }
    return name;
}

// Depth-first over the subtree below root (not root itself), in document order.
template <typename Visit>
void forEachDescendant(HtmlNodeData* root, Visit visit)
{
    std::vector<std::pair<HtmlNodeData*, size_t>> stack;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
        HtmlNodeData* node = stack.back().first;
        size_t& next = stack.back().second;
        if (next == node->children.size()) {
            stack.pop_back();
            continue;
        }
        HtmlNodeData* child = node->children[next++];
        if (!visit(child))
            return;
        stack.emplace_back(child, 0);
    }
}

// What a parse may hold at once for a page of that many bytes, and what the
// parser may spend on it (in steps of about a nanosecond). An ordinary page
// takes the parser some tens of steps for each of its bytes and the parse
// some tens of bytes of memory for each, a hundred for the densest markup
// (measured on the pages of the sites, on pages in legacy encodings and on
// long listings, tables and lists), so these leave ample room; a page made
// to tie the parser up meets one within about a second at a megabyte, a few
// at ten.
size_t memoryLimit(size_t textBytes)
{
    const size_t kBaseMemory = size_t(64) << 20;
    const size_t kMemoryPerByte = 128;
    const size_t most = HtmlDocument::kMostMemoryBytes;
    return textBytes >= (most - kBaseMemory) / kMemoryPerByte ? most : kBaseMemory + kMemoryPerByte * textBytes;
}

uint64_t workLimit(size_t textBytes)
{
    return (uint64_t(1) << 27) + 128 * uint64_t(textBytes);
}

// What the C library keeps with each block it hands out, at most: its size
// word and the rounding to 16 bytes.
const size_t kMallocOverhead = 24;

size_t heapBytes(const std::string& text)
{
    return text.capacity() > 15 ? text.capacity() + 1 + kMallocOverhead : 0;
}

// The bytes one node of the copy holds.
size_t nodeBytes(const HtmlNodeData& node)
{
    size_t bytes = sizeof(HtmlNodeData) + heapBytes(node.name) + heapBytes(node.data);
    if (node.children.capacity() > 0)
        bytes += node.children.capacity() * sizeof(HtmlNodeData*) + kMallocOverhead;
    if (node.attributes.capacity() > 0)
        bytes += node.attributes.capacity() * sizeof(node.attributes[0]) + kMallocOverhead;
    for (const auto& attribute : node.attributes)
        bytes += heapBytes(attribute.first) + heapBytes(attribute.second);
    return bytes;
}

// Whether the text is all of the string, its terminating zero after it.
bool isWholeOf(std::string_view text, const std::string& string)
{
    return text.data() == string.data() && text.size() == string.size();
}

// What the last parse on this thread counted as held at its most.
thread_local size_t lastPeakBytes = 0;

const char* refusalFor(GumboArena::Outcome outcome)
{
    switch (outcome) {
    case GumboArena::OutOfMemory:
        return "builds too many elements";
    case GumboArena::TooMuchWork:
        return "takes too much work to parse";
    case GumboArena::TooManyAttributes:
        return "too many attributes on one element";
    default:
        return "does not parse as HTML";
    }
}

} // namespace

boost::shared_ptr<HtmlDocument> HtmlDocument::parse(std::string_view bytes, std::string* refusal,
                                                    std::string_view contentType, size_t heldAfter)
{
    const auto refuse = [refusal](const char* why) {
        if (refusal)
            *refusal = why;
        return boost::shared_ptr<HtmlDocument>();
    };
    std::string decoded;
    std::string_view text = HtmlEncoding::toUtf8(bytes, decoded, contentType);
    if (text.empty())
        return refuse("empty");
    std::string rewritten;
    if (HtmlNumericReferences::rewriteOutOfRange(text, rewritten))
        text = rewritten;
    // gumbo reads the byte after the text when it ends inside a character
    // reference in an attribute's value (to keep "&amp=" as written), so the
    // text it reads is always all of a string of ours, whose terminating zero
    // is that byte. A copy of a page that is UTF-8 already takes the place
    // the budget keeps for the decoded text.
    if (!isWholeOf(text, decoded) && !isWholeOf(text, rewritten)) {
        decoded.assign(text.data(), text.size());
        text = decoded;
    }

    // One budget for all the parse holds at once: the page as it came, the
    // text as the parser reads it, the parser's tree and the copy made of it
    // here. What the caller makes afterwards takes the place of the decoded
    // text, beside the page, the copy and what the C library keeps of the
    // parser's blocks.
    const size_t memory = memoryLimit(text.size());
    const size_t textCopies = bytes.size() + std::max(decoded.capacity() + rewritten.capacity(), heldAfter);
    if (textCopies >= memory)
        return refuse("builds too many elements");
    GumboArena::Limits limits;
    limits.memoryBytes = memory - textCopies;
    limits.work = workLimit(text.size());
    limits.attributesPerElement = kMaxAttributes;
    GumboOptions options = kGumboDefaultOptions;
    // Every error is recorded: with errors left out, the tokenizer keeps the
    // name of a repeated attribute and puts it before the next one's. The
    // arena lets go of each once the next comes.
    options.max_errors = -1;
    GumboArena arena(limits);
    const GumboOutput* output = arena.parse(options, text);
    lastPeakBytes = textCopies + arena.peakBytes();
    if (!output)
        return refuse(refusalFor(arena.outcome()));

    // The parser's blocks are let go of as they are copied; the arena counts
    // each of its chunks until the last block in it goes.
    boost::shared_ptr<HtmlDocument> document(new HtmlDocument);
    document->root_ = document->newNode();
    document->root_->kind = HtmlNode::Document;
    size_t copied = nodeBytes(*document->root_);

    // Each entry: the node to copy, its parent's copy and its depth.
    struct Pending {
        const GumboNode* source;
        HtmlNodeData* parent;
        size_t depth;
    };
    std::vector<Pending> stack;
    const GumboVector& top = output->document->v.document.children;
    document->root_->children.reserve(top.length);
    for (unsigned k = top.length; k-- > 0;)
        stack.push_back({static_cast<const GumboNode*>(top.data[k]), document->root_, 1});
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        const GumboNode* source = pending.source;

        HtmlNodeData* node = document->newNode();
        node->parent = pending.parent;
        pending.parent->children.push_back(node);
        // The parser's node goes as soon as it is copied, with all it holds
        // (its children stay, on the stack).
        switch (source->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            if (pending.depth > kMaxNestingDepth)
                return refuse("nested too deeply");
            const GumboElement& element = source->v.element;
            node->kind = HtmlNode::Element;
            node->name = elementName(element);
            node->attributes.reserve(element.attributes.length);
            for (unsigned a = 0; a < element.attributes.length; ++a) {
                const GumboAttribute* attribute = static_cast<const GumboAttribute*>(element.attributes.data[a]);
                node->attributes.emplace_back(attribute->name, attribute->value);
                arena.release(attribute->name);
                arena.release(attribute->value);
                arena.release(attribute);
            }
            arena.release(element.attributes.data);
            // The room for the children and, where the stack must grow, its
            // new block beside the old one are counted before they are taken.
            const size_t needed = stack.size() + element.children.length;
            const size_t grown = needed > stack.capacity() ? std::max(needed, 2 * stack.capacity()) : 0;
            const size_t taking = arena.heldBytes() + copied + element.children.length * sizeof(HtmlNodeData*)
                + (stack.capacity() + grown) * sizeof(Pending);
            if (taking > limits.memoryBytes)
                return refuse("builds too many elements");
            lastPeakBytes = std::max(lastPeakBytes, textCopies + taking);
            if (grown > 0)
                stack.reserve(grown);
            node->children.reserve(element.children.length);
            for (unsigned k = element.children.length; k-- > 0;)
                stack.push_back({static_cast<const GumboNode*>(element.children.data[k]), node, pending.depth + 1});
            arena.release(element.children.data);
            break;
        }
        case GUMBO_NODE_COMMENT:
            node->kind = HtmlNode::Comment;
            node->data = source->v.text.text;
            arena.release(source->v.text.text);
            break;
        default:
            node->kind = HtmlNode::Text;
            node->data = source->v.text.text;
            arena.release(source->v.text.text);
            break;
        }
        arena.release(source);
        copied += nodeBytes(*node);
        // The stack with the room it grew out of, which the C library keeps.
        const size_t held = arena.heldBytes() + copied + 2 * stack.capacity() * sizeof(Pending);
        lastPeakBytes = std::max(lastPeakBytes, textCopies + held);
        if (held > limits.memoryBytes)
            return refuse("builds too many elements");
    }
    return document;
}

size_t HtmlDocument::peakBytesForTesting()
{
    return lastPeakBytes;
}

HtmlNodeData* HtmlDocument::newNode()
{
    nodes_.emplace_back();
    return &nodes_.back();
}

HtmlNode HtmlDocument::documentNode()
{
    return HtmlNode(shared_from_this(), root_);
}

HtmlNode HtmlDocument::documentElement()
{
    for (HtmlNodeData* child : root_->children)
        if (child->kind == HtmlNode::Element && child->name == "html")
            return HtmlNode(shared_from_this(), child);
    return HtmlNode();
}

HtmlNode HtmlDocument::body()
{
    const HtmlNode html = documentElement();
    if (html.isNull())
        return HtmlNode();
    for (HtmlNodeData* child : html.node_->children)
        if (child->kind == HtmlNode::Element && (child->name == "body" || child->name == "frameset"))
            return HtmlNode(shared_from_this(), child);
    return HtmlNode();
}

HtmlNode HtmlDocument::getElementById(const std::string& id)
{
    HtmlNodeData* found = nullptr;
    forEachDescendant(root_, [&](HtmlNodeData* node) {
        if (node->kind != HtmlNode::Element)
            return true;
        for (const auto& attribute : node->attributes)
            if (attribute.first == "id" && attribute.second == id) {
                found = node;
                return false;
            }
        return true;
    });
    return found ? HtmlNode(shared_from_this(), found) : HtmlNode();
}

std::vector<HtmlNode> HtmlDocument::getElementsByTagName(const std::string& name)
{
    std::string wanted = name;
    lowerAscii(wanted);
    const bool all = wanted == "*";
    std::vector<HtmlNode> found;
    const boost::shared_ptr<HtmlDocument> self = shared_from_this();
    forEachDescendant(root_, [&](HtmlNodeData* node) {
        if (node->kind == HtmlNode::Element) {
            if (all)
                found.push_back(HtmlNode(self, node));
            else {
                std::string tag = node->name;
                lowerAscii(tag);
                if (tag == wanted)
                    found.push_back(HtmlNode(self, node));
            }
        }
        return true;
    });
    return found;
}

// --- HtmlNode -----------------------------------------------------------------

HtmlNode::Kind HtmlNode::kind() const
{
    return node_ ? node_->kind : Null;
}

std::string HtmlNode::tagName() const
{
    return node_ && node_->kind == Element ? node_->name : std::string();
}

std::string HtmlNode::data() const
{
    return node_ && (node_->kind == Text || node_->kind == Comment) ? node_->data : std::string();
}

bool HtmlNode::getAttribute(const std::string& name, std::string& value) const
{
    if (!node_ || node_->kind != Element)
        return false;
    for (const auto& attribute : node_->attributes)
        if (attribute.first == name) {
            value = attribute.second;
            return true;
        }
    return false;
}

void HtmlNode::setAttribute(const std::string& name, const std::string& value)
{
    if (!node_ || node_->kind != Element || name.empty())
        return;
    for (auto& attribute : node_->attributes)
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    node_->attributes.emplace_back(name, value);
}

std::string HtmlNode::className() const
{
    std::string value;
    getAttribute("class", value);
    return value;
}

const std::vector<std::pair<std::string, std::string>>& HtmlNode::attributes() const
{
    static const std::vector<std::pair<std::string, std::string>> none;
    return node_ ? node_->attributes : none;
}

HtmlNode HtmlNode::parent() const
{
    if (!node_ || !node_->parent)
        return HtmlNode();
    return HtmlNode(owner_, node_->parent);
}

HtmlNode HtmlNode::parentElement() const
{
    if (!node_ || !node_->parent || node_->parent->kind != Element)
        return HtmlNode();
    return HtmlNode(owner_, node_->parent);
}

std::vector<HtmlNode> HtmlNode::childNodes() const
{
    std::vector<HtmlNode> children;
    if (!node_)
        return children;
    children.reserve(node_->children.size());
    for (HtmlNodeData* child : node_->children)
        children.push_back(HtmlNode(owner_, child));
    return children;
}

} // namespace tesvara::shim
