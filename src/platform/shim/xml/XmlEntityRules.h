#pragma once

// What a document's DTD may do while libxml2 parses it.
//
// Internal general entities (<!ENTITY nbsp "&#160;">) are declared and
// expanded, within a bound on the text all expansions add together: the
// larger of kMinExpansionBytes and kExpansionRatio times the document. Every
// other declaration (external entities, unparsed entities, parameter
// entities) refuses the document, so nothing is ever read from a file or the
// network. The text an entity expands to is scanned for start tags as it is
// declared, as the document's own text is (XmlTagScan); the tree its
// references build is charged to the parse's budget (XmlParseBudget).
// Documents whose DOCTYPE names the RSS 0.91 or an XHTML 1.x DTD get the
// HTML 4 character entities those DTDs declare (&eacute;, &pound;, ...),
// built in: no DTD is ever fetched.
//
// One set of rules serves one parse, on one thread.

#include <cstddef>
#include <map>

struct _xmlParserCtxt;
struct _xmlEntity;

namespace tesvara::shim {

class XmlEntityRules {
public:
    static constexpr size_t kMinExpansionBytes = 1 << 20;
    static constexpr size_t kExpansionRatio = 10;

    // The rules for a document of that many bytes.
    explicit XmlEntityRules(size_t documentBytes);
    ~XmlEntityRules();
    XmlEntityRules(const XmlEntityRules&) = delete;
    XmlEntityRules& operator=(const XmlEntityRules&) = delete;

    // Hooks the rules into the parser's callbacks; they are in force on this
    // thread until the rules are destroyed.
    void install(_xmlParserCtxt* parser);

    // Whether the document broke a rule and must be refused, and which, in
    // words ("entities expand past the bound", ...).
    bool refused() const { return refused_; }
    const char* refusal() const { return refusal_; }
    // The text entity expansions have added so far, in bytes.
    size_t expandedBytes() const { return expandedBytes_; }

private:
    static XmlEntityRules* active();
    static void onInternalSubset(void* context, const unsigned char* name, const unsigned char* publicId,
                                 const unsigned char* systemId);
    static void onEntityDeclaration(void* context, const unsigned char* name, int type,
                                    const unsigned char* publicId, const unsigned char* systemId,
                                    unsigned char* content);
    static void onUnparsedEntityDeclaration(void* context, const unsigned char* name,
                                            const unsigned char* publicId, const unsigned char* systemId,
                                            const unsigned char* notation);
    static _xmlEntity* onGetEntity(void* context, const unsigned char* name);

    void refuse(_xmlParserCtxt* parser, const char* why);
    _xmlEntity* builtInEntity(_xmlParserCtxt* parser, const unsigned char* name);
    // The bytes the entity's text becomes once every reference in it is
    // expanded; more than the bound when it would pass it, or loops.
    size_t expandedSize(_xmlParserCtxt* parser, _xmlEntity* entity, int depth);
    bool charge(_xmlParserCtxt* parser, _xmlEntity* entity);

    const size_t limit_;
    size_t expandedBytes_ = 0;
    bool htmlEntities_ = false;
    bool refused_ = false;
    const char* refusal_ = "";
    // Expanded sizes by entity; a size still being worked out is marked by
    // the value kWorking.
    std::map<const _xmlEntity*, size_t> sizes_;
    XmlEntityRules* previous_ = nullptr;
};

} // namespace tesvara::shim
