// test-labels: hostile-input platform-dom
// Pages and XML documents honour only the labels browsers know, each read as
// browsers read it, through every door a label comes in by.
#include "platform/shim/encoding/EncodingLabels.h"
#include "platform/shim/html/HtmlDocument.h"
#include "platform/shim/html/HtmlEncoding.h"
#include "platform/shim/xml/XmlDocument.h"
#include "platform/shim/xml/XmlEncoding.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tesvara::shim;

namespace {

// The decoder a page's Content-Type label gives; a label that names nothing
// leaves the page's <meta> (GBK) to decide.
std::string byContentType(const std::string& label)
{
    return HtmlEncoding::choose("<meta charset=gbk><p>x</p>", "text/html; charset=" + label).name;
}

// The decoder an XML declaration's label gives; one that names nothing leaves
// the response's charset (KOI8-R) to decide.
std::string byDeclaration(const std::string& label)
{
    return XmlEncoding::choose("<?xml version=\"1.0\" encoding=\"" + label + "\"?><r/>", "koi8-r").name;
}

std::string bodyText(const std::string& page, const std::string& contentType = std::string())
{
    std::string refusal;
    const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(page, &refusal, contentType);
    EXPECT_TRUE(document) << refusal;
    return document ? document->body().innerText() : std::string();
}

} // namespace

TEST(EncodingLabels, EveryDoorReadsALabelAsBrowsersDo)
{
    const char* const none = "";
    const struct {
        const char* label;
        const char* contentType; // and an XML declaration, unless said below
        const char* meta;
        const char* declaration;
    } cases[] = {
        {"iso-8859-9", "windows-1254", "windows-1254", "windows-1254"},
        {"Latin5", "windows-1254", "windows-1254", "windows-1254"},
        {"tis-620", "windows-874", "windows-874", "windows-874"},
        {"iso-8859-11", "windows-874", "windows-874", "windows-874"},
        {"x-mac-cyrillic", "x-mac-cyrillic", "x-mac-cyrillic", "x-mac-cyrillic"},
        {"x-mac-ukrainian", "x-mac-cyrillic", "x-mac-cyrillic", "x-mac-cyrillic"},
        {"latin1", "windows-1252", "windows-1252", "windows-1252"},
        {"us-ascii", "windows-1252", "windows-1252", "windows-1252"},
        {"ISO-8859-1", "windows-1252", "windows-1252", "windows-1252"},
        {"iso_8859-1:1987", "windows-1252", "windows-1252", "windows-1252"},
        {"koi8-ru", "KOI8-U", "KOI8-U", "KOI8-U"},
        {"iso-8859-8-i", "ISO-8859-8-I", "ISO-8859-8-I", "ISO-8859-8-I"},
        {"gb_2312-80", "GBK", "GBK", "GBK"},
        {"ks_c_5601-1989", "EUC-KR", "EUC-KR", "EUC-KR"},
        {"ms932", "Shift_JIS", "Shift_JIS", "Shift_JIS"},
        {"x-x-big5", "Big5", "Big5", "Big5"},
        {"iso-2022-jp", "ISO-2022-JP", "ISO-2022-JP", "ISO-2022-JP"},
        {"unicode-1-1-utf-8", "UTF-8", "UTF-8", "UTF-8"},
        // 7-bit encodings that hide markup from a reader that sees ASCII.
        {"iso-2022-kr", "replacement", "replacement", "replacement"},
        {"csiso2022kr", "replacement", "replacement", "replacement"},
        {"ISO-2022-CN", "replacement", "replacement", "replacement"},
        {"iso-2022-cn-ext", "replacement", "replacement", "replacement"},
        {"hz-gb-2312", "replacement", "replacement", "replacement"},
        // Labels browsers do not know name nothing, whatever other converters know.
        {"utf-7", none, none, none},
        {"UTF-7-IMAP", none, none, none},
        {"cp437", none, none, none},
        {"UTF-32", none, none, none},
        {"ISO-8859-1//TRANSLIT", none, none, none},
        // A page read byte by byte, or XML read as ASCII, is in neither.
        {"utf-16", "UTF-16LE", "UTF-8", none},
        {"unicodeFFFE", "UTF-16BE", "UTF-8", none},
        {"x-user-defined", "x-user-defined", "windows-1252", "x-user-defined"},
    };
    for (const auto& c : cases) {
        const std::string label = c.label;
        EXPECT_EQ(byContentType(label), *c.contentType ? c.contentType : "GBK") << label;
        EXPECT_EQ(HtmlEncoding::metaEncoding("<meta charset=\"" + label + "\">"), c.meta) << label;
        EXPECT_EQ(byDeclaration(label), *c.declaration ? c.declaration : "KOI8-R") << label;
    }
}

TEST(EncodingLabels, HiddenMarkupNeverBecomesElements)
{
    // UTF-7 is no label: its markup stays text.
    const std::string utf7 = "<meta charset=\"utf-7\"><p>+ADw-script+AD4-alert(1)+ADw-/script+AD4-</p>";
    std::string refusal;
    const boost::shared_ptr<HtmlDocument> page = HtmlDocument::parse(utf7, &refusal);
    ASSERT_TRUE(page) << refusal;
    EXPECT_TRUE(page->getElementsByTagName("script").empty());
    EXPECT_EQ(page->body().innerText(), "+ADw-script+AD4-alert(1)+ADw-/script+AD4-");
    EXPECT_EQ(bodyText("<p>+ADw-b+AD4-x</p>", "text/html; charset=UTF-7-IMAP"), "+ADw-b+AD4-x");

    // An encoding that hides markup in escapes reads as one U+FFFD.
    EXPECT_EQ(bodyText("<meta charset=\"iso-2022-kr\"><p>\x1b$)C\x0e\x21\x21\x0f<b>x</b></p>"), "\uFFFD");
    EXPECT_EQ(bodyText("<p>~{<b>x</b>~}</p>", "text/html; charset=hz-gb-2312"), "\uFFFD");

    // So in a feed: no <b> from UTF-7, nothing at all from ISO-2022-KR.
    const boost::shared_ptr<XmlDocument> feed
        = XmlDocument::load("<?xml version=\"1.0\" encoding=\"utf-7\"?><r>+ADw-b+AD4-x+ADw-/b+AD4-</r>");
    ASSERT_TRUE(feed);
    EXPECT_TRUE(feed->documentElement().getElementsByTagName("b").empty());
    EXPECT_EQ(feed->documentElement().text(), "+ADw-b+AD4-x+ADw-/b+AD4-");
    const boost::shared_ptr<XmlDocument> labelled = XmlDocument::load("<r>+ADw-b+AD4-</r>", "utf-7");
    ASSERT_TRUE(labelled);
    EXPECT_TRUE(labelled->documentElement().childNodes()[0].kind() == XmlNode::Text);
    refusal.clear();
    EXPECT_FALSE(XmlDocument::load("<?xml version=\"1.0\" encoding=\"iso-2022-kr\"?><r>x</r>", "", &refusal));
    EXPECT_EQ(refusal, "not well-formed XML");
}

// A Content-Type's parameters are read as browsers read them: a quoted value
// may hold ";" and escapes, a quote left open runs to the end, and the first
// charset counts; the white space and single quotes servers send still read.
TEST(EncodingLabels, AContentTypesCharsetIsReadAsBrowsersReadIt)
{
    const struct {
        const char* contentType;
        const char* charset;
    } cases[] = {
        {"text/html; x=\"a;charset=utf-8\"; charset=koi8-r", "koi8-r"},
        {"text/html; charset=\"koi8-r", "koi8-r"},
        {"text/html; charset=\"koi\\8-r\"", "koi8-r"},
        {"text/html; charset=\"koi8-r\" ; charset=utf-8", "koi8-r"},
        {"text/html;charset=koi8-r;charset=utf-8", "koi8-r"},
        {"text/html; charset=; charset=koi8-r", "koi8-r"},
        {"text/html; char set=utf-8; charset=koi8-r", "koi8-r"},
        {"text/html; charset=\"utf-8\\", "utf-8\\"},
        {"text/html; CharSet = 'koi8-r' ;q=1", "koi8-r"},
        {"text/html;\tcharset=koi8-r\t", "koi8-r"},
        {"text/html; charset", ""},
        {"text/html; charset=\"\"; charset=utf-8", ""},
        {"text/html", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodingLabels::charsetOfContentType(c.contentType), c.charset) << c.contentType;

    // A page without <meta>, and a feed without a declaration, in KOI8-R.
    const std::string hello = "\xF0\xD2\xC9\xD7\xC5\xD4";
    const std::string helloUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    for (const auto& c : cases) {
        if (std::string(c.charset) != "koi8-r")
            continue;
        EXPECT_EQ(bodyText("<p>" + hello + "</p>", c.contentType), helloUtf8) << c.contentType;
        const boost::shared_ptr<XmlDocument> feed
            = XmlDocument::load("<r>" + hello + "</r>", XmlEncoding::charsetOfContentType(c.contentType));
        ASSERT_TRUE(feed) << c.contentType;
        EXPECT_EQ(feed->documentElement().text(), helloUtf8) << c.contentType;
    }
}

TEST(EncodingLabels, UserDefinedBytesReadAsPrivateUseCharacters)
{
    EXPECT_EQ(XmlEncoding::toUtf8("<r>a\x80\xFF</r>", "x-user-defined"), "<r>a\uF780\uF7FF</r>");
}

// The table holds every encoding and label of the standard's own list, and
// nothing else; each name is one of its labels.
TEST(EncodingLabels, TheTableIsTheStandardsList)
{
    boost::property_tree::ptree groups;
    boost::property_tree::read_json(std::string(TESVARA_DATA_DIR) + "/encoding/encodings.json", groups);
    std::set<std::string> names;
    size_t labels = 0;
    for (const auto& group : groups) {
        for (const auto& entry : group.second.get_child("encodings")) {
            const std::string name = entry.second.get<std::string>("name");
            names.insert(name);
            for (const auto& label : entry.second.get_child("labels")) {
                ++labels;
                EXPECT_EQ(EncodingLabels::nameOf(label.second.data()), name) << label.second.data();
            }
        }
    }
    EXPECT_EQ(names.size(), 40u);
    EXPECT_EQ(labels, 228u);
    for (int e = 0; e <= static_cast<int>(Encoding::XUserDefined); ++e) {
        const auto encoding = static_cast<Encoding>(e);
        EXPECT_EQ(names.count(EncodingLabels::name(encoding)), 1u) << e;
        EXPECT_EQ(EncodingLabels::find(EncodingLabels::name(encoding)), encoding) << e;
    }
    // Matched ignoring ASCII case and the white space around it, nothing else.
    EXPECT_EQ(EncodingLabels::find(" \tSHIFT_jis\n\f"), Encoding::ShiftJis);
    EXPECT_FALSE(EncodingLabels::find("shift_jis\v"));
    EXPECT_FALSE(EncodingLabels::find("\xC4\xB1so-8859-2"));
    EXPECT_FALSE(EncodingLabels::find(""));
}
