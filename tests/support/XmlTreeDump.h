#pragma once

// The tree libxml2 built, written out node by node with everything the XML
// stand-in reads of it (kinds, names, namespaces and their declarations,
// attributes, text as the nodes split it): the tree the stand-in builds of a
// text, and the one the library builds by itself, which a parse that takes
// shortcuts must match.

#include "platform/shim/xml/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

namespace tesvara::test {

namespace xml_tree_dump {

inline std::string text(const xmlChar* value)
{
    return value ? reinterpret_cast<const char*>(value) : "(none)";
}

inline std::string namespaceOf(const xmlNs* ns)
{
    return ns ? "{" + text(ns->prefix) + "=" + text(ns->href) + "}" : "{}";
}

inline void dump(const xmlNode* node, int depth, std::string& out)
{
    for (; node; node = node->next) {
        out += std::string(2 * static_cast<size_t>(depth), ' ');
        switch (node->type) {
        case XML_ELEMENT_NODE:
            out += "element " + text(node->name) + " " + namespaceOf(node->ns);
            for (const xmlNs* ns = node->nsDef; ns; ns = ns->next)
                out += " xmlns" + namespaceOf(ns);
            for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                out += " @" + text(attribute->name) + namespaceOf(attribute->ns) + "=";
                for (const xmlNode* part = attribute->children; part; part = part->next)
                    out += "[" + text(part->content) + "]";
            }
            out += "\n";
            dump(node->children, depth + 1, out);
            continue;
        case XML_TEXT_NODE: out += "text"; break;
        case XML_CDATA_SECTION_NODE: out += "cdata"; break;
        case XML_COMMENT_NODE: out += "comment"; break;
        case XML_PI_NODE: out += "instruction " + text(node->name); break;
        case XML_ENTITY_REF_NODE: out += "reference " + text(node->name); break;
        default: out += "node of kind " + std::to_string(node->type); break;
        }
        out += " [" + text(node->content) + "]\n";
    }
}

} // namespace xml_tree_dump

// The document's nodes, one a line; "(not parsed)" for no document.
inline std::string dumpXmlTree(const xmlDoc* doc)
{
    if (!doc)
        return "(not parsed)";
    std::string out;
    xml_tree_dump::dump(doc->children, 0, out);
    return out;
}

// What XmlDocument builds of the text.
inline std::string parsedXmlTree(const std::string& xml)
{
    const boost::shared_ptr<shim::XmlDocument> document = shim::XmlDocument::load(xml);
    return document ? dumpXmlTree(document->treeForTesting()) : "(not parsed)";
}

// What the library builds of the text by itself, entities expanded, nothing
// loaded from outside.
inline std::string libraryXmlTree(const std::string& xml)
{
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                  XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const std::string out = dumpXmlTree(doc);
    xmlFreeDoc(doc);
    return out;
}

} // namespace tesvara::test
