// test-labels: documents-real-world hostile-input
// Which encoding an XML document's bytes are read in, and how bytes that are
// invalid in it read.
#include "platform/shim/xml/XmlEncoding.h"

#include "platform/shim/xml/XmlDocument.h"

#include <gtest/gtest.h>

using namespace tesvara::shim;
using namespace std::string_literals;

// Each row gives choose() the document's bytes and the response's charset, and checks both the
// encoding name and how many leading bytes are the mark. The rows are arranged so that sources
// conflict, which pins their order of precedence and not just that each one is recognised.
TEST(XmlEncoding, MarkThenPatternThenDeclarationThenHttpCharset)
{
    // Shared by two rows: alone it outranks a response charset of utf-8 and yields windows-1252,
    // but behind a UTF-8 mark it loses and the answer is UTF-8.
    const std::string declaredLatin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>";
    struct Case {
        std::string bytes;
        // An empty string here means the response names no charset. A charset that cannot be used,
        // such as utf-16 for single-byte text or a name with a //IGNORE suffix, leads to the UTF-8
        // default as well.
        const char* httpCharset;
        const char* name;
        // Length in bytes of the byte order mark, and 0 when the encoding was found by pattern,
        // declaration, charset or default.
        size_t mark;
    };
    // The s suffix matters on rows with zero bytes, because a plain literal converted to
    // std::string would end at the first one. Longer patterns have to be tried before shorter
    // ones: FF FE 00 00 starts with the UTF-16LE mark FF FE, yet must give UTF-32LE with a mark of
    // 4, and the unmarked 3C 00 00 00 likewise starts like UTF-16LE.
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
        // Latin-1, ASCII and GB2312 read as the supersets their writers use.
        {declaredLatin, "utf-8", "windows-1252", 0},
        {"<?xml version='1.0' encoding='us-ascii'?><r/>", "", "windows-1252", 0},
        {"<?xml version = '1.0'  encoding = 'koi8-r' standalone='yes' ?><r/>", "", "KOI8-R", 0},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r/>", "", "Shift_JIS", 0},
        {"<?xml version=\"1.0\" encoding=\"euc-kr\"?><r/>", "", "EUC-KR", 0},
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?><r/>", "", "GBK", 0},
        {"<?xml version=\"1.0\" encoding=\"Big5\"?><r/>", "", "Big5", 0},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", "windows-1252", "UTF-8", 0},
        // The response's charset counts when the document declares none, or
        // declares what cannot be right or is unknown.
        {"<r/>", "windows-1252", "windows-1252", 0},
        {"<?xml version=\"1.0\"?><r/>", "KOI8-R", "KOI8-R", 0},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>", "", "UTF-8", 0},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>", "windows-1252", "windows-1252", 0},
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

// No charset is passed, so toUtf8() picks the encoding from the bytes themselves. The expected
// strings show that a byte order mark is dropped from the result while the declaration stays in it
// unchanged.
TEST(XmlEncoding, InvalidBytesReadAsReplacementCharacters)
{
    struct Case {
        std::string bytes;
        const char* utf8;
    };
    // Valid text around a bad byte has to survive: C3 before a space becomes one U+FFFD and the
    // space is kept. In UTF-16BE, D8 3D DE 00 is a surrogate pair, 0x10000 + (0x3D << 10) + 0x200
    // = U+1F600. In UTF-32BE, 00 11 00 00 is one past the last code point, U+10FFFF, so it is
    // replaced. Byte 81 in windows-1252 reads as the control U+0081, not as a replacement.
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
        {"<?xml version='1.0' encoding='windows-1252'?>\x80\x81", "<?xml version='1.0' encoding='windows-1252'?>\u20AC\u0081"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlEncoding::toUtf8(c.bytes), c.utf8) << c.bytes;
}

// Both bad bytes stand right before markup. A4 can begin a Big5 pair, but the next byte is the "<"
// of the end tag; if the decoder consumed it, or FF consumed the closing quote, the document would
// no longer be well-formed.
TEST(XmlEncoding, InvalidBytesNeverLoseTheDocument)
{
    const boost::shared_ptr<XmlDocument> document
        = XmlDocument::load("<?xml version=\"1.0\" encoding=\"Big5\"?><r a=\"\xFF\">\xBB\x4F\xA4</r>");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->documentElement().text(), "\u81FA\uFFFD");
    EXPECT_EQ(document->documentElement().attributes()[0].second, "\uFFFD");
}

// Four of the five Cyrillic codes end in an ASCII byte (5E, 5D, 63, 72), so the text comes out
// right only if bytes are taken in pairs.
TEST(XmlEncoding, Big5ReadsAsTheWebReadsIt)
{
    // "Жизнь ￡": Cyrillic from the rows outside the common set, not
    // private-use characters, and the pound sign of the common set as code
    // page 950 reads it.
    const boost::shared_ptr<XmlDocument> document = XmlDocument::load(
        "<?xml version=\"1.0\" encoding=\"big5\"?><r>\xC7\xFA\xC8\x5E\xC8\x5D\xC8\x63\xC8\x72 \xA2\x47</r>");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->documentElement().text(), "\u0416\u0438\u0437\u043D\u044C \uFFE1");
}

TEST(XmlEncoding, Big5CodesReadAsTheWebsIndexReadsThem)
{
    // The literal is split before the 5 because a hex escape takes as many hex digits as follow,
    // and would read E15 as one value.
    const std::string price = "\xBB\xF9\xAE\xE6 \xA3\xE1" "5"; // 價格 €5
    // Among the bad codes, 81 A1 is replaced as a pair, while 81 40 gives U+FFFD and then "@",
    // since an ASCII second byte is handed back to the text. The price after the bad code shows
    // that decoding is in step again. One code may also give two code points, as 88 62 does.
    const struct {
        const char* name;
        std::string bytes;
        const char* utf8;
    } cases[] = {
        {"euro sign", "\xA3\xE1", "\u20AC"},
        {"full-width macron", "\xA1\xC3", "\uFFE3"},
        {"full-width slash", "\xA1\xFE", "\uFF0F"},
        {"full-width backslash", "\xA2\x40", "\uFF3C"},
        {"ten", "\xA2\xCC", "\u5341"},
        {"thirty", "\xA2\xCE", "\u5345"},
        {"both tables read it: code page 950's reading", "\xA1\x45", "\u2027"},
        {"Hong Kong rows", "\xAD\xBB\xB4\xE4 \x9D\xF2", "\u9999\u6E2F \U000282E2"},
        {"Cyrillic", "\xC7\xFA\xC8\x5E", "\u0416\u0438"},
        {"private use in code page 950, a character in the Hong Kong rows", "\xC8\x7A", "\U000200CC"},
        {"two characters for one code", "\x88\x62", "\u00CA\u0304"},
        {"private use in code page 950, a character here", "\xC6\xCF", "\u5EF4"},
        {"0x80 alone", "a\x80", "a\uFFFD"},
        {"plain text", price, "\u50F9\u683C \u20AC5"},
        // A bad code is one replacement character and takes nothing after it.
        {"unread code, second byte not ASCII", "\x81\xA1" + price, "\uFFFD\u50F9\u683C \u20AC5"},
        {"unread code, second byte ASCII", "\x81\x40" + price, "\uFFFD@\u50F9\u683C \u20AC5"},
        {"first byte before a space", "\xA4 " + price, "\uFFFD \u50F9\u683C \u20AC5"},
        {"second byte out of range", "\xA4\x80" + price, "\uFFFD\u50F9\u683C \u20AC5"},
        {"0xFF", "\xFF" + price, "\uFFFD\u50F9\u683C \u20AC5"},
        {"cut off at the end", price + "\xA4", "\u50F9\u683C \u20AC5\uFFFD"},
    };
    // These bytes carry no declaration, so the encoding comes from the charset argument.
    for (const auto& c : cases)
        EXPECT_EQ(XmlEncoding::toUtf8(c.bytes, "big5"), c.utf8) << c.name;

    // Every Big5 label reads the same, declared or named by the response.
    for (const char* label : {"big5", "BIG5", "cn-big5", "csBig5", "x-x-big5", "Big5-HKSCS"}) {
        // Each label is tried by both routes: inside a declaration through choose() and toUtf8(),
        // then as the charset argument of load() for a document that declares nothing.
        const std::string declared = std::string("<?xml version=\"1.0\" encoding=\"") + label + "\"?>";
        EXPECT_EQ(XmlEncoding::choose(declared).name, "Big5") << label;
        EXPECT_EQ(XmlEncoding::toUtf8(declared + "\xA3\xE1"), declared + "\u20AC") << label;
        const boost::shared_ptr<XmlDocument> document = XmlDocument::load("<r>" + price + "</r>", label);
        ASSERT_TRUE(document) << label;
        EXPECT_EQ(document->documentElement().text(), "\u50F9\u683C \u20AC5") << label;
    }
}

// XML allows a declaration only at the very start of a document, so white space left before it
// would make the parser refuse the text. The windows-1252 row also shows that the declaration is
// still obeyed after the skip, as E9 reads as U+00E9.
TEST(XmlEncoding, WhiteSpaceBeforeTheDeclarationIsSkipped)
{
    // In the UTF-16 row the first character is 0A 00. Dropping the 0A alone would shift the
    // remaining bytes by one and pair them wrongly.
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
        // ASSERT ends the test here, because the next line dereferences the document; the EXPECT
        // checks let the remaining rows run.
        ASSERT_TRUE(document) << c.bytes;
        EXPECT_EQ(document->documentElement().text(), c.text) << c.bytes;
    }
}

// In the second row the two spaces between the elements come out as one, and the space before the
// end tag is gone. In the third, white space that holds line breaks adds nothing, giving "ab".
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

// The parameter name is matched whole and without regard to case, so notcharset does not count and
// CharSet does. Spaces around the equals sign and either kind of quote are removed. A missing
// parameter and an empty value both give an empty string, the value that the choose() rows use for
// no charset.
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
