/*
 * Builds XML by appending to one in-memory string stream, which the getters copy out at any point,
 * even with elements still open. Start calls push the tag name and deepen the nesting, and
 * endElement pops it, so callers never repeat a name to close it. Wide names and texts become
 * UTF-8 before they reach the stream. Escaping depends on the path: writeElement and
 * writeEmptyElement escape values, while writeValueElement, writeText and
 * startElementWithAttributes pass them through unchanged.
 */
#include "core/utils/XmlWriter.h"

#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"

#include <locale>

namespace tesvara {

XmlWriter::XmlWriter(bool pretty_, int depth_)
    : pretty(pretty_), depth(depth_)
{
    // Numbers are plain digits whatever the process locale says.
    output.imbue(std::locale::classic());
}

void XmlWriter::writeIndent()
{
    if (!pretty)
        return;
    for (int32_t i = 0; i < depth; ++i)
        output << '\t';
}

void XmlWriter::writeNewline()
{
    if (!pretty)
        return;
    output << '\n';
    output.flush();
}

void XmlWriter::writeDeclaration()
{
    writeIndent();
    output << "<?xml version=\"1.0\"?>";
    writeNewline();
}

// The tag is indented before the depth grows, so from depth 1 pretty output gives one tab here and
// two for a child.
void XmlWriter::startElement(const std::string& name)
{
    writeIndent();
    output << '<' << name << '>';
    writeNewline();
    openElements.push_back(name);
    ++depth;
}

void XmlWriter::startElementW(const std::wstring& name)
{
    startElement(toUtf8(name));
}

// Lowering the depth first lines the closing tag up with its opening tag; the name is popped last
// because the output still reads it.
void XmlWriter::endElement()
{
    if (openElements.empty())
        return;
    --depth;
    writeIndent();
    output << "</" << openElements.back() << '>';
    writeNewline();
    openElements.pop_back();
}

void XmlWriter::writeElement(const std::string& name, const std::wstring& text)
{
    writeIndent();
    output << '<' << name;
    if (text.empty())
        output << "/>";
    else
        output << '>' << toUtf8(xmlEscape(text)) << "</" << name << '>';
    writeNewline();
}

void XmlWriter::writeElementW(const std::wstring& name, const std::wstring& text)
{
    writeElement(toUtf8(name), text);
}

// Writes both tags even around an empty value, unlike writeElement. A double of 1234567 comes out
// as 1.23457e+06.
template <class Value>
void XmlWriter::writeValueElement(const std::string& name, Value value)
{
    writeIndent();
    output << '<' << name << '>' << value << "</" << name << '>';
    writeNewline();
}

void XmlWriter::writeUInt64Element(const std::string& name, uint64_t value)
{
    writeValueElement(name, value);
}

void XmlWriter::writeUInt64ElementW(const std::wstring& name, uint64_t value)
{
    writeValueElement(toUtf8(name), value);
}

void XmlWriter::writeIntElement(const std::string& name, int32_t value)
{
    writeValueElement(name, value);
}

void XmlWriter::writeIntElementW(const std::wstring& name, int32_t value)
{
    writeValueElement(toUtf8(name), value);
}

void XmlWriter::writeDoubleElement(const std::string& name, double value)
{
    writeValueElement(name, value);
}

void XmlWriter::writeStringElement(const std::string& name, const std::string& text)
{
    // Some of these texts come from server replies, so they are escaped too.
    writeElement(name, fromUtf8(text));
}

void XmlWriter::writeCStringElement(const std::string& name, const char* text)
{
    // Inserting a null pointer into the stream is undefined behaviour, so null is written as empty
    // text.
    writeValueElement(name, text ? text : "");
}

// Each attribute brings its own leading space, so an empty map leaves the tag unchanged.
void XmlWriter::writeAttributes(const std::map<std::wstring, std::wstring>& attributes, bool escape)
{
    for (const auto& attribute : attributes)
        output << ' ' << toUtf8(attribute.first) << "=\""
               << toUtf8(escape ? xmlEscape(attribute.second) : attribute.second) << '"';
}

void XmlWriter::writeEmptyElement(const std::string& name,
                                  const std::map<std::wstring, std::wstring>& attributes)
{
    writeIndent();
    output << '<' << name;
    writeAttributes(attributes, true);
    output << "/>";
    writeNewline();
}

void XmlWriter::startElementWithAttributes(const std::string& name,
                                           const std::map<std::wstring, std::wstring>& attributes)
{
    writeIndent();
    output << '<' << name;
    writeAttributes(attributes, false);
    output << '>';
    writeNewline();
    openElements.push_back(name);
    ++depth;
}

// Adds no indentation or newline, so in pretty mode a following endElement puts its tabs and tag
// on the text's last line.
void XmlWriter::writeText(const std::wstring& text)
{
    output << toUtf8(text);
}

void XmlWriter::getString(std::string& out) const
{
    out = output.str();
}

std::string XmlWriter::getString() const
{
    return output.str();
}

std::wstring XmlWriter::getWideString() const
{
    return fromUtf8(output.str());
}

} // namespace tesvara
