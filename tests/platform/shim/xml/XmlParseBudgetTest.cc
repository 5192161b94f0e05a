// test-labels: hostile-input
// Each parse spends within a budget that grows with the document, and holds
// no more memory than one ceiling: documents made to tie up the XML library
// are refused with the limit named, or parsed where the library's work is
// avoided, and ordinary feeds, however long, and the project's XML fixtures
// all still read.
#include "platform/shim/xml/XmlDocument.h"
#include "platform/shim/xml/XmlParseBudget.h"
#include "support/Fixtures.h"
#include "support/HostileXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tesvara::shim;
using namespace tesvara::test;

namespace {

// Why the document was refused; empty when it was read.
std::string refusalOf(const std::string& xml)
{
    std::string refusal;
    const boost::shared_ptr<XmlDocument> document = XmlDocument::load(xml, std::string_view(), &refusal);
    EXPECT_EQ(document == nullptr, !refusal.empty()) << refusal;
    return document ? std::string() : refusal;
}

// Elements `name` nested that many levels around the middle.
std::string nested(const std::string& name, int levels, const std::string& middle)
{
    return hostile_xml::repeat("<" + name + ">", levels) + middle + hostile_xml::repeat("</" + name + ">", levels);
}

} // namespace

TEST(XmlParseBudget, HostileShapesAreRefusedWithTheLimitNamed)
{
    for (const HostileXml& shape : hostileXml())
        EXPECT_EQ(refusalOf(shape.make(1 << 20)), shape.refusal) << shape.name;
}

TEST(XmlParseBudget, OrdinaryFeedsAreNeverRefused)
{
    for (const HostileXml& shape : ordinaryXml()) {
        for (size_t bytes : {size_t(2000), size_t(1) << 20}) {
            const boost::shared_ptr<XmlDocument> document = XmlDocument::load(shape.make(bytes));
            ASSERT_TRUE(document) << shape.name << " at " << bytes << " bytes";
            EXPECT_FALSE(document->documentElement().getElementsByTagName("item").empty()) << shape.name;
        }
    }
}

TEST(XmlParseBudget, NoFixtureOfTheProjectMeetsALimit)
{
    // Some fixtures are refused on purpose (an entity bomb, external
    // entities, broken markup); none for what reading it costs.
    const std::string limits[] = {"takes too much work to parse", "builds too many elements", "nested too deeply",
                                  "too many attributes on one element", "too many names in one declaration"};
    size_t read = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fixturePath(""))) {
        if (entry.path().extension() != ".xml")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string refusal = refusalOf(xml);
        for (const std::string& limit : limits)
            EXPECT_NE(refusal, limit) << entry.path();
        read += refusal.empty();
    }
    EXPECT_GT(read, 50u);
}

TEST(XmlParseBudget, DeclaredDefaultsCountWithTheAttributesWritten)
{
    const auto declared = [](int count) {
        return "<!DOCTYPE rss [<!ATTLIST item" + hostile_xml::numbered(" d", " CDATA \"v", "\"", count) + ">]>";
    };
    const auto item = [](int written) {
        return "<rss><item" + hostile_xml::numbered(" w", "=\"", "\"", written) + "/></rss>";
    };
    const struct {
        const char* name;
        std::string xml;
        const char* refusal;
    } cases[] = {
        {"300 declared, 200 written", declared(300) + item(200), ""},
        {"300 declared, 300 written", declared(300) + item(300), "too many attributes on one element"},
        {"513 declared, none written", declared(513) + item(0), "too many attributes on one element"},
        // The parser ignores a second declaration of an attribute.
        {"one declared a thousand times",
         "<!DOCTYPE rss [" + hostile_xml::repeat("<!ATTLIST item d CDATA 'v'>", 1000) + "]>" + item(10), ""},
        // Declared on other elements: each has its own.
        {"300 each on two elements",
         "<!DOCTYPE rss [<!ATTLIST item" + hostile_xml::numbered(" d", " CDATA \"v", "\"", 300) + "><!ATTLIST rss"
             + hostile_xml::numbered(" d", " CDATA \"v", "\"", 300) + ">]>" + item(200),
         ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusalOf(c.xml), c.refusal) << c.name;

    // Defaults reach no element: its attributes are those written.
    const boost::shared_ptr<XmlDocument> document = XmlDocument::load(declared(300) + item(2));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->documentElement().getElementsByTagName("item")[0].attributes().size(), 2u);
}

TEST(XmlParseBudget, EntitiesNestNoDeeperThanTheDocumentMay)
{
    // 120 levels of elements inside 120 more from an entity: as deep as a
    // document may be, and read as one.
    const std::string entity = "<!DOCTYPE r [<!ENTITY e \"" + nested("a", 120, "x") + "\">]>";
    const boost::shared_ptr<XmlDocument> document = XmlDocument::load(entity + "<r>" + nested("b", 120, "&e;&e;") + "</r>");
    ASSERT_TRUE(document);
    const XmlNode root = document->documentElement();
    EXPECT_EQ(root.getElementsByTagName("a").size(), 240u);
    EXPECT_EQ(root.text(), "xx");
    EXPECT_NE(root.xml().find(nested("a", 120, "x") + nested("a", 120, "x")), std::string::npos);

    // Past that, whether written out or built by the entity, parsed there
    // or copied there.
    EXPECT_TRUE(XmlDocument::load(nested("b", 257, "")));
    EXPECT_EQ(refusalOf(nested("b", 258, "")), "nested too deeply");
    EXPECT_EQ(refusalOf(entity + "<r>" + nested("b", 200, "&e;") + "</r>"), "nested too deeply");
    EXPECT_EQ(refusalOf(entity + "<r>&e;" + nested("b", 200, "&e;") + "</r>"), "nested too deeply");
}

TEST(XmlParseBudget, EveryCopyOfAnEntityIsCharged)
{
    // A thousand elements an entity, referenced fifty times in a small
    // document, builds its 50,000 elements; a thousand times is refused,
    // though its text is within the bound.
    const std::string entity = "<!DOCTYPE r [<!ENTITY e \"" + hostile_xml::repeat("<a/>", 1000) + "\">]>";
    const std::string padding = "<!--" + std::string(500000, 'p') + "-->";
    const boost::shared_ptr<XmlDocument> document
        = XmlDocument::load(entity + "<r>" + hostile_xml::repeat("&e;", 50) + "</r>");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->documentElement().getElementsByTagName("a").size(), 50000u);
    EXPECT_EQ(refusalOf(entity + "<r>" + padding + hostile_xml::repeat("&e;", 1000) + "</r>"),
              "builds too many elements");
}

namespace {

// Lowers the memory ceiling while it lives.
class CeilingForTest {
public:
    explicit CeilingForTest(size_t bytes) { XmlParseBudget::setMemoryCeilingForTesting(bytes); }
    ~CeilingForTest() { XmlParseBudget::setMemoryCeilingForTesting(0); }
};

} // namespace

TEST(XmlParseBudget, EveryParseStaysUnderOneMemoryCeiling)
{
    // A quarter of what the budgets of a megabyte of markup allow, and
    // what the library holds is counted whatever holds it: the tree, or
    // the DTD's tables (content models of a thousand names each).
    const CeilingForTest ceiling(16 << 20);
    const auto declarations = [](int count) {
        std::string xml = "<!DOCTYPE r [";
        for (int i = 0; i < count; ++i)
            xml += "<!ELEMENT x" + std::to_string(i) + " (a" + hostile_xml::repeat("|a", 999) + ")>";
        return xml + "]><r/>";
    };
    const struct {
        const char* name;
        std::string xml;
        const char* refusal;
    } cases[] = {
        {"dense elements past it", hostile_xml::denseElements(1 << 20), "takes too much memory to parse"},
        {"dense elements within it", hostile_xml::denseElements(200 << 10), ""},
        {"declarations past it", declarations(300), "takes too much memory to parse"},
        {"declarations within it", declarations(30), ""},
        {"a document too large to convert within it", "<r>" + std::string(3 << 20, 'x') + "</r>", "too large"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusalOf(c.xml), c.refusal) << c.name;
}

TEST(XmlParseBudget, ATreeThatCannotFitIsRefusedBeforeItIsBuilt)
{
    // What the start tags and text runs alone build passes the ceiling: the
    // document is refused before the library reads it (the undeclared
    // entity at its start would have stopped the library at once).
    const CeilingForTest ceiling(16 << 20);
    const struct {
        const char* name;
        std::string xml;
        const char* refusal;
    } cases[] = {
        {"elements and texts past it", "<r>" + hostile_xml::repeat("<a>x</a>", 80000) + "</r>",
         "takes too much memory to parse"},
        {"read no further than its start", "<r>&undeclared;" + hostile_xml::repeat("<a>x</a>", 80000) + "</r>",
         "takes too much memory to parse"},
        {"attributes past it", "<r>" + hostile_xml::repeat("<a b='' c=''/>", 60000) + "</r>",
         "takes too much memory to parse"},
        {"character references past it", "<r>" + hostile_xml::repeat("<a>&#38;</a><a>&lt;</a>", 40000) + "</r>",
         "takes too much memory to parse"},
        {"comments past it", "<r>" + hostile_xml::repeat("<!---->", 160000) + "</r>",
         "takes too much memory to parse"},
        // A reference to a declared entity may build nothing.
        {"references to an empty entity within it",
         "<!DOCTYPE r [<!ENTITY e ''>]><r>" + hostile_xml::repeat("<a>&e;</a>", 80000) + "</r>", ""},
        {"within it", "<r>" + hostile_xml::repeat("<a>x</a>", 30000) + "</r>", ""},
        // White space outside the root element builds no text: comments on
        // lines of their own before and after it are a node each.
        {"comments on lines of their own after the root within it", "<r/>" + hostile_xml::repeat("\n<!---->", 70000),
         ""},
        {"comments on lines of their own before the root within it", hostile_xml::repeat("<!---->\n", 70000) + "<r/>",
         ""},
        {"within it, not well-formed", "<r>&undeclared;" + hostile_xml::repeat("<a>x</a>", 30000) + "</r>",
         "not well-formed XML"},
        // Markup in comments, CDATA and the document type builds nothing.
        {"markup that builds nothing",
         "<!DOCTYPE r [<!-- " + hostile_xml::repeat("<a>x</a>", 80000) + " -->]><r><![CDATA["
             + hostile_xml::repeat("<a>x</a>", 80000) + "]]><!--" + hostile_xml::repeat("<a>x</a>", 80000)
             + "--></r>",
         ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusalOf(c.xml), c.refusal) << c.name;
}

TEST(XmlParseBudget, ATextTheLibraryCutsShortIsRefused)
{
    // The library makes no text node longer than 10,000,000 bytes: past
    // that it stops, yet calls the document well-formed.
    const std::string run = std::string(999, 'x') + "&amp;";
    const auto document = [&run](size_t runs) { return "<r>" + hostile_xml::repeat(run, runs) + "</r>"; };
    EXPECT_EQ(refusalOf(document(10001)), "holds too long a text");
    const boost::shared_ptr<XmlDocument> read = XmlDocument::load(document(9999));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->documentElement().text().size(), 9999000u);
}

TEST(XmlParseBudget, LongDocumentsReadToTheirEnd)
{
    // Read from memory in one piece, the library refused well-formed
    // documents past ten million bytes near their end.
    const std::string xml = hostile_xml::fill("<rss><channel>", hostile_xml::attributeItem(), 10500000,
                                              "</channel></rss>");
    const boost::shared_ptr<XmlDocument> document = XmlDocument::load(xml);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->documentElement().getElementsByTagName("item").size(),
              (xml.size() - 30) / hostile_xml::attributeItem().size());
}
