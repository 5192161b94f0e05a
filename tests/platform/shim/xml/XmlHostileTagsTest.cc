// test-labels: hostile-input
// A start tag with tens of thousands of attributes, or a declaration of as
// many names, which would keep the XML library busy for minutes, is refused
// at once; ordinary documents with many attributes still read.
#include "platform/shim/xml/XmlDocument.h"
#include "platform/shim/xml/XmlTagScan.h"

#include <gtest/gtest.h>


using namespace tesvara::shim;

namespace {

std::string attributes(size_t count, char quote = '"')
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=" + quote + std::to_string(i) + quote;
    return text;
}

std::string elementWithAttributes(size_t count, const std::string& doctype = std::string())
{
    return "<?xml version=\"1.0\"?>" + doctype + "<rss version=\"2.0\"><channel><item" + attributes(count)
           + "/></channel></rss>";
}

// Why the document was refused; empty when it was read.
std::string refusalOf(const std::string& xml)
{
    std::string refusal;
    EXPECT_FALSE(XmlDocument::load(xml, std::string_view(), &refusal));
    return refusal;
}

} // namespace

TEST(XmlHostileTags, FortyThousandAttributesAreRefusedAtOnce)
{
    // Refused by the scan before the library sees it: the library alone took
    // 12 s over them.
    EXPECT_EQ(refusalOf(elementWithAttributes(40000)), "too many attributes on one element");
}

TEST(XmlHostileTags, ThreeHundredAttributesStillRead)
{
    const boost::shared_ptr<XmlDocument> document = XmlDocument::load(elementWithAttributes(300));
    ASSERT_TRUE(document);
    const std::vector<XmlNode> items = document->documentElement().getElementsByTagName("item");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].attributes().size(), 300u);
}

TEST(XmlHostileTags, TheScanCountsOnlyStartTagAttributes)
{
    const struct {
        const char* xml;
        bool within;
    } cases[] = {
        {"<a x='1' y=\"2\" z='3'/>", false},
        {"<a x='1' y='2'/><b x='1' y='2'/>", true},
        // '=' inside values, text, comments, CDATA, instructions and the
        // document type declaration count for nothing.
        {"<a x='a=b=c' y='2'>p=q=r=s</a>", true},
        {"<?xml version='1.0' encoding='UTF-8' standalone='yes'?><a/>", true},
        {"<!DOCTYPE a [<!ENTITY e 'x=y=z=w'> <!ATTLIST a b CDATA 'c=d'>]><a/>", true},
        {"<!-- a=1 b=2 c=3 --><![CDATA[<a x=1 y=2 z=3>]]><a/>", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlTagScan::attributesWithin(c.xml, 2), c.within) << c.xml;
}

TEST(XmlHostileTags, TheScanCountsTheNamesOfEachDeclaration)
{
    const struct {
        const char* xml;
        bool within;
    } cases[] = {
        {"<!DOCTYPE r [<!ATTLIST r a (x|y|z) #IMPLIED>]><r/>", true},
        {"<!DOCTYPE r [<!ATTLIST r a (w|x|y|z) #IMPLIED>]><r/>", false},
        {"<!DOCTYPE r [<!ELEMENT r (a|b|c)*><!ATTLIST r a NOTATION (x|y|z) #IMPLIED>]><r/>", true},
        {"<!DOCTYPE r [<!ELEMENT r (#PCDATA|a|b|c)*>]><r/>", false},
        // Literals and comments list nothing.
        {"<!DOCTYPE r [<!ATTLIST r a CDATA 'w|x|y|z'><!-- (w|x|y|z) -->]><r/>", true},
        {"<!DOCTYPE r [<!ENTITY e '(w|x|y|z)'>]><r>&e;</r>", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlTagScan::refusal(c.xml, XmlTagScan::kMaxAttributes, 3) == nullptr, c.within) << c.xml;
}

TEST(XmlHostileTags, TheInternalSubsetCannotHideATagFromTheScan)
{
    // Each took the library 13 to 22 s with 40,000 attributes, and minutes
    // with 100,000: brackets and quotes in a comment of the subset made the
    // scan skip to the end, and an entity's text is parsed as content.
    const struct {
        const char* name;
        std::string xml;
    } cases[] = {
        {"bracket in a comment", elementWithAttributes(40000, "<!DOCTYPE rss [<!-- [ -->]>")},
        {"quote in a comment", elementWithAttributes(40000, "<!DOCTYPE rss [<!-- ' -->]>")},
        {"quote in an instruction", elementWithAttributes(40000, "<!DOCTYPE rss [<?pi \" ?>]>")},
        {"a hundred thousand", elementWithAttributes(100000, "<!DOCTYPE rss [<!-- [ -->]>")},
        {"tag in an entity", "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY e \"<item" + attributes(40000, '\'')
                                 + "/>\">]><rss>&e;</rss>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusalOf(c.xml), "too many attributes on one element") << c.name;
    // The subset is still read by its own syntax: a '>' in a literal or a
    // comment does not end it.
    const boost::shared_ptr<XmlDocument> document = XmlDocument::load(
        "<!DOCTYPE r [<!-- > ] --><!ENTITY e 'a>b]'><?pi ]>?>]><r x='1' y='2'>&e;</r>");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->documentElement().text(), "a>b]");
}

TEST(XmlHostileTags, ARefusalNamesTheLimit)
{
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        std::string references;
        for (int k = 0; k < 10; ++k)
            references += "&l" + std::to_string(i - 1) + ";";
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + references + "\">";
    }
    laughs += "]><l>&l9;</l>";
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    std::string values;
    for (int i = 1; i < 2000; ++i)
        values += "|v" + std::to_string(i);
    const struct {
        std::string xml;
        const char* refusal;
    } cases[] = {
        {elementWithAttributes(1000), "too many attributes on one element"},
        {laughs, "entities expand past the bound"},
        {"<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>", "declares an external entity"},
        {"<!DOCTYPE r [<!ENTITY % p \"x\">]><r/>", "declares a parameter entity"},
        {"<!DOCTYPE r [<!ATTLIST r a (v0" + values + ") #IMPLIED>]><r/>", "too many names in one declaration"},
        {deep, "nested too deeply"},
        {"<r><a></r>", "not well-formed XML"},
        {"   ", "empty"},
    };
    for (const auto& c : cases) {
        std::string refusal;
        EXPECT_FALSE(XmlDocument::load(c.xml, std::string_view(), &refusal)) << c.refusal;
        EXPECT_EQ(refusal, c.refusal);
    }
}
