// test-labels: perf-budgets
// The feed reader's quick paths: text, attribute values and names read as
// views into the document, node lists wrapped in one block, and UTF-8 read
// without a conversion pass. Each gives what the copying path gives.
#include "core/utils/TextUtils.h"
#include "core/utils/Utf8Text.h"
#include "platform/ie/CXmlDomDocument.h"
#include "platform/shim/xml/XmlDocument.h"
#include "platform/shim/xml/XmlEncoding.h"

#include <gtest/gtest.h>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

// Every element below the node, the node first.
void collect(const XmlNode& node, std::vector<XmlNode>& out)
{
    // The node goes in before its children, so the list is in document order.
    out.push_back(node);
    for (const XmlNode& child : node.childNodes())
        collect(child, out);
}

} // namespace

TEST(XmlNodeViews, ViewsMatchTheCopiesOnEveryNode)
{
    // The shapes differ in how their text is stored: one run, CDATA, runs split by an element, a
    // comment or an entity, white space alone, and nothing at all. Attribute values likewise come
    // plain, empty, with an escaped character and with an entity.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE r [<!ENTITY e \"expanded\">]>\n"
        "<r xmlns=\"urn:d\" xmlns:m=\"urn:m\" m:a=\"x &amp; y\" b=\"&e;!\" c=\"\">"
        "<one>  single run \xC3\xA9  </one><cd><![CDATA[ <raw> ]]></cd>"
        "<mixed>a<b>b</b> c <!-- no --> &e;</mixed><blank>   </blank><empty/>"
        "<m:t m:u=\"http://x/\xE2\x82\xAC\">text<?pi data?></m:t></r>";
    const auto document = XmlDocument::load(xml);
    ASSERT_TRUE(document);
    std::vector<XmlNode> nodes;
    collect(document->documentElement(), nodes);
    // The markup has eight elements, so passing ten shows that nodes of other kinds, such as text,
    // were collected and are compared too.
    ASSERT_GT(nodes.size(), 10u);
    for (const XmlNode& node : nodes) {
        std::string buffer;
        EXPECT_EQ(node.text(buffer), node.text()) << node.xml();
        // tagName() must equal the prefix, a colon and the local name, or the local name alone
        // where the prefix is empty; otherwise a caller that compares the parts would match other
        // nodes than one that compares tagName().
        const std::string qualified =
            node.prefix().empty() ? std::string(node.localName())
                                  : std::string(node.prefix()) + ":" + std::string(node.localName());
        EXPECT_EQ(qualified, node.tagName()) << node.xml();
        EXPECT_EQ(node.namespaceUriView(), node.namespaceUri()) << node.xml();
        for (const auto& attribute : node.attributes()) {
            std::string_view value;
            // The value may be a view into the buffer, which the next call reuses, so it is
            // compared before the loop goes on.
            ASSERT_TRUE(node.attribute(attribute.first, buffer, value)) << attribute.first;
            EXPECT_EQ(value, attribute.second) << attribute.first;
        }
    }
    const XmlNode root = document->documentElement();
    std::string buffer;
    std::string_view value;
    ASSERT_TRUE(root.attribute("b", buffer, value));
    EXPECT_EQ(value, "expanded!");
    ASSERT_TRUE(root.attribute("m:a", buffer, value));
    EXPECT_EQ(value, "x & y");
    // Both forms of text() trim the ends: the two spaces around the run, and below the single ones
    // inside the CDATA section, are gone.
    EXPECT_EQ(root.firstChildNamed("one").text(buffer), "single run \xC3\xA9");
    EXPECT_EQ(root.firstChildNamed("cd").text(buffer), "<raw>");
    EXPECT_FALSE(root.attribute("missing", buffer, value));
}

TEST(XmlNodeViews, Utf8ReadsAsBeforeWhateverItsStart)
{
    struct Case {
        std::string bytes;
        bool loads;
        std::string rootText;
    } cases[] = {
        {"<r>plain</r>", true, "plain"},
        {"\xEF\xBB\xBF<r>marked</r>", true, "marked"},
        // A second mark, which the parser skips as it always did.
        {"\xEF\xBB\xBF\xEF\xBB\xBF<r>twice</r>", true, "twice"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><r>\xE6\x97\xA5\xE6\x9C\xAC</r>", true, "\xE6\x97\xA5\xE6\x9C\xAC"},
        // Broken UTF-8 still reads, one replacement character a byte.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>a\xFF" "b\xED\xA0\x80</r>", true,
         "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"<r>", false, ""},
        {"x<r/>", false, ""},
    };
    for (const Case& c : cases) {
        const auto document = XmlDocument::load(c.bytes);
        // A refused document is null, so rootText is left empty in those cases and not compared.
        ASSERT_EQ(static_cast<bool>(document), c.loads) << c.bytes;
        if (document) {
            EXPECT_EQ(document->documentElement().text(), c.rootText) << c.bytes;
        }
    }
    // Valid UTF-8 comes through byte for byte; invalid sequences are
    // still replaced.
    const std::string valid = "<r>\xF0\x9F\x93\xB7 \xC2\xA0 \xEF\xBF\xBF</r>";
    // The last character, U+FFFF, is valid UTF-8 though XML does not allow it: the conversion
    // judges the encoding and leaves XML's own character rules alone.
    EXPECT_EQ(XmlEncoding::toUtf8(valid), valid);
    // C0 AF is an overlong form of '/', and each of its two bytes becomes a replacement character
    // of its own.
    EXPECT_EQ(XmlEncoding::toUtf8("<r>\xC0\xAF</r>"), "<r>\xEF\xBF\xBD\xEF\xBF\xBD</r>");
    // The view form copies nothing for valid UTF-8 (its mark dropped) and
    // converts the rest into the buffer.
    std::string buffer;
    const std::string marked = "\xEF\xBB\xBF" + valid;
    const std::string_view view = XmlEncoding::toUtf8(marked, buffer);
    EXPECT_EQ(view, valid);
    // Equal pointers prove that nothing was copied: the view starts after the three bytes of the
    // mark, inside marked, and is good only as long as that string lives.
    EXPECT_EQ(view.data(), marked.data() + 3);
    const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9</r>";
    const std::string_view converted = XmlEncoding::toUtf8(latin, buffer);
    EXPECT_EQ(converted.data(), buffer.data());
    // E9 becomes C3 A9 but the declaration still says ISO-8859-1, so whoever parses the result
    // must not decode it by that declaration.
    EXPECT_EQ(converted, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xC3\xA9</r>");
}

TEST(XmlNodeViews, ChildrenOutliveTheirListAndDocument)
{
    // Declared outside the block so that it is the one handle left when the document and the child
    // list are destroyed.
    boost::shared_ptr<DomNode> second;
    {
        const auto document = CXmlDomDocument::parse(
            std::vector<char>({'<', 'r', '>', '<', 'a', '/', '>', '<', 'b', '>', 't', '<', '/', 'b', '>', '<', '/', 'r', '>'}));
        ASSERT_TRUE(document);
        const auto children = document->documentElement()->children();
        ASSERT_EQ(children.size(), 2u);
        second = children[1];
    }
    EXPECT_EQ(second->tagName(), L"b");
    EXPECT_EQ(second->text(), L"t");
    // The step up to the parent and down to both children shows that one child keeps the whole
    // tree alive, not just its own node.
    EXPECT_EQ(second->parent()->children().size(), 2u);
}

TEST(Utf8Text, ConvertsAsFromUtf8Does)
{
    // The broken samples hold a byte that never occurs in UTF-8, a lead byte with no continuation,
    // a surrogate and a code point past U+10FFFF. The last one ends two bytes into a three-byte
    // character, where a reader that trusts the lead byte would run past the end.
    const std::string samples[] = {"", "ascii only", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7",
                                   "bad \xFF \xC3 \xED\xA0\x80 \xF4\x90\x80\x80 end", "\xE2\x82"};
    for (const std::string& sample : samples) {
        EXPECT_EQ(fromUtf8(sample.data(), sample.size()), fromUtf8(sample)) << sample;
        // Text already in the string must survive, and the empty sample must leave it just as it
        // was.
        std::wstring appended = L"head:";
        appendUtf8AsWide(sample.data(), sample.size(), appended);
        EXPECT_EQ(appended, L"head:" + fromUtf8(sample)) << sample;
    }
}
