// test-labels: core-codings
#include "core/utils/XmlWriter.h"

#include "core/utils/TextUtils.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>

using namespace tesvara;

namespace {

// Drives XmlWriter through whole documents and compares the result byte for byte, either with
// literal text or with a fixture that this helper loads. It reads in binary mode so line ends
// arrive unchanged; a file that cannot be opened is reported by name and yields empty text. Each
// writer is built from a pretty-print switch and a starting depth, and its start and end calls are
// meant to pair up.
std::string golden(const std::string& name)
{
    std::ifstream in(test::fixturePath("xmlwriter/" + name), std::ios::binary);
    EXPECT_TRUE(in.is_open()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(XmlWriter, PrettyDocumentMatchesGoldenText)
{
    XmlWriter w(true, 0);
    w.writeDeclaration();
    w.startElement("request");
    w.startElement("user");
    w.writeElement("name", L"Ann <b> & \"Bo\" 'x'");
    w.writeElement("note", L"");
    w.writeElement("city", L"Z\u00fcrich \u4e2d");
    w.writeIntElement("count", -1);
    w.writeUInt64Element("big", std::numeric_limits<uint64_t>::max());
    w.writeIntElement("zero", 0);
    // -2147483648 has no positive counterpart in 32 bits, so code that negated the value before
    // printing digits would overflow.
    w.writeIntElement("min", std::numeric_limits<int32_t>::min());
    w.endElement();
    // The calls ending in W take wide element names, here with letters beyond ASCII, and can be
    // mixed with the narrow ones in one document.
    w.startElementW(L"stra\u00dfe");
    w.writeElementW(L"caf\u00e9", L"\u20ac");
    w.writeIntElementW(L"n", 7);
    w.writeUInt64ElementW(L"u", 42);
    w.writeIndent();
    w.writeText(L"<raw>a&amp;b</raw>");
    w.writeNewline();
    w.endElement();
    w.startElement("empty");
    w.endElement();
    w.endElement();

    const std::string expected = golden("document.xml");
    // Both forms of getString must agree, and the wide form must be the same text decoded from
    // UTF-8.
    std::string text;
    w.getString(text);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(w.getString(), expected);
    EXPECT_EQ(w.getWideString(), fromUtf8(expected));
}

TEST(XmlWriter, StartingDepthIndentsEveryLine)
{
    XmlWriter w(true, 2);
    w.startElement("event");
    w.writeElement("type", L"view");
    w.startElement("items");
    w.writeIntElement("id", 1);
    w.endElement();
    w.endElement();
    EXPECT_EQ(w.getString(), golden("depth2.xml"));
}

TEST(XmlWriter, WithoutPrettyNoTabsOrLineFeeds)
{
    // With pretty-printing off the starting depth 3 must have no effect. An empty text closes the
    // element at once as <c/>, while the number 0 is still content.
    XmlWriter w(false, 3);
    w.writeDeclaration();
    w.startElement("a");
    w.writeElement("b", L"x<y");
    w.writeElement("c", L"");
    w.writeUInt64Element("d", 0);
    w.endElement();
    EXPECT_EQ(w.getString(), "<?xml version=\"1.0\"?><a><b>x&lt;y</b><c/><d>0</d></a>");
}

TEST(XmlWriter, EndElementWithoutOpenElementDoesNothing)
{
    XmlWriter w(true, 0);
    w.endElement();
    EXPECT_EQ(w.getString(), "");
    w.startElement("a");
    w.endElement();
    w.endElement(); // one too many: the depth must not go below the start
    w.writeElement("b", L"x");
    // An element opened and closed with nothing inside still takes two lines here, unlike the <c/>
    // form used for empty text.
    EXPECT_EQ(w.getString(), "<a>\n</a>\n<b>x</b>\n");
}

TEST(XmlWriter, ReportElementWriters)
{
    XmlWriter w(true, 1);
    w.writeDoubleElement("d", 12.5);
    w.writeDoubleElement("big", 86400.5);
    // 86400.5 keeps its digits without an exponent, and a third stops at 0.333333.
    w.writeDoubleElement("tiny", 1.0 / 3);
    w.writeStringElement("id", "12345678901<");
    w.writeStringElement("none", "");
    w.writeStringElement("utf8", "caf\xc3\xa9 & co");
    w.writeCStringElement("v", "1.8.0.4272");
    // Attributes come out in name order, query before type, whatever order they are given in. Both
    // kinds of quote are escaped in attribute values.
    w.writeEmptyElement("Search", {{L"type", L"1"}, {L"query", L"a & \"b\" <c> 'd'"}});
    w.startElementWithAttributes("ev", {{L"t", L"2"}, {L"a", L"x"}});
    w.endElement();
    EXPECT_EQ(w.getString(),
              "\t<d>12.5</d>\n"
              "\t<big>86400.5</big>\n"
              "\t<tiny>0.333333</tiny>\n"
              "\t<id>12345678901&lt;</id>\n"
              "\t<none/>\n"
              "\t<utf8>caf\xc3\xa9 &amp; co</utf8>\n"
              "\t<v>1.8.0.4272</v>\n"
              "\t<Search query=\"a &amp; &quot;b&quot; &lt;c&gt; &#039;d&#039;\" type=\"1\"/>\n"
              "\t<ev a=\"x\" t=\"2\">\n"
              "\t</ev>\n");
}
