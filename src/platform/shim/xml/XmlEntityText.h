#pragma once

// Hands libxml2 the text of an entity that is all text the way it hands over
// the text of "&amp;": through the characters callback, which appends it to
// the text node before it at amortised constant cost. Left to itself the
// library copies the entity's text node at each reference and merges the
// copy into the text node before it, measuring and reallocating the whole of
// that text, and forgets the text's length, so that the next run of text is
// merged the same way: N references within one element cost it N * N / 2
// times the entity's length.
//
// An entity is all text when its replacement text holds no markup, no
// reference, no carriage return and no "]]>" (it then parses to exactly
// itself), or once the parser has read it and made of it one run of text,
// or nothing (which it would otherwise read again at each reference).
// Only references the parser reads in content are handed over so; those in
// attribute values, and entities of markup, go the library's way.
//
// One set serves one parse, the document's parser and those of the entities'
// texts it runs.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct _xmlParserCtxt;
struct _xmlEntity;

namespace tesvara::shim {

class XmlEntityText {
public:
    XmlEntityText();
    ~XmlEntityText();
    XmlEntityText(const XmlEntityText&) = delete;
    XmlEntityText& operator=(const XmlEntityText&) = delete;

    // For a reference to `entity` the parser has just read: a stand-in that
    // hands over the entity's text when it is all text, else null.
    _xmlEntity* standIn(_xmlParserCtxt* parser, _xmlEntity* entity);

    // What the stand-ins hold.
    size_t bytes() const { return bytes_; }

private:
    struct StandIn;

    std::unordered_map<const _xmlEntity*, std::unique_ptr<StandIn>> standIns_;
    // Entities the library has read in content.
    std::unordered_set<const _xmlEntity*> read_;
    size_t bytes_ = 0;
};

} // namespace tesvara::shim
