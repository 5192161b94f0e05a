#include "platform/shim/xml/XmlNamespaceLookup.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>

namespace tesvara::shim {

namespace {

// The library nests the texts of entities no deeper than this.
const int kMaxParserDepth = 1024;

} // namespace

long XmlNamespaceLookup::find(const xmlParserCtxt* parser, const xmlChar* prefix)
{
    for (long entry = parser->nsNr / 2 - 1; entry >= 0; --entry)
        if (parser->nsTab[2 * entry] == prefix)
            return entry;
    return kNotFound;
}

void XmlNamespaceLookup::startElement(xmlParserCtxtPtr parser, StartElement build, const xmlChar* localName,
                                      const xmlChar* prefix, const xmlChar* uri, int namespaceCount,
                                      const xmlChar** namespaces, int attributeCount, int defaultedCount,
                                      const xmlChar** attributes)
{
    // The declarations made here are the last of the parser's table.
    const bool table = parser->depth >= 0 && parser->depth <= kMaxParserDepth && namespaceCount >= 0
                       && parser->nsNr >= 2 * namespaceCount
                       && (namespaceCount == 0 || namespaces == parser->nsTab + parser->nsNr - 2 * namespaceCount);
    if (!table) {
        build(parser, localName, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount, attributes);
        return;
    }
    if (scopes_.size() <= static_cast<size_t>(parser->depth))
        scopes_.resize(static_cast<size_t>(parser->depth) + 1);
    Scope& scope = scopes_[static_cast<size_t>(parser->depth)];
    const size_t base = static_cast<size_t>(parser->nsNr / 2 - namespaceCount);
    // The parser of an entity's text has a pseudo-element of its own open.
    const int open = parser->nodeNr - (parser->depth > 0 ? 1 : 0);
    if (open <= 0) {
        // No element of its text is open: the parser's table holds only
        // what it took on from outside, which is not in its tree.
        scope.parser = parser;
        scope.entries.assign(base, Entry{nullptr, true});
    } else if (scope.parser != parser) {
        scope.parser = parser;
        scope.entries.assign(base, Entry{});
    } else {
        scope.entries.resize(base);
    }

    // Where the element's and its attributes' prefixes are in the table; any
    // entry not known sends the element the library's way.
    const int built = (parser->loadsubset & XML_COMPLETE_ATTRS) ? attributeCount : attributeCount - defaultedCount;
    bool known = true;
    const auto locate = [&](const xmlChar* name) {
        const long entry = find(parser, name);
        const size_t at = static_cast<size_t>(entry);
        if (entry == kNotFound || (at < base && !scope.entries[at].known))
            known = false;
        return entry;
    };
    const bool named = uri && prefix != parser->str_xml;
    const long elementEntry = named ? locate(prefix) : kNotFound;
    found_.assign(static_cast<size_t>(std::max(built, 0)), kNotFound);
    bool anyAttribute = false;
    for (int i = 0; i < built && known; ++i) {
        const xmlChar* attributePrefix = attributes[5 * i + 1];
        if (attributePrefix && attributes[5 * i + 2] && attributePrefix != parser->str_xml) {
            found_[static_cast<size_t>(i)] = locate(attributePrefix);
            anyAttribute = true;
        }
    }

    const xmlNode* before = parser->node;
    if (!known) {
        build(parser, localName, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount, attributes);
    } else {
        // Without a namespace the builder searches for no declaration.
        if (anyAttribute) {
            attributes_.assign(attributes, attributes + 5 * attributeCount);
            for (int i = 0; i < built; ++i) {
                if (found_[static_cast<size_t>(i)] != kNotFound) {
                    attributes_[5 * static_cast<size_t>(i) + 1] = nullptr;
                    attributes_[5 * static_cast<size_t>(i) + 2] = nullptr;
                }
            }
        }
        build(parser, localName, named ? nullptr : prefix, named ? nullptr : uri, namespaceCount, namespaces,
              attributeCount, defaultedCount, anyAttribute ? attributes_.data() : attributes);
    }
    xmlNodePtr node = parser->node;
    if (!node || node == before || node->type != XML_ELEMENT_NODE)
        return;
    // The declarations the builder made, in the order of the table.
    const xmlNs* declaration = node->nsDef;
    for (int i = 0; i < namespaceCount; ++i) {
        scope.entries.push_back(declaration ? Entry{const_cast<xmlNs*>(declaration), true} : Entry{});
        if (declaration)
            declaration = declaration->next;
    }
    if (!known)
        return;

    // An entry the builder made no declaration for is found the library's
    // way (it ran out of memory).
    const auto declarationOf = [&](long entry, const xmlChar* name) {
        const Entry& found = scope.entries[static_cast<size_t>(entry)];
        return found.known ? found.declaration : xmlSearchNs(parser->myDoc, node, name);
    };
    if (named) {
        xmlNsPtr ns = declarationOf(elementEntry, prefix);
        // Without one in the tree the library declares the prefix on the
        // element without a namespace name, and leaves the element in none.
        if (ns)
            node->ns = ns;
        else
            xmlNewNs(node, nullptr, prefix);
    }
    xmlAttrPtr attribute = node->properties;
    for (int i = 0; i < built && attribute; ++i, attribute = attribute->next) {
        const long entry = found_[static_cast<size_t>(i)];
        if (entry == kNotFound)
            continue;
        // Each attribute reported is built in turn, unless memory ran out.
        if (attribute->name != attributes[5 * i])
            break;
        attribute->ns = declarationOf(entry, attributes[5 * i + 1]);
    }
}

} // namespace tesvara::shim
