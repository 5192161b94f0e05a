// test-labels: hostile-input documents-real-world
// Elements and attributes get their namespace declarations from the parser's
// own table: the tree is the one the library builds itself, in the
// document, in the texts of entities and at their copies, and prefixes that
// share a long start cost no more than short ones.
#include "platform/shim/xml/XmlDocument.h"
#include "support/HostileXml.h"
#include "support/XmlTreeDump.h"

#include <gtest/gtest.h>

using namespace tesvara::shim;
using namespace tesvara::test;

TEST(XmlNamespaceLookup, TheTreeIsTheLibrarysOwn)
{
    // What these cases press on is scope: a declaration holds for its own element and what lies
    // inside it, and the binding it hid must come back at the end tag. In the second case p means
    // urn:a on the outer p:x, urn:b on the first p:y and its p:z, then urn:a again on the empty
    // p:y and the last p:x.
    const struct {
        const char* name;
        std::string xml;
    } cases[] = {
        {"a feed's namespaces",
         hostile_xml::feedHead() + hostile_xml::feedItem() + hostile_xml::feedItem() + "</channel></rss>"},
        {"a prefix declared again inside, then outside once more",
         "<r xmlns:p='urn:a'><p:x p:k='1'><p:y xmlns:p='urn:b' p:k='2'><p:z/></p:y><p:y/></p:x><p:x/></r>"},
        {"the default namespace declared, undeclared and declared again",
         "<r xmlns='urn:d'><a><b xmlns=''><c/><d xmlns='urn:e'><e/></d></b><f/></a></r>"},
        {"a prefix declared on the element that uses it",
         "<r><p:x xmlns:p='urn:p' p:a='1' xmlns:q='urn:q' q:b='2'/><x/></r>"},
        {"attributes of one local name under several prefixes",
         "<r xmlns:a='urn:a' xmlns:b='urn:b'><x a:href='1' href='2' b:href='3'/></r>"},
        {"the xml prefix", "<r xml:lang='en'><x xml:space='preserve' xml:id='i'/><xml:x/></r>"},
        {"a prefix never declared", "<r><p:x p:a='1'/><q:y/></r>"},
        {"declarations and defaults from the DTD",
         "<!DOCTYPE r [<!ATTLIST x xmlns:p CDATA 'urn:default' a CDATA 'v'>]>"
         "<r><x><p:y/></x><p:z xmlns:p='urn:q'/></r>"},
        {"an entity using the document's prefixes",
         "<!DOCTYPE r [<!ENTITY e \"<p:x p:a='1'><y xmlns:p='urn:inner'><p:z p:b='2'/></y></p:x>\">]>"
         "<r xmlns:p='urn:p' xmlns='urn:d'><a>&e;</a><b>&e;&e;</b></r>"},
        {"entities within entities",
         "<!DOCTYPE r [<!ENTITY i \"<q:i xmlns:q='urn:q' q:c='3'/>\"><!ENTITY o \"<p:o>&i;&i;</p:o>\">]>"
         "<r xmlns:p='urn:p'>&o;<p:w>&o;</p:w></r>"},
        {"long prefixes sharing their start", hostile_xml::longPrefixes(20000)},
        {"a hundred levels of declarations",
         hostile_xml::numbered("<n xmlns:p", "='urn:", "'>", 100) + "<p0:x p50:a='1' p99:b='2'/>"
             + hostile_xml::repeat("</n>", 100)},
    };
    for (const auto& c : cases) {
        const std::string expected = libraryXmlTree(c.xml);
        // A document the library cannot parse would give the same marker on both sides and pass
        // without comparing any tree, so each case must first prove that it parses.
        ASSERT_NE(expected, "(not parsed)") << c.name;
        EXPECT_EQ(parsedXmlTree(c.xml), expected) << c.name;
    }
}

TEST(XmlNamespaceLookup, NamesReadTheirDeclarations)
{
    // p:z stands after the element that binds p to urn:b, so it reads urn:a only if that binding
    // ended with p:y. A table that kept the inner entry would answer urn:b here.
    const boost::shared_ptr<XmlDocument> document
        = XmlDocument::load("<r xmlns:p='urn:a'><p:x><p:y xmlns:p='urn:b'/><p:z/></p:x></r>");
    ASSERT_TRUE(document);
    const XmlNode root = document->documentElement();
    const std::vector<XmlNode> inner = root.getElementsByTagName("p:y");
    // The search takes the name as written, prefix included, and the count is checked before
    // inner[0] is read.
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].namespaceUri(), "urn:b");
    EXPECT_EQ(root.getElementsByTagName("p:z")[0].namespaceUri(), "urn:a");
    // The parent is p:x, whose prefix resolves through the declaration on the root and not the one
    // on its child.
    EXPECT_EQ(inner[0].parent().namespaceUri(), "urn:a");
}
