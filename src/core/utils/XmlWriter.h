#pragma once

// Writes small XML documents as UTF-8 text in memory, element by element.
// The services that receive these documents read this exact form: with
// pretty set, one TAB per nesting level before every line and an LF after
// it; a declaration without an encoding; "<name/>" for an empty leaf.
// Names are written as given.

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tesvara {

class XmlWriter
{
public:
    // depth: the nesting level of the first line (a part of an enclosing
    // document starts at that document's depth).
    XmlWriter(bool pretty, int depth);

    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    void writeIndent();
    void writeNewline();
    void writeDeclaration();

    void startElement(const std::string& name);
    void startElementW(const std::wstring& name);
    // Closes the innermost open element; does nothing when none is open.
    void endElement();

    // Text is escaped; an empty text gives the self-closing form.
    void writeElement(const std::string& name, const std::wstring& text);
    void writeElementW(const std::wstring& name, const std::wstring& text);
    void writeUInt64Element(const std::string& name, uint64_t value);
    void writeUInt64ElementW(const std::wstring& name, uint64_t value);
    void writeIntElement(const std::string& name, int32_t value);
    void writeIntElementW(const std::wstring& name, int32_t value);

    // Doubles in the stream's default notation (six significant digits).
    void writeDoubleElement(const std::string& name, double value);
    // UTF-8 text, escaped; an empty text gives the self-closing form.
    void writeStringElement(const std::string& name, const std::string& text);
    // The text as it is: for the program's own constants.
    void writeCStringElement(const std::string& name, const char* text);
    // A leaf of attributes only, in the map's key order, values escaped.
    void writeEmptyElement(const std::string& name,
                           const std::map<std::wstring, std::wstring>& attributes);
    // An open element with attributes whose values are written as they are
    // (callers pass values they made themselves); endElement closes it.
    void startElementWithAttributes(const std::string& name,
                                    const std::map<std::wstring, std::wstring>& attributes);

    // Writes the text as it is: callers escape it first.
    void writeText(const std::wstring& text);

    void getString(std::string& out) const;
    std::string getString() const;
    std::wstring getWideString() const;

private:
    template <class Value>
    void writeValueElement(const std::string& name, Value value);
    void writeAttributes(const std::map<std::wstring, std::wstring>& attributes, bool escape);

    bool pretty;
    int32_t depth;
    std::vector<std::string> openElements;
    std::ostringstream output;
};

} // namespace tesvara
