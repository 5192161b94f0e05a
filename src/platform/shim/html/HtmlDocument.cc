#include "platform/shim/html/HtmlDocument.h"

#include "platform/shim/html/GumboArena.h"
#include "platform/shim/html/HtmlEncoding.h"
#include "platform/shim/html/HtmlNumericReferences.h"

#include <gumbo.h>
#include <malloc.h>
#include <sanitizer/asan_interface.h>
#include <unistd.h>

#include <algorithm>
#include <new>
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

// The bytes one node of the copy holds on the C library's heap (the node
// and its list of children are in the document's own blocks).
size_t heapBytes(const HtmlNodeData& node)
{
    size_t bytes = heapBytes(node.name) + heapBytes(node.data);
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

// A list of children longer than this is a block of its own, so that the
// document's chunks are not left part empty.
const size_t kLongListBytes = size_t(64) << 10;

size_t pageRoundUp(size_t bytes)
{
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// What the last parse on this thread counted as held at its most, and the
// work it was charged.
thread_local size_t lastPeakBytes = 0;
thread_local uint64_t lastWork = 0;

// A document whose copy held more than this on the C library's heap hands
// the heap's free pages back to the system when it goes: its strings lie
// among blocks that live on, so the heap cannot shrink from its top.
const size_t kTrimmedHeapBytes = size_t(4) << 20;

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
                                                    std::string_view contentType, size_t heldAfter,
                                                    size_t heldPerNode, size_t mostBytes)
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
    // Where the caller leaves the parse less than its own budget, a page
    // that needs more is refused for that.
    const bool leftLess = mostBytes < memoryLimit(text.size());
    const size_t memory = leftLess ? mostBytes : memoryLimit(text.size());
    const char* const tooMuch = leftLess ? "takes more memory than is left for it" : "builds too many elements";
    const size_t textCopies = bytes.size() + std::max(decoded.capacity() + rewritten.capacity(), heldAfter);
    if (textCopies >= memory)
        return refuse(tooMuch);
    GumboArena::Limits limits;
    limits.memoryBytes = memory - textCopies;
    limits.work = workLimit(text.size());
    limits.attributesPerElement = kMaxAttributes;
    GumboOptions options = kGumboDefaultOptions;
    // Every error is recorded: with errors left out, the tokenizer keeps the
    // name of a repeated attribute and puts it before the next one's. The
    // arena lets go of each once the next comes.
    options.max_errors = -1;
    // The chunks the parse lets go of wait here, counted, until it is over.
    ChunkPool::Reserve reserve;
    GumboArena arena(limits, &reserve);
    const GumboOutput* output = arena.parse(options, text);
    lastPeakBytes = textCopies + arena.peakBytes();
    lastWork = arena.work();
    if (!output)
        return refuse(arena.outcome() == GumboArena::OutOfMemory ? tooMuch : refusalFor(arena.outcome()));

    // The parser's blocks are let go of as they are copied, an element's
    // once all below it is; the arena counts each of its chunks until the
    // last block in it goes, the reserve while it waits, and then the copy
    // carves its own blocks from it.
    boost::shared_ptr<HtmlDocument> document(new HtmlDocument);
    struct ReserveInUse {
        HtmlDocument& document;
        ~ReserveInUse()
        {
            document.nodes_.takeFrom(nullptr);
            document.lists_.takeFrom(nullptr);
        }
    } reserveInUse{*document};
    document->nodes_.takeFrom(&reserve);
    document->lists_.takeFrom(&reserve);
    const GumboVector& top = output->document->v.document.children;
    document->root_ = document->newNode(nullptr);
    if (!document->root_ || !document->makeRoomForChildren(document->root_, top.length))
        return refuse(tooMuch);
    document->root_->kind = HtmlNode::Document;

    // The elements being copied, from the document down: each with its copy
    // and the next of its children to copy. No deeper than the nesting
    // allowed, so its room is taken once.
    struct Frame {
        const GumboVector* children;
        HtmlNodeData* node;
        unsigned next;
        // The children of this element and of every one above it.
        uint64_t width;
    };
    std::vector<Frame> frames;
    frames.reserve(kMaxNestingDepth + 1);
    // What the copy holds on the C library's heap, the stack of frames
    // apart.
    const size_t framesBytes = frames.capacity() * sizeof(Frame) + kMallocOverhead;
    size_t copied = 0;
    frames.push_back({&top, document->root_, 0, top.length});
    uint64_t widest = top.length;
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next == frame.children->length) {
            frames.pop_back();
            if (!frames.empty()) {
                // The element is copied: it goes with the list of its
                // children.
                const GumboNode* done = static_cast<const GumboNode*>(frames.back().children->data[frames.back().next - 1]);
                arena.release(done->v.element.children.data);
                arena.release(done);
            }
            continue;
        }
        const GumboNode* source = static_cast<const GumboNode*>(frame.children->data[frame.next++]);
        HtmlNodeData* parent = frame.node;
        const bool element = source->type == GUMBO_NODE_ELEMENT || source->type == GUMBO_NODE_TEMPLATE;
        if (element && frames.size() > kMaxNestingDepth)
            return refuse("nested too deeply");
        const size_t children = element ? source->v.element.children.length : 0;

        // The node and the room for its children are counted before they are
        // taken.
        const size_t taking = arena.heldBytes() + document->heldBytesAfter(children) + framesBytes + copied;
        if (taking > limits.memoryBytes)
            return refuse(tooMuch);
        lastPeakBytes = std::max(lastPeakBytes, textCopies + taking);
        HtmlNodeData* node = document->newNode(parent);
        if (!node || !document->makeRoomForChildren(node, children))
            return refuse(tooMuch);
        if (element) {
            const GumboElement& from = source->v.element;
            node->kind = HtmlNode::Element;
            node->name = elementName(from);
            node->attributes.reserve(from.attributes.length);
            for (unsigned a = 0; a < from.attributes.length; ++a) {
                const GumboAttribute* attribute = static_cast<const GumboAttribute*>(from.attributes.data[a]);
                node->attributes.emplace_back(attribute->name, attribute->value);
                arena.release(attribute->name);
                arena.release(attribute->value);
                arena.release(attribute);
            }
            arena.release(from.attributes.data);
            const uint64_t width = frame.width + from.children.length;
            widest = std::max(widest, width);
            frames.push_back({&from.children, node, 0, width});
        } else {
            node->kind = source->type == GUMBO_NODE_COMMENT ? HtmlNode::Comment : HtmlNode::Text;
            node->data = source->v.text.text;
            arena.release(source->v.text.text);
            arena.release(source);
        }
        copied += heapBytes(*node);
        document->heapBytes_ = copied;
        const size_t held = arena.heldBytes() + document->heldBytes() + framesBytes + copied;
        lastPeakBytes = std::max(lastPeakBytes, textCopies + held);
        if (held > limits.memoryBytes)
            return refuse(tooMuch);
    }
    // What is held once the parse is over: the page, what the caller makes
    // then, the tree, and what a walk of the tree holds at its widest.
    const uint64_t after
        = uint64_t(bytes.size()) + heldAfter + document->heldBytes() + copied + widest * heldPerNode;
    if (after > memory)
        return refuse(tooMuch);
    return document;
}

size_t HtmlDocument::peakBytesForTesting()
{
    return lastPeakBytes;
}

uint64_t HtmlDocument::workForTesting()
{
    return lastWork;
}

HtmlDocument::~HtmlDocument()
{
    // Every node made is the root or in its parent's list of children: each
    // goes once all below it have, with a stack no deeper than the tree.
    if (root_) {
        std::vector<std::pair<HtmlNodeData*, size_t>> stack{{root_, 0}};
        while (!stack.empty()) {
            HtmlNodeData* node = stack.back().first;
            size_t& next = stack.back().second;
            if (next == node->children.size()) {
                node->~HtmlNodeData();
                stack.pop_back();
                continue;
            }
            HtmlNodeData* child = node->children[next++];
            stack.emplace_back(child, 0);
        }
    }
    for (const auto& list : longLists_)
        ChunkPool::unmap(list.first, list.second);
    if (heapBytes_ > kTrimmedHeapBytes)
        malloc_trim(0);
}

HtmlNodeData* HtmlDocument::newNode(HtmlNodeData* parent)
{
    void* room = nodes_.carve(sizeof(HtmlNodeData));
    if (!room)
        return nullptr;
    auto* node = new (room) HtmlNodeData;
    if (parent) {
        node->parent = parent;
        parent->children.list_[parent->children.size_++] = node;
    }
    return node;
}

bool HtmlDocument::makeRoomForChildren(HtmlNodeData* node, size_t count)
{
    if (count == 0)
        return true;
    const size_t bytes = count * sizeof(HtmlNodeData*);
    if (bytes > kLongListBytes) {
        // Room for it is made first, so that no mapping is left unlisted.
        if (longLists_.size() == longLists_.capacity())
            longLists_.reserve(2 * longLists_.size() + 1);
        const size_t mapped = pageRoundUp(bytes);
        char* memory = ChunkPool::map(mapped);
        if (!memory)
            return false;
        longLists_.push_back({memory, mapped});
        longListBytes_ += mapped;
        node->children.list_ = reinterpret_cast<HtmlNodeData**>(memory);
        return true;
    }
    node->children.list_ = static_cast<HtmlNodeData**>(lists_.carve(bytes));
    return node->children.list_ != nullptr;
}

size_t HtmlDocument::memoryBytes() const
{
    return heldBytes() + heapBytes_;
}

size_t HtmlDocument::heldBytes() const
{
    return nodes_.counted() + lists_.counted() + longListBytes_ + longLists_.capacity() * sizeof(longLists_[0]);
}

size_t HtmlDocument::heldBytesAfter(size_t children) const
{
    const size_t bytes = children * sizeof(HtmlNodeData*);
    const size_t lists = bytes > kLongListBytes
        ? lists_.counted() + longListBytes_ + pageRoundUp(bytes)
              + std::max(longLists_.capacity(), 2 * longLists_.size() + 1) * sizeof(longLists_[0])
        : lists_.countedAfter(bytes) + longListBytes_ + longLists_.capacity() * sizeof(longLists_[0]);
    return nodes_.countedAfter(sizeof(HtmlNodeData)) + lists;
}

HtmlDocument::Carving::~Carving()
{
    if (!chunks_.empty())
        chunks_.back().touched = std::max(chunks_.back().touched, lastCarved());
    for (const ChunkPool::Chunk& chunk : chunks_)
        ChunkPool::give(chunk);
}

size_t HtmlDocument::Carving::lastCarved() const
{
    return chunks_.empty() ? 0 : static_cast<size_t>(next_ - chunks_.back().memory);
}

size_t HtmlDocument::Carving::countedAfter(size_t bytes) const
{
    if (next_ && bytes <= static_cast<size_t>(countedEnd_ - next_))
        return counted_;
    if (next_ && bytes <= static_cast<size_t>(end_ - next_))
        return counted_ + pageRoundUp(lastCarved() + bytes + kGapBytes)
               - static_cast<size_t>(countedEnd_ - chunks_.back().memory);
    // A new chunk, counted whole at most.
    return counted_ + ChunkPool::kChunkBytes;
}

void* HtmlDocument::Carving::carve(size_t bytes)
{
    if (!next_ || bytes > static_cast<size_t>(end_ - next_)) {
        if (!chunks_.empty())
            chunks_.back().touched = std::max(chunks_.back().touched, lastCarved());
        // The first in small pages, the rest in large ones, as the reserve
        // has them; a huge one is counted whole, a small one by the pages
        // reached (those counted while it waited included).
        const bool huge = !chunks_.empty();
        size_t reserved = 0;
        const ChunkPool::Chunk chunk = reserve_ ? reserve_->take(huge, &reserved) : ChunkPool::take(huge);
        if (!chunk.memory)
            return nullptr;
        chunks_.push_back(chunk);
        next_ = chunk.memory;
        end_ = chunk.memory + ChunkPool::kChunkBytes;
        countedEnd_ = chunk.huge ? end_ : next_ + reserved;
        counted_ += chunk.huge ? ChunkPool::kChunkBytes : reserved;
    }
    void* room = next_;
    ASAN_UNPOISON_MEMORY_REGION(room, bytes);
    next_ += std::min(bytes + kGapBytes, static_cast<size_t>(end_ - next_));
    if (next_ > countedEnd_) {
        char* reached = chunks_.back().memory + pageRoundUp(lastCarved());
        counted_ += static_cast<size_t>(reached - countedEnd_);
        countedEnd_ = reached;
    }
    return room;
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

size_t HtmlNode::childCount() const
{
    return node_ ? node_->children.size() : 0;
}

HtmlNode HtmlNode::child(size_t index) const
{
    if (!node_ || index >= node_->children.size())
        return HtmlNode();
    return HtmlNode(owner_, node_->children[index]);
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
