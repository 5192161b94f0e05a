#include "platform/shim/xml/XmlEntityText.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <cstring>
#include <string_view>

namespace tesvara::shim {

// The library hands over the text of a predefined entity as it stands.
struct XmlEntityText::StandIn {
    xmlEntity entity{};
    std::string text;
};

namespace {

// What the tables here add for an entity, beside what they hold.
const size_t kEntryBytes = 64;

inline const char* chars(const xmlChar* text)
{
    return reinterpret_cast<const char*>(text);
}

// Whether a replacement text parses, in content, to one run of text equal to
// itself: markup, references and "]]>" would be parsed, and a carriage return
// read as a line feed.
bool parsesToItself(std::string_view text)
{
    return text.find_first_of("<&\r") == std::string_view::npos && text.find("]]>") == std::string_view::npos;
}

// Whether the parser has just read "&name;" from its input: a reference in
// the text it parses, not one met while it expands another entity's text.
bool justRead(const xmlParserCtxt* parser, const xmlChar* name)
{
    const xmlParserInput* input = parser->input;
    if (!input || !input->base || !input->cur || !name)
        return false;
    const size_t length = std::strlen(chars(name));
    if (static_cast<size_t>(input->cur - input->base) < length + 2)
        return false;
    const xmlChar* reference = input->cur - length - 2;
    return reference[0] == '&' && input->cur[-1] == ';' && std::memcmp(reference + 1, name, length) == 0;
}

// The entity's text once the parser has read it and made of it one run of
// text that the entity keeps; null otherwise.
const xmlChar* parsedText(const xmlEntity* entity)
{
    const xmlNode* only = entity->children;
    if (!only || only->next || only != entity->last || !entity->owner || only->type != XML_TEXT_NODE
        || only->name != xmlStringText)
        return nullptr;
    return only->content;
}

} // namespace

XmlEntityText::XmlEntityText() = default;

XmlEntityText::~XmlEntityText() = default;

xmlEntityPtr XmlEntityText::standIn(xmlParserCtxtPtr parser, xmlEntityPtr entity)
{
    if (!entity || entity->etype != XML_INTERNAL_GENERAL_ENTITY || parser->instate != XML_PARSER_CONTENT
        || !parser->replaceEntities || !justRead(parser, entity->name))
        return nullptr;
    const auto known = standIns_.find(entity);
    if (known != standIns_.end())
        return &known->second->entity;

    static const xmlChar nothing[] = "";
    const xmlChar* text = nullptr;
    if (entity->children) {
        text = parsedText(entity);
    } else if (read_.count(entity)) {
        // The library read it and it built nothing: it would read it again
        // at each reference.
        text = nothing;
    } else if (entity->content && parsesToItself(chars(entity->content))) {
        text = entity->content;
    } else {
        // The library reads it now.
        read_.insert(entity);
        bytes_ += kEntryBytes;
    }
    if (!text)
        return nullptr;
    auto made = std::make_unique<StandIn>();
    made->text = chars(text);
    xmlEntity& standIn = made->entity;
    standIn.type = XML_ENTITY_DECL;
    standIn.etype = XML_INTERNAL_PREDEFINED_ENTITY;
    standIn.name = entity->name;
    // Without text the library adds nothing, as for the entity itself.
    standIn.content = made->text.empty() ? nullptr : reinterpret_cast<xmlChar*>(made->text.data());
    standIn.length = static_cast<int>(made->text.size());
    bytes_ += sizeof(StandIn) + made->text.capacity() + kEntryBytes;
    return &standIns_.emplace(entity, std::move(made)).first->second->entity;
}

} // namespace tesvara::shim
