// test-labels: hostile-input
// A start tag with tens of thousands of attributes, which would keep the XML
// library busy for minutes, is refused at once; ordinary documents with
// many attributes still read.
#include "platform/shim/xml/XmlDocument.h"
#include "platform/shim/xml/XmlTagScan.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace tesvara::shim;

namespace {

std::string elementWithAttributes(size_t count)
{
    std::string xml = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><item";
    for (size_t i = 0; i < count; ++i)
        xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return xml + "/></channel></rss>";
}

} // namespace

TEST(XmlHostileTags, FortyThousandAttributesAreRefusedAtOnce)
{
    const std::string xml = elementWithAttributes(40000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(XmlDocument::load(xml));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A generous bound, under sanitizers: the library alone took 12 s.
    EXPECT_LT(seconds, 2.0);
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
