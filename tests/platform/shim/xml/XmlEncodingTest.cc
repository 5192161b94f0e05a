// test-labels: documents-real-world hostile-input-2
// Which encoding an XML document's bytes are read in, and how bytes that are
// invalid in it read.
#include "platform/shim/xml/XmlEncoding.h"

#include "platform/shim/xml/XmlDocument.h"

#include <gtest/gtest.h>

using namespace tesvara::shim;
using namespace std::string_literals;

TEST(XmlEncoding, MarkThenPatternThenDeclarationThenHttpCharset)
{
    const std::string declaredLatin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>";
    struct Case {
        std::string bytes;
        const char* httpCharset;
        const char* name;
        size_t mark;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF" + declaredLatin, "koi8-r", "UTF-8", 3},
        {"\xFF\xFE<\0r\0/\0>\0"s, "", "UTF-16LE", 2},
        {"\xFE\xFF\0<\0r\0/\0>"s, "", "UTF-16BE", 2},
        {"\xFF\xFE\0\0<\0\0\0"s, "", "UTF-32LE", 4},
        {"\0\0\xFE\xFF\0\0\0<"s, "", "UTF-32BE", 4},
        {"<\0?\0x\0m\0l\0"s, "windows-1252", "UTF-16LE", 0},
        {"\0<\0r\0/\0>"s, "", "UTF-16BE", 0},
        {"\n\0<\0r\0"s, "", "UTF-16LE", 0},
        {"<\0\0\0r\0\0\0"s, "", "UTF-32LE", 0},
        {"\0\0\0<\0\0\0r"s, "", "UTF-32BE", 0},
        // Latin-1, ASCII, Shift_JIS, EUC-KR and GB2312 read as the supersets
        // their writers use.
        {declaredLatin, "utf-8", "WINDOWS-1252", 0},
        {"<?xml version='1.0' encoding='us-ascii'?><r/>", "", "WINDOWS-1252", 0},
        {"<?xml version = '1.0'  encoding = 'koi8-r' standalone='yes' ?><r/>", "", "KOI8-R", 0},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r/>", "", "CP932", 0},
        {"<?xml version=\"1.0\" encoding=\"euc-kr\"?><r/>", "", "CP949", 0},
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?><r/>", "", "GB18030", 0},
        {"<?xml version=\"1.0\" encoding=\"Big5\"?><r/>", "", "BIG5-HKSCS", 0},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", "windows-1252", "UTF-8", 0},
        // The response's charset counts when the document declares none, or
        // declares what cannot be right or is unknown.
        {"<r/>", "windows-1252", "WINDOWS-1252", 0},
        {"<?xml version=\"1.0\"?><r/>", "KOI8-R", "KOI8-R", 0},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>", "", "UTF-8", 0},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>", "windows-1252", "WINDOWS-1252", 0},
        {"<?xml version=\"1.0\" encoding=\"x-made-up\"?><r/>", "koi8-r", "KOI8-R", 0},
        {"<r/>", "utf-16", "UTF-8", 0},
        {"<r/>", "KOI8-R//IGNORE", "UTF-8", 0},
        {"<?xml version=\"1.0\" encoding=\"../koi8-r\"?><r/>", "", "UTF-8", 0},
        {"<r/>", "", "UTF-8", 0},
        {"", "", "UTF-8", 0},
        // Not a declaration.
        {"<?xml-stylesheet encoding='koi8-r'?><r/>", "", "UTF-8", 0},
    };
    for (const Case& c : cases) {
        const XmlEncoding::Choice choice = XmlEncoding::choose(c.bytes, c.httpCharset);
        EXPECT_EQ(choice.name, c.name) << c.bytes << " / " << c.httpCharset;
        EXPECT_EQ(choice.byteOrderMarkLength, c.mark) << c.bytes << " / " << c.httpCharset;
    }
}

TEST(XmlEncoding, InvalidBytesReadAsReplacementCharactersOneByOne)
{
    struct Case {
        std::string bytes;
        const char* utf8;
    };
    const Case cases[] = {
        {"caf\xC3 ok\xFF", "caf\uFFFD ok\uFFFD"},
        {"caf\xC3\xA9", "caf\u00e9"},
        {"<?xml version='1.0' encoding='Shift_JIS'?>\x93\x8C\xFF\x8B\x9E",
         "<?xml version='1.0' encoding='Shift_JIS'?>\u6771\uFFFD\u4eac"},
        // A character cut off at the end.
        {"<?xml version='1.0' encoding='EUC-KR'?>\xBC\xAD\xBF", "<?xml version='1.0' encoding='EUC-KR'?>\uC11C\uFFFD"},
        // A lone surrogate, then an odd byte at the end.
        {"\xFF\xFE<\0\x00\xD8r\0>\0!"s, "<\uFFFDr>\uFFFD"},
        {"\xFE\xFF\0<\xD8\x3D\xDE\x00\0>"s, "<\U0001F600>"},
        {"\0\0\xFE\xFF\0\x11\0\0\0\0\0<"s, "\uFFFD<"},
        {"<?xml version='1.0' encoding='windows-1252'?>\x80\x81", "<?xml version='1.0' encoding='windows-1252'?>\u20AC\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlEncoding::toUtf8(c.bytes), c.utf8) << c.bytes;
}

TEST(XmlEncoding, InvalidBytesNeverLoseTheDocument)
{
    const boost::shared_ptr<XmlDocument> document
        = XmlDocument::load("<?xml version=\"1.0\" encoding=\"Big5\"?><r a=\"\xFF\">\xBB\x4F\xA4</r>");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->documentElement().text(), "\u81FA\uFFFD");
    EXPECT_EQ(document->documentElement().attributes()[0].second, "\uFFFD");
}

TEST(XmlEncoding, Big5ReadsAsTheWebReadsIt)
{
    // "Жизнь £" in the rows outside the common set: Cyrillic and the pound
    // sign, not private-use or full-width characters.
    const boost::shared_ptr<XmlDocument> document = XmlDocument::load(
        "<?xml version=\"1.0\" encoding=\"big5\"?><r>\xC7\xFA\xC8\x5E\xC8\x5D\xC8\x63\xC8\x72 \xA2\x47</r>");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->documentElement().text(), "\u0416\u0438\u0437\u043D\u044C \u00A3");
}

TEST(XmlEncoding, WhiteSpaceBeforeTheDeclarationIsSkipped)
{
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"\n<?xml version=\"1.0\"?><r>x</r>", "x"},
        {"\r\n\r\n  \t<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\xE9</r>", "\u00E9"},
        // A mark after the white space still names the encoding.
        {" \xEF\xBB\xBF<?xml version=\"1.0\"?><r>\xC3\xA9</r>", "\u00E9"},
        // UTF-16 whose first character is white space keeps its bytes.
        {"\n\0<\0r\0>\0y\0<\0/\0r\0>\0"s, "y"},
    };
    for (const auto& c : cases) {
        const boost::shared_ptr<XmlDocument> document = XmlDocument::load(c.bytes);
        ASSERT_TRUE(document) << c.bytes;
        EXPECT_EQ(document->documentElement().text(), c.text) << c.bytes;
    }
}

TEST(XmlText, SpaceBetweenInlineElementsIsKept)
{
    const struct {
        const char* xml;
        const char* text;
    } cases[] = {
        {"<d><b>Foo</b> <i>Bar</i></d>", "Foo Bar"},
        {"<d>A <b>b</b>  <i>c</i> </d>", "A b c"},
        // Indentation between elements separates nothing, as before.
        {"<d>\n  <t>a</t>\n  <t>b</t>\n</d>", "ab"},
    };
    for (const auto& c : cases) {
        const boost::shared_ptr<XmlDocument> document = XmlDocument::load(c.xml);
        ASSERT_TRUE(document) << c.xml;
        EXPECT_EQ(document->documentElement().text(), c.text) << c.xml;
    }
}

TEST(XmlEncoding, CharsetOfContentType)
{
    const struct {
        const char* contentType;
        const char* charset;
    } cases[] = {
        {"text/xml; charset=ISO-8859-1", "ISO-8859-1"},
        {"application/rss+xml;charset=\"windows-1252\"", "windows-1252"},
        {"text/xml; format=flowed; CharSet = 'koi8-r' ; q=1", "koi8-r"},
        {"text/xml", ""},
        {"text/xml; charset=", ""},
        {"text/xml; notcharset=utf-8", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlEncoding::charsetOfContentType(c.contentType), c.charset) << c.contentType;
}
