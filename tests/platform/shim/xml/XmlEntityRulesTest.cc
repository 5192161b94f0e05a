// test-labels: documents-real-world threads
// What a document's DTD may declare and expand. The loopback server stands
// where an external entity or DTD would be fetched from: it must never be
// asked.
#include "platform/shim/xml/XmlEntityRules.h"

#include "platform/shim/xml/XmlDocument.h"
#include "support/Fixtures.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>

using namespace tesvara::shim;
using namespace tesvara::test;

namespace {

std::string rootText(const std::string& xml)
{
    const boost::shared_ptr<XmlDocument> document = XmlDocument::load(xml);
    return document ? document->documentElement().text() : "(refused)";
}

std::string repeat(const std::string& piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

const char kRss091[] = "<!DOCTYPE rss PUBLIC \"-//Netscape Communications//DTD RSS 0.91//EN\" "
                       "\"http://my.netscape.com/publish/formats/rss-0.91.dtd\">";

} // namespace

TEST(XmlEntityRules, InternalEntitiesExpandInTextAndAttributes)
{
    const boost::shared_ptr<XmlDocument> document = XmlDocument::load(
        "<!DOCTYPE rss [<!ENTITY nbsp \"&#160;\"><!ENTITY brand \"Caf&#233;&nbsp;&amp;&nbsp;Bar\">]>"
        "<rss><channel><title alt=\"a&nbsp;b\">&brand;&nbsp;photos</title></channel></rss>");
    ASSERT_TRUE(document);
    const XmlNode title = document->documentElement().getElementsByTagName("title")[0];
    EXPECT_EQ(title.text(), "Caf\u00e9\u00a0&\u00a0Bar\u00a0photos");
    EXPECT_EQ(title.attributes()[0].second, "a\u00a0b");
}

TEST(XmlEntityRules, HtmlEntitiesOfTheRssAndXhtmlDtdsAreBuiltIn)
{
    const std::string body = "<rss><title>Caf&eacute; &pound;5 &mdash; &hellip;</title></rss>";
    const std::string expected = "Caf\u00e9 \u00a35 \u2014 \u2026";
    EXPECT_EQ(rootText(kRss091 + body), expected);
    EXPECT_EQ(rootText("<!DOCTYPE rss SYSTEM \"http://my.netscape.com/publish/formats/rss-0.91.dtd\">" + body),
              expected);
    EXPECT_EQ(rootText("<!DOCTYPE rss PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">" + body),
              expected);
    // In attributes too, and a declaration of the document's own wins.
    const boost::shared_ptr<XmlDocument> document
        = XmlDocument::load(std::string(kRss091).insert(std::string(kRss091).size() - 1, " [<!ENTITY eacute \"E\">]")
                            + "<rss a=\"&pound;\">Caf&eacute;</rss>");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->documentElement().text(), "CafE");
    EXPECT_EQ(document->documentElement().attributes()[0].second, "\u00a3");
    // Without such a DTD an undeclared entity is not well-formed.
    EXPECT_EQ(rootText(body), "(refused)");
    EXPECT_EQ(rootText("<!DOCTYPE rss>" + body), "(refused)");
}

TEST(XmlEntityRules, ExternalAndParameterEntitiesRefuseTheDocumentWithoutReadingAnything)
{
    LoopbackServer server;
    std::atomic<int> requests{0};
    server.server().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content("<!ENTITY x 'read'>secret", "text/plain");
    });
    server.start();
    const std::string url = server.url("/entity");

    const std::string refused[] = {
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + url + "\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY e PUBLIC \"-//X//Y//EN\" \"" + url + "\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY x 'inner'>\"> %p;]><r>&x;</r>",
        "<!DOCTYPE r [<!NOTATION jpeg SYSTEM \"image/jpeg\"><!ENTITY pic SYSTEM \"" + url
            + "\" NDATA jpeg>]><r/>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + fixturePath("xml/bom.xml") + "\">]><r>&e;</r>",
    };
    for (const std::string& xml : refused)
        EXPECT_FALSE(XmlDocument::load(xml)) << xml;

    // An external DTD is never loaded, and the document reads.
    EXPECT_EQ(rootText("<!DOCTYPE r SYSTEM \"" + url + "\"><r>ok</r>"), "ok");
    EXPECT_EQ(requests.load(), 0);
}

TEST(XmlEntityRules, ExpansionIsBounded)
{
    // The bound stops the expansion: the library would take minutes and
    // gigabytes over it.
    std::ifstream bomb(fixturePath("xml/entity-bomb.xml"), std::ios::binary);
    std::string refusal;
    EXPECT_FALSE(XmlDocument::load(std::string(std::istreambuf_iterator<char>(bomb), std::istreambuf_iterator<char>()),
                                   std::string_view(), &refusal));
    EXPECT_EQ(refusal, "entities expand past the bound");

    // 100,000 bytes a reference: up to 1 MiB of expansion is allowed for a
    // small document, ten times the document for a large one.
    const std::string declaration = "<!DOCTYPE r [<!ENTITY k \"" + repeat("x", 100000) + "\">]>";
    EXPECT_TRUE(XmlDocument::load(declaration + "<r>" + repeat("&k;", 10) + "</r>"));
    EXPECT_FALSE(XmlDocument::load(declaration + "<r>" + repeat("&k;", 11) + "</r>"));
    EXPECT_FALSE(XmlDocument::load(declaration + "<r a=\"" + repeat("&k;", 11) + "\"/>"));
    const std::string padding = "<!--" + repeat("p", 50000) + "-->";
    EXPECT_TRUE(XmlDocument::load(declaration + "<r>" + padding + repeat("&k;", 14) + "</r>"));
    EXPECT_FALSE(XmlDocument::load(declaration + "<r>" + padding + repeat("&k;", 16) + "</r>"));

    // Nested entities count with their whole expansion.
    const std::string nested = "<!DOCTYPE r [<!ENTITY a \"" + repeat("y", 1000) + "\"><!ENTITY b \""
                               + repeat("&a;", 100) + "\">]>";
    EXPECT_FALSE(XmlDocument::load(nested + "<r>" + repeat("&b;", 11) + "</r>"));
    // A loop never expands.
    EXPECT_FALSE(XmlDocument::load("<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><r>&a;</r>"));
}
