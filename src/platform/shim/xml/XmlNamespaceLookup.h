#pragma once

// Gives each element and attribute the namespace declaration its prefix
// names, found the way the parser finds the namespace itself: in its table of
// the declarations in scope, innermost first, comparing the interned prefix by
// address. Left to itself libxml2's tree builder finds the declaration again
// by walking up the tree from the element and comparing the prefix with each
// declaration on the way, character by character: prefixes a few hundred
// characters long that share their start, declared on hundreds of nested
// elements, cost it hundreds of thousands of characters at each use.
//
// The tree comes out as the library builds it: a prefix names the innermost
// declaration of it in scope; where none is in the tree (a prefix the text of
// an entity uses but only the document declares), the element gets a
// declaration of the prefix without a namespace name and stays in no
// namespace, and the attribute gets none, as the library leaves them. The
// prefix "xml" is left to the library, which finds it at once.
//
// One lookup serves one parse, the document's parser and those of the
// entities' texts it runs.

#include <cstddef>
#include <vector>

struct _xmlParserCtxt;
struct _xmlNs;

namespace tesvara::shim {

class XmlNamespaceLookup {
public:
    // The library's tree builder for the start of an element.
    using StartElement = void (*)(void* context, const unsigned char* localName, const unsigned char* prefix,
                                  const unsigned char* uri, int namespaceCount, const unsigned char** namespaces,
                                  int attributeCount, int defaultedCount, const unsigned char** attributes);

    // Has `build` start the element the parser reports (the arguments of its
    // startElementNs callback) and gives it and its attributes their
    // declarations.
    void startElement(_xmlParserCtxt* parser, StartElement build, const unsigned char* localName,
                      const unsigned char* prefix, const unsigned char* uri, int namespaceCount,
                      const unsigned char** namespaces, int attributeCount, int defaultedCount,
                      const unsigned char** attributes);

private:
    // The tree's declaration for an entry of a parser's table, once known;
    // null for an entry that has none in the tree.
    struct Entry {
        _xmlNs* declaration = nullptr;
        bool known = false;
    };
    // What is known of one parser's table. Parsers run nested, one at each
    // depth of entities.
    struct Scope {
        const _xmlParserCtxt* parser = nullptr;
        std::vector<Entry> entries;
    };

    static constexpr long kNotFound = -1;
    // The declaration's entry in the parser's table, innermost first.
    static long find(const _xmlParserCtxt* parser, const unsigned char* prefix);

    std::vector<Scope> scopes_;
    std::vector<const unsigned char*> attributes_;
    std::vector<long> found_;
};

} // namespace tesvara::shim
