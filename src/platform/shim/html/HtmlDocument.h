#pragma once

// A parsed HTML page, shaped like the hidden document the platform's parsed
// DOM reads: a tree of element, text and comment nodes under a document node,
// attribute lookup by exact name, the body, ids, tags, the rendered text of an
// element and its markup.
//
// Pages are decoded by their encoding and parsed by gumbo as a browser would;
// nothing in a page ever runs and nothing is fetched. The tree is plain data:
// it may be handed from one thread to another, but only one thread uses it at
// a time. All its text is UTF-8.

#include "platform/shim/html/ChunkPool.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tesvara::shim {

class HtmlDocument;
struct HtmlNodeData;

// One node of a document. Copies share the document, which lives as long as
// any of its nodes.
class HtmlNode {
public:
    enum Kind { Null, Document, Element, Text, Comment };

    HtmlNode() = default;

    bool isNull() const { return node_ == nullptr; }
    // The same for every copy of one node, while its document lives.
    const void* identity() const { return node_; }
    Kind kind() const;
    bool isElement() const { return kind() == Element; }
    // Elements: the tag name in lower case (foreign elements as the parser
    // names them, for example "foreignObject"). Empty for other kinds.
    std::string tagName() const;
    // Text and comment nodes: their text. Empty for other kinds.
    std::string data() const;

    // Whether the element has an attribute of exactly that name (attribute
    // names of HTML elements are lower case), and its value.
    bool getAttribute(const std::string& name, std::string& value) const;
    // Sets or adds the attribute of exactly that name; elements only.
    void setAttribute(const std::string& name, const std::string& value);
    // The value of "class"; empty when there is none.
    std::string className() const;
    // Attributes in the order the page gives them.
    const std::vector<std::pair<std::string, std::string>>& attributes() const;

    // Null for the document node.
    HtmlNode parent() const;
    // The nearest ancestor that is an element; null for the "html" element.
    HtmlNode parentElement() const;
    std::vector<HtmlNode> childNodes() const;
    // The same one by one, with no list made.
    size_t childCount() const;
    HtmlNode child(size_t index) const;

    // Elements: the text the element shows, as a browser's innerText: white
    // space collapsed, a line break for each "br" and between blocks and
    // rows, a tab between table cells, "pre" and "textarea" kept as written,
    // the contents of "head", "script", "style" and "template" left out,
    // trimmed at both ends. Empty for other kinds.
    std::string innerText() const;
    // The node written out as HTML (an element with its tags, a text node
    // escaped, a comment in its delimiters); empty for a null node.
    std::string outerHtml() const;

    bool operator==(const HtmlNode& other) const { return node_ == other.node_; }
    bool operator!=(const HtmlNode& other) const { return node_ != other.node_; }

private:
    friend class HtmlDocument;
    HtmlNode(const boost::shared_ptr<HtmlDocument>& owner, HtmlNodeData* node) : owner_(owner), node_(node) {}

    boost::shared_ptr<HtmlDocument> owner_;
    HtmlNodeData* node_ = nullptr;
};

// The children of a node, in order: a list in a block of the document's own.
class HtmlChildren {
public:
    size_t size() const { return size_; }
    HtmlNodeData* operator[](size_t k) const { return list_[k]; }
    HtmlNodeData* const* begin() const { return list_; }
    HtmlNodeData* const* end() const { return list_ + size_; }

private:
    friend class HtmlDocument;
    HtmlNodeData** list_ = nullptr;
    uint32_t size_ = 0;
};

// The stored form of one node (internal to the stand-in layer).
struct HtmlNodeData {
    HtmlNode::Kind kind = HtmlNode::Null;
    std::string name; // elements: the tag name
    std::string data; // text and comments
    std::vector<std::pair<std::string, std::string>> attributes;
    HtmlNodeData* parent = nullptr;
    HtmlChildren children;
};

class HtmlDocument : public boost::enable_shared_from_this<HtmlDocument> {
public:
    // Refused: the parsed tree nests elements deeper than this ...
    static const size_t kMaxNestingDepth = 4096;
    // ... or one element has more attributes than this (those of its tag, or
    // of the "html" and "body" elements with those every later tag of their
    // name adds).
    static const size_t kMaxAttributes = 512;

    // The parsed page; empty for an empty page or a refused one, when
    // `refusal` (if given) says why in words: "takes too much work to
    // parse", "builds too many elements", "nested too deeply", "too many
    // attributes on one element". The bytes are read in the encoding
    // HtmlEncoding chooses, with the charset of `contentType` (the HTTP
    // answer's Content-Type, when there is one). What the parser may spend
    // grows with the size of the page, far beyond what an ordinary page of
    // that size takes; all the parse holds at once (the bytes, the decoded
    // text, the parser's tree and this copy of it, with what the C library
    // keeps of the tree) stays within kMostMemoryBytes, and so does what is
    // held once it is over: the bytes, the tree, `heldAfter` bytes the
    // caller makes and holds beside them (the page's wide text, say) and
    // `heldPerNode` bytes for each node a walk of the whole tree through the
    // caller's interface holds at once (the children of every element on the
    // way from the root down to a node, at the widest).
    // Numeric references past U+10FFFF read as U+FFFD. A caller that
    // shares its memory among several pages gives the parse at most
    // `mostBytes` of it; a page that needs more is refused ("takes more
    // memory than is left for it").
    static boost::shared_ptr<HtmlDocument> parse(std::string_view bytes, std::string* refusal = nullptr,
                                                 std::string_view contentType = std::string_view(),
                                                 size_t heldAfter = 0, size_t heldPerNode = 0,
                                                 size_t mostBytes = kMostMemoryBytes);
    // The most bytes one parse holds, however large the page.
    static constexpr size_t kMostMemoryBytes = size_t(896) << 20;
    // The most bytes the last parse on this thread counted as held at once.
    static size_t peakBytesForTesting();
    // The work the last parse on this thread was charged, in the parser's
    // steps.
    static uint64_t workForTesting();

    // What the document holds (its nodes, their lists and the text they
    // keep), as its parse counted it.
    size_t memoryBytes() const;

    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    HtmlNode documentNode();
    // The "html" element; a null node when there is none.
    HtmlNode documentElement();
    // The "body" element, or the "frameset" of a frameset page; null when
    // there is neither.
    HtmlNode body();
    // The first element in document order whose "id" is exactly the id.
    HtmlNode getElementById(const std::string& id);
    // Every element of that tag name (ignoring case; "*" for all), in
    // document order.
    std::vector<HtmlNode> getElementsByTagName(const std::string& name);

private:
    friend class HtmlNode;
    // Blocks carved one after another from chunks of the ChunkPool, which
    // go back to it with the document: the first chunk in small pages, the
    // rest in large ones.
    class Carving {
    public:
        Carving() = default;
        ~Carving();
        Carving(const Carving&) = delete;
        Carving& operator=(const Carving&) = delete;
        // While the parse runs, chunks come from its reserve first, with
        // what it counted for them; from the pool otherwise.
        void takeFrom(ChunkPool::Reserve* reserve) { reserve_ = reserve; }
        // Room for that many bytes (a multiple of 8, at most a chunk's
        // room); null when no chunk can be had.
        void* carve(size_t bytes);
        // The bytes counted for the chunks, as a parse counts what it holds
        // (the pages reached, all of a chunk in large pages), now and at
        // most once that many bytes more are carved.
        size_t counted() const { return counted_; }
        size_t countedAfter(size_t bytes) const;

    private:
        // How far the last chunk is carved.
        size_t lastCarved() const;

        // Under AddressSanitizer, poisoned bytes after each block, so that a
        // read past one is reported.
#if defined(__SANITIZE_ADDRESS__)
        static constexpr size_t kGapBytes = 16;
#else
        static constexpr size_t kGapBytes = 0;
#endif
        ChunkPool::Reserve* reserve_ = nullptr;
        std::vector<ChunkPool::Chunk> chunks_;
        char* next_ = nullptr;
        char* end_ = nullptr;
        // The end of the pages of the last chunk that are counted.
        char* countedEnd_ = nullptr;
        size_t counted_ = 0;
    };

    HtmlDocument() = default;
    // Null when no block can be had.
    HtmlNodeData* newNode(HtmlNodeData* parent);
    // Room for the count of children, counted in heldBytes; false when none
    // can be had.
    bool makeRoomForChildren(HtmlNodeData* node, size_t count);
    // What the document holds in blocks and lists of its own, as a parse
    // counts it, now and once a node with that many children is added.
    size_t heldBytes() const;
    size_t heldBytesAfter(size_t children) const;

    // Every node, in the order made; each chunk but the last holds as many
    // as fit.
    Carving nodes_;
    // What the copy holds on the C library's heap, about.
    size_t heapBytes_ = 0;
    // The lists of children; a long list is a mapping of its own.
    Carving lists_;
    std::vector<std::pair<char*, size_t>> longLists_;
    size_t longListBytes_ = 0;
    HtmlNodeData* root_ = nullptr;
};

} // namespace tesvara::shim
