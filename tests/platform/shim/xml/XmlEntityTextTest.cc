// test-labels: hostile-input documents-real-world
// Entities that are all text are handed to the parser as text: the tree is
// the one the library builds itself, wherever the references stand, and a
// text of a hundred thousand references builds in one pass.
#include "platform/shim/xml/XmlDocument.h"
#include "support/HostileXml.h"
#include "support/XmlTreeDump.h"

#include <gtest/gtest.h>

using namespace tesvara::shim;
using namespace tesvara::test;

TEST(XmlEntityText, TheTreeIsTheLibrarysOwn)
{
    const std::string declarations = "<!DOCTYPE r [<!ENTITY t 'text'><!ENTITY sp ' '><!ENTITY none ''>"
                                     "<!ENTITY nested 'a&t;b'><!ENTITY less '&#38;#60;x'><!ENTITY cr 'a&#13;b'>"
                                     "<!ENTITY amp2 'a&amp;b'><!ENTITY empty2 '&none;&none;'>"
                                     "<!ENTITY mark '<b>bold</b>'><!ENTITY mixed 'x<i/>y'><!ENTITY cd '<![CDATA[c]]>'>"
                                     "<!ENTITY angle 'a>b'>]>";
    const struct {
        const char* name;
        const char* body;
    } cases[] = {
        {"text between references", "<r>&t;a&t;b&t;</r>"},
        {"references alone", "<r>&t;&t;&t;</r>"},
        {"between elements", "<r><a/>&t;<b/>&t;<c>&t;</c></r>"},
        {"white space", "<r>&sp;<a/>&sp;&sp;x&sp;</r>"},
        {"nothing", "<r>&none;a&none;&none;<b>&none;</b>&empty2;&empty2;</r>"},
        {"entities within entities", "<r>&nested;-&nested;&t;</r>"},
        {"text that must be read first", "<r>&less;-&less;&less;&cr;&cr;&amp2;&amp2;&angle;</r>"},
        {"markup", "<r>a&mark;b&mark;&mixed;&mixed;c&mixed;</r>"},
        {"CDATA sections", "<r><![CDATA[x]]>&t;<![CDATA[y]]>&cd;&cd;&t;&cd;</r>"},
        {"comments and instructions", "<r>&t;<!--c-->&t;<?p i?>&t;</r>"},
        {"attribute values", "<r a='&t;&nested;&less;&t;' b='&none;x&amp2;'>&t;</r>"},
    };
    for (const auto& c : cases) {
        const std::string xml = declarations + c.body;
        const std::string expected = libraryXmlTree(xml);
        ASSERT_NE(expected, "(not parsed)") << c.name;
        EXPECT_EQ(parsedXmlTree(xml), expected) << c.name;
    }
    // What the library refuses is refused.
    for (const char* xml : {"<!DOCTYPE r [<!ENTITY e 'a]]>b'>]><r>&e;&e;</r>",
                            "<!DOCTYPE r [<!ENTITY e '&#38;'>]><r>x&e;</r>"}) {
        ASSERT_EQ(libraryXmlTree(xml), "(not parsed)") << xml;
        EXPECT_FALSE(XmlDocument::load(xml)) << xml;
    }
}

TEST(XmlEntityText, ReferencesBuildOneText)
{
    // 100,000 references each followed by a letter make one text node of
    // 3 MB, as the library merges them.
    const std::string xml = "<!DOCTYPE r [<!ENTITY e 'xy'>]><r>" + hostile_xml::repeat("&e;z", 100000) + "</r>";
    const boost::shared_ptr<XmlDocument> document = XmlDocument::load(xml);
    ASSERT_TRUE(document);
    const std::vector<XmlNode> children = document->documentElement().childNodes();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].kind(), XmlNode::Text);
    EXPECT_EQ(children[0].text(), hostile_xml::repeat("xyz", 100000));
}
