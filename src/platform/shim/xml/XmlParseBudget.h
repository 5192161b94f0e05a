#pragma once

// What one parse of a document may spend, counted where libxml2 spends it.
//
// The tree is built through SAX2 callbacks wrapped here, which charge what
// each event builds (elements, attributes, namespace declarations, text) and
// the parser's own work before it (comparing a start tag's attributes with
// one another and with the declared defaults, finding namespaces among those
// in scope, adding new names to the parser's dictionary, walking its table
// of declared defaults, reading and expanding entity references, merging
// text into a long text node). An entity's text is parsed once and then
// copied into the tree at each reference: a copy is charged what the entity
// built, before it is made, and what entities build has a budget of its own
// within the tree's. Past a budget the parse is abandoned with the limit in
// words: "builds too many elements", "takes too much work to parse". Each
// grows with the document, so a document of ordinary markup, however long,
// keeps well within them.
//
// Work the library would do over and over is avoided instead: an entity that
// is all text is handed over as text (XmlEntityText), and namespace
// declarations are found by the parser's own table (XmlNamespaceLookup).
//
// Memory has one ceiling, whatever the document's size: what the library
// holds for the parse (XmlMemoryMeter), what this parse keeps itself, and
// the copies of the document held while it runs stay under kMemoryCeiling,
// or the parse is abandoned: "takes too much memory to parse".
//
// The rules of shape are kept here too: no tree deeper than kMaxDepth
// elements, entities included; no element with more than kMaxAttributes
// attributes and namespace declarations, declared defaults included, nor
// more than kMaxAttributes attributes declared for it. And after the first
// error that makes a document not well-formed, the parser does no more work.
//
// One budget serves one parse, on the thread that runs it: install it after
// XmlEntityRules, whose callbacks it wraps.

#include "platform/shim/xml/XmlEntityText.h"
#include "platform/shim/xml/XmlMemoryMeter.h"
#include "platform/shim/xml/XmlNamespaceLookup.h"
#include "platform/shim/xml/XmlTagScan.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

struct _xmlParserCtxt;
struct _xmlEntity;
struct _xmlNode;
struct _xmlEnumeration;
struct _xmlElementContent;
struct _xmlError;

namespace tesvara::shim {

class XmlEntityRules;

class XmlParseBudget {
public:
    // Bytes of tree each byte of the document may build, and at least; a
    // feed builds about ten.
    static constexpr size_t kTreeBytesPerByte = 48;
    static constexpr size_t kMinTreeBytes = 64u << 20;
    // Of those, what entities may build (their texts parsed and their trees
    // copied), and at least: a byte of a reference can stand for any number
    // of elements, each as slow to build as one written out.
    static constexpr size_t kEntityTreeBytesPerByte = 8;
    static constexpr size_t kMinEntityTreeBytes = 16u << 20;
    // Steps of the parser's work past reading the document once (a step: a
    // name, or a byte, compared, copied or moved; more for a step along a
    // chain of blocks) each byte may cost, and at least; a feed costs under
    // two, one dense with entity references about four.
    static constexpr uint64_t kWorkPerByte = 24;
    static constexpr uint64_t kMinWork = 32u << 20;
    // As deep as the library lets a document itself nest.
    static constexpr size_t kMaxDepth = 257;
    static constexpr size_t kMaxAttributes = XmlTagScan::kMaxAttributes;
    // All a parse may hold at once: under a gigabyte with the rest of the
    // process, and the allocator's own keeping.
    static constexpr size_t kMemoryCeiling = size_t(896) << 20;

    // The budget of a document of that many bytes (as the parser reads
    // them), while copies of it of `heldBytes` in all are held. The entity
    // rules, when given, say how long each reference expands.
    XmlParseBudget(size_t documentBytes, size_t heldBytes, const XmlEntityRules* rules = nullptr);
    ~XmlParseBudget();
    XmlParseBudget(const XmlParseBudget&) = delete;
    XmlParseBudget& operator=(const XmlParseBudget&) = delete;

    // Wraps the parser's callbacks as they stand; the budget must outlive
    // the parse.
    void install(_xmlParserCtxt* parser);

    // Whether the parse was abandoned, and why in words.
    bool refused() const { return refusal_ != nullptr; }
    const char* refusal() const { return refusal_ ? refusal_ : ""; }

    // What the parse has spent so far.
    size_t treeBytes() const { return treeBytes_; }
    size_t entityTreeBytes() const { return entityTreeBytes_; }
    uint64_t work() const { return work_; }

    // The ceiling every parse keeps under: kMemoryCeiling unless a test set
    // another (0 sets it back).
    static size_t memoryCeiling();
    static void setMemoryCeilingForTesting(size_t bytes);

    // Why a parse of a text whose start tags XmlTagScan counted cannot end
    // within the ceiling while copies of `heldBytes` in all are held: the
    // least its tree takes if it is well-formed (one that is not is refused
    // anyway) would pass it. Null when it may be tried. Refusing here spares
    // the seconds of building a tree up to the ceiling.
    static const char* refusalBeforeParse(const XmlTagScan::Counts& tags, size_t heldBytes);

private:
    struct Callbacks;
    // What copying a list of nodes builds: its bytes, and how many levels of
    // elements it adds.
    struct Shape {
        size_t bytes = 0;
        size_t depth = 0;
        // Finding the namespaces of the copied elements and attributes
        // within the copy.
        uint64_t work = 0;
    };

    static XmlParseBudget* of(void* context);
    static void onStartElement(void* context, const unsigned char* localName, const unsigned char* prefix,
                               const unsigned char* uri, int namespaceCount, const unsigned char** namespaces,
                               int attributeCount, int defaultedCount, const unsigned char** attributes);
    static void onEndElement(void* context, const unsigned char* localName, const unsigned char* prefix,
                             const unsigned char* uri);
    static void onCharacters(void* context, const unsigned char* text, int length);
    static void onCData(void* context, const unsigned char* text, int length);
    static void onComment(void* context, const unsigned char* text);
    static void onProcessingInstruction(void* context, const unsigned char* target, const unsigned char* data);
    static void onAttributeDeclaration(void* context, const unsigned char* element, const unsigned char* name,
                                       int type, int def, const unsigned char* defaultValue, _xmlEnumeration* values);
    static void onElementDeclaration(void* context, const unsigned char* name, int type,
                                     _xmlElementContent* content);
    static void onNotationDeclaration(void* context, const unsigned char* name, const unsigned char* publicId,
                                      const unsigned char* systemId);
    static void onEntityDeclaration(void* context, const unsigned char* name, int type,
                                    const unsigned char* publicId, const unsigned char* systemId,
                                    unsigned char* content);
    static _xmlEntity* onGetEntity(void* context, const unsigned char* name);
    static void onError(void* context, _xmlError* error);

    static Shape shapeOf(const _xmlNode* first);
    // How long the text node is that the parser would merge text into (one
    // pass over it); nothing when there is none.
    static uint64_t mergeWork(const _xmlParserCtxt* parser, bool cdata);

    // Whether the parser may go on: false once the parse is refused (and the
    // parser stopped). Charges what the parser's dictionary grew by since.
    bool proceed(_xmlParserCtxt* parser);
    // Charges bytes the calling parser builds, from an entity when copying
    // one; an entity's text parsed is copied once more at each level of
    // entities it is nested in.
    void build(_xmlParserCtxt* parser, size_t bytes, bool copy = false);
    // Charges what the calling parser is about to build; true when it may.
    bool add(_xmlParserCtxt* parser, size_t bytes);
    // Refuses when past a budget, or when `more` bytes would take the parse
    // past the memory ceiling; true while within.
    bool within(_xmlParserCtxt* parser, size_t more = 0);
    // What the parse holds now.
    size_t memory() const;
    void refuse(_xmlParserCtxt* parser, const char* why);

    const size_t treeLimit_;
    const size_t entityTreeLimit_;
    const uint64_t workLimit_;
    const size_t heldBytes_;
    const XmlEntityRules* const rules_;
    size_t treeBytes_ = 0;
    size_t entityTreeBytes_ = 0;
    uint64_t work_ = 0;
    size_t depth_ = 0;
    size_t dictionarySize_ = 0;
    const char* refusal_ = nullptr;
    // Attributes declared so far, by element name.
    std::unordered_map<std::string, size_t> declaredAttributes_;
    // What a copy of each entity's tree builds, once it has one.
    std::unordered_map<const _xmlEntity*, Shape> entityShapes_;
    // The callbacks the wrapped ones call on to.
    std::unique_ptr<Callbacks> previous_;
    XmlEntityText entityText_;
    XmlNamespaceLookup namespaces_;
    XmlMemoryMeter meter_;
};

} // namespace tesvara::shim
