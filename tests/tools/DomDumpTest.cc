// test-labels: platform-dom
#include "support/DomDump.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

std::string dump(const std::string& text, bool xml)
{
    const boost::shared_ptr<DomDocument> document = test::parseDocument(std::vector<char>(text.begin(), text.end()), xml);
    EXPECT_TRUE(document) << text;
    return document ? test::dumpDocument(*document) : std::string();
}

TEST(DomDumpTest, HtmlTree)
{
    EXPECT_EQ(dump("<!-- top --><P ID=a Class=b>x \"y\"\n<i>z</i><br></p>", false),
              "<!-- top -->\n"
              "<html>\n"
              "  <head>\n"
              "  <body>\n"
              "    <p>\n"
              "      class=\"b\"\n"
              "      id=\"a\"\n"
              "      \"x \\\"y\\\"\\n\"\n"
              "      <i>\n"
              "        \"z\"\n"
              "      <br>\n");
}

TEST(DomDumpTest, XmlTree)
{
    EXPECT_EQ(dump("<?xml version=\"1.0\"?><!-- c --><r b=\"2\" a=\"1\"><x>t</x><![CDATA[d]]></r>", true),
              "<!--c-->\n"
              "<r>\n"
              "  a=\"1\"\n"
              "  b=\"2\"\n"
              "  <x>\n"
              "    \"t\"\n"
              "  \"d\"\n");
}

} // namespace
