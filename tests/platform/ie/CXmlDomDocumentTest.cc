// test-labels: platform-net
#include "platform/ie/CXmlDomDocument.h"

#include "core/utils/TextUtils.h"
#include "render/Geometry.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace tesvara;

namespace {

// Parses XML from literals and fixture files and checks what the resulting read-only nodes report.
// Bytes go through parseText or fixture into CXmlDomDocument::parse, which answers malformed or
// refused input with a null pointer, so tests check the document before they use its nodes. From
// there they reach nodes by tag name, from the root element, or through parents and children. Each
// test parses its own document and shares no state with the others.
std::vector<char> bytesOf(const std::string& text)
{
    return std::vector<char>(text.begin(), text.end());
}

// Binary mode keeps the bytes as stored, so byte order marks and encodings reach the parser
// unchanged. A file that cannot be opened gives an empty vector, which parse refuses like an empty
// text.
std::vector<char> fixture(const std::string& name)
{
    std::ifstream in(test::fixturePath(name), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

boost::shared_ptr<DomDocument> parseText(const std::string& text)
{
    return CXmlDomDocument::parse(bytesOf(text));
}

// Nodes that are not elements appear as empty strings, so a list also shows where comments and
// CDATA sections stand.
std::vector<std::wstring> tagsOf(const std::vector<boost::shared_ptr<DomNode>>& nodes)
{
    std::vector<std::wstring> tags;
    for (const auto& node : nodes)
        tags.push_back(node->tagName());
    return tags;
}

} // namespace

TEST(CXmlDomDocument, PrefixesNamespacesAndQualifiedAttributes)
{
    const auto doc = CXmlDomDocument::parse(fixture("xml/feed-namespaces.xml"));
    ASSERT_TRUE(doc);
    const auto root = doc->documentElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->tagName(), L"feed");
    EXPECT_EQ(root->namespaceURI(), L"http://www.w3.org/2005/Atom");
    EXPECT_EQ(root->getAttribute(L"xmlns:media"), L"http://search.yahoo.com/mrss/");

    // Elements are matched by their name as written, prefix included: "media:content" finds two,
    // while plain "content" further down finds none.
    const auto contents = doc->getElementsByTagName(L"media:content");
    ASSERT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents[0]->namespaceURI(), L"http://search.yahoo.com/mrss/");
    EXPECT_EQ(contents[0]->getAttribute(L"url"), L"http://example.com/1.jpg");
    // A prefixed attribute is found only under its prefixed name.
    EXPECT_EQ(contents[0]->getAttribute(L"x:size"), L"large");
    EXPECT_EQ(contents[0]->getAttribute(L"size"), L"plain");
    // A missing attribute reads as an empty string, so hasAttribute is needed to tell it from one
    // that is present but empty.
    EXPECT_TRUE(contents[1]->getAttribute(L"x:size").empty());
    EXPECT_FALSE(contents[1]->hasAttribute(L"size"));
    EXPECT_TRUE(doc->getElementsByTagName(L"content").empty());

    const auto link = root->firstChildByTag(L"link");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->getAttribute(L"href"), L"http://example.com/album");
    // XML names are case-sensitive, so "LINK" does not find the link element.
    EXPECT_FALSE(root->firstChildByTag(L"LINK"));
}

TEST(CXmlDomDocument, RootIsNotItsOwnDescendant)
{
    const auto doc = CXmlDomDocument::parse(fixture("xml/feed-namespaces.xml"));
    ASSERT_TRUE(doc);
    // The search covers what lies below the root. For the same reason the count of 10 for "*"
    // leaves out the feed element.
    EXPECT_TRUE(doc->getElementsByTagName(L"feed").empty());
    EXPECT_EQ(doc->getElementsByTagName(L"title").size(), 3u);
    EXPECT_EQ(doc->getElementsByTagName(L"*").size(), 10u);
    EXPECT_FALSE(doc->getElementById(L"anything"));
    // A search from a node stays within its subtree: of the document's three titles only this
    // entry's own is found.
    const auto entry = doc->getElementsByTagName(L"entry")[0];
    EXPECT_EQ(tagsOf(entry->getElementsByTagName(L"title")), std::vector<std::wstring>{L"title"});
}

TEST(CXmlDomDocument, TextJoinsDescendantsTrimmedAndKeepsCData)
{
    const auto doc = CXmlDomDocument::parse(fixture("xml/feed-namespaces.xml"));
    ASSERT_TRUE(doc);
    const auto titles = doc->getElementsByTagName(L"title");
    // Entities are already resolved in the text, so "&amp;" in the source reads as "&". Tags
    // inside a CDATA section are plain characters and stay, as the summary shows.
    EXPECT_EQ(titles[0]->text(), L"Holiday & more");
    EXPECT_EQ(titles[1]->text(), L"First bold photo");
    EXPECT_EQ(doc->getElementsByTagName(L"summary")[0]->text(), L"<p>markup & stays</p>");
}

TEST(CXmlDomDocument, ChildrenSkipWhiteSpaceButKeepCommentsAndCData)
{
    const auto doc = CXmlDomDocument::parse(fixture("xml/feed-namespaces.xml"));
    ASSERT_TRUE(doc);
    const auto entry = doc->getElementsByTagName(L"entry")[0];
    // title, media:content, summary, comment.
    EXPECT_EQ(tagsOf(entry->children()),
              (std::vector<std::wstring>{L"title", L"media:content", L"summary", L""}));
    // A comment has an empty tag name, but its content can still be read through text().
    EXPECT_EQ(entry->children()[3]->text(), L"a comment");

    const auto summary = entry->firstChildByTag(L"summary");
    // The summary's content is one CDATA section, so it has a single child and that child is not
    // an element.
    ASSERT_EQ(summary->children().size(), 1u);
    EXPECT_EQ(summary->children()[0]->tagName(), L"");
    // Text nodes have no element-level search.
    EXPECT_TRUE(summary->children()[0]->getElementsByTagName(L"*").empty());
}

TEST(CXmlDomDocument, ParentsEndAtTheDocumentNode)
{
    const auto doc = parseText("<a><b/></a>");
    ASSERT_TRUE(doc);
    const auto b = doc->getElementsByTagName(L"b")[0];
    const auto a = b->parent();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->tagName(), L"a");
    // There is one more step above the root element: the document node, with an empty tag name.
    // Code that walks upwards must expect it before the null pointer that ends the chain.
    const auto top = a->parent();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->tagName(), L"");
    EXPECT_FALSE(top->parent());
}

TEST(CXmlDomDocument, NodesKeepTheDocumentAlive)
{
    boost::shared_ptr<DomNode> item;
    {
        // doc goes out of scope at the closing brace, so from then on item alone has to hold the
        // tree that its text and parent are read from.
        auto doc = parseText("<r><item>kept</item></r>");
        ASSERT_TRUE(doc);
        item = doc->getElementsByTagName(L"item")[0];
    }
    EXPECT_EQ(item->text(), L"kept");
    EXPECT_EQ(item->parent()->tagName(), L"r");
}

TEST(CXmlDomDocument, ByteOrderMarkAndEncodings)
{
    const auto doc = CXmlDomDocument::parse(fixture("xml/bom.xml"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->getElementsByTagName(L"item")[0]->text(), L"caf\u00e9");

    // The declaration names the encoding; broken UTF-8 does not lose the
    // document.
    const auto latin = parseText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xe9</r>");
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->documentElement()->text(), L"caf\u00e9");
    // C3 A9 is a valid UTF-8 pair and gives é. FF can never occur in UTF-8, so it alone is
    // replaced by U+FFFD and the text around it survives.
    const auto broken = parseText("<?xml version=\"1.0\"?><r>caf\xc3\xa9 \xff</r>");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->documentElement()->text(), L"caf\u00e9 \ufffd");
    // Without a declaration the response's charset counts.
    const auto served = CXmlDomDocument::parse(bytesOf("<r>caf\xe9</r>"), L"text/xml; charset=iso-8859-1");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->documentElement()->text(), L"caf\u00e9");

    // A byte order mark with nothing after it counts as empty input.
    EXPECT_FALSE(CXmlDomDocument::parse(bytesOf("\xef\xbb\xbf")));
}

TEST(CXmlDomDocument, MalformedInputGivesNoDocument)
{
    const char* cases[] = {
        "",
        "   ",
        "<r>",
        "<r></s>",
        "<r a='1' a='2'/>",
        "<r>&undeclared;</r>",
        "<r/><r/>",
        "text only",
        "<?xml version=\"1.0\"?>",
        "<r>\x01</r>",
    };
    for (const char* text : cases)
        EXPECT_FALSE(parseText(text)) << text;

    // Every truncation of a good document.
    const std::vector<char> good = fixture("xml/feed-namespaces.xml");
    // Tries lengths 0, 7, 14 and so on, always with at least three bytes missing: cutting off no
    // more than a final line break would leave a complete document. Adding 2 to length, not
    // subtracting it from size(), avoids unsigned wrap-around for a very small fixture.
    for (size_t length = 0; length + 2 < good.size(); length += 7)
        EXPECT_FALSE(CXmlDomDocument::parse(std::vector<char>(good.begin(), good.begin() + length))) << length;
}

TEST(CXmlDomDocument, OnlyInternalEntitiesAreDeclared)
{
    // An external entity would read a local file: such a document gives no
    // document at all.
    EXPECT_FALSE(CXmlDomDocument::parse(fixture("xml/external-entity.xml")));
    const auto internal = parseText("<!DOCTYPE r [<!ENTITY e \"inline\">]><r>an &e; text</r>");
    ASSERT_TRUE(internal);
    EXPECT_EQ(internal->documentElement()->text(), L"an inline text");
    // A DTD without entities is fine, and an external one is not loaded: an
    // entity only it could declare reads as nothing.
    const auto withDtd = parseText("<!DOCTYPE r [<!ELEMENT r ANY>]><r>ok</r>");
    ASSERT_TRUE(withDtd);
    EXPECT_EQ(withDtd->documentElement()->text(), L"ok");
    const auto external = parseText(
        "<!DOCTYPE rss SYSTEM \"http://127.0.0.1:1/never.dtd\"><rss>caf&eacute; ok</rss>");
    // An undeclared entity is an error in a document without a DTD, as "&undeclared;" shows above.
    // Here the DTD that was not loaded might have declared it, so the document is kept and the
    // entity contributes nothing: "caf&eacute; ok" becomes "caf ok".
    ASSERT_TRUE(external);
    EXPECT_EQ(external->documentElement()->text(), L"caf ok");
}

TEST(CXmlDomDocument, EntityBombGivesNoDocumentAndSaysWhy)
{
    // Stopped by the bound, not expanded: that would take minutes and
    // gigabytes.
    std::wstring refusal;
    // The reason comes back through the optional third argument, which tells this refusal apart
    // from ordinary malformed input.
    EXPECT_FALSE(CXmlDomDocument::parse(fixture("xml/entity-bomb.xml"), std::wstring(), &refusal));
    EXPECT_EQ(refusal, L"entities expand past the bound");
}

TEST(CXmlDomDocument, MarkupIsTheRootElement)
{
    const auto doc = parseText("<?xml version=\"1.0\"?><!-- top --><r a=\"1\"><c>x &amp; y</c></r>");
    ASSERT_TRUE(doc);
    // The declaration and the comment before the root are left out, and "&" is escaped again, so
    // the result can be parsed once more.
    EXPECT_EQ(doc->markup(), L"<r a=\"1\"><c>x &amp; y</c></r>");
}

TEST(CXmlDomDocument, ReadOnlyAndNeverOnScreen)
{
    const auto doc = parseText("<r a=\"1\"/>");
    ASSERT_TRUE(doc);
    const auto root = doc->documentElement();
    // Writes are ignored without an error, both for an attribute that exists and for a new one.
    root->setAttribute(L"a", L"2");
    root->setAttribute(L"b", L"3");
    EXPECT_EQ(root->getAttribute(L"a"), L"1");
    EXPECT_FALSE(root->hasAttribute(L"b"));
    const Rect rect = root->screenRect();
    EXPECT_TRUE(rect.x == 0 && rect.y == 0 && rect.width == 0 && rect.height == 0);
}

TEST(DomNodeSiblingAnchors, FirstMatchingSiblingWithAnAnchorAnswers)
{
    struct Case {
        const char* children; // children of <p>; the node is the one with id="me"
        const char* previous; // href of the answer, or "" for none
        // The search runs over the parent's children from the start, for the first with the node's
        // tag and class, ignoring case. In the first row that is the earlier img, so next is "a2"
        // although nothing follows the node itself. In the fourth, class "y" does not match, so
        // the node answers for itself, and the b element before "a2" is passed over.
        const char* next;
    } cases[] = {
        {"<a href='a1'/><img class='x'/><a href='a2'/><img class='X' id='me'/>", "a1", "a2"},
        {"<img class='x' id='me'/><span/>", "", ""},
        {"<A href='up'/><img class='x' id='me'/>", "up", ""},
        {"<img class='y'/><a href='a1'/><img class='x' id='me'/><b/><a href='a2'/>", "a1", "a2"},
        {"<img class='x' id='me'/><a href='only-after'/>", "", "only-after"},
    };
    for (const Case& c : cases) {
        const auto doc = parseText(std::string("<p>") + c.children + "</p>");
        ASSERT_TRUE(doc) << c.children;
        boost::shared_ptr<DomNode> me;
        for (const auto& node : doc->getElementsByTagName(L"img"))
            if (node->getAttribute(L"id") == L"me")
                me = node;
        ASSERT_TRUE(me);
        const auto previous = me->previousSiblingAnchor();
        const auto next = me->nextSiblingAnchor();
        EXPECT_EQ(previous ? previous->getAttribute(L"href") : L"", fromUtf8(c.previous)) << c.children;
        EXPECT_EQ(next ? next->getAttribute(L"href") : L"", fromUtf8(c.next)) << c.children;
    }
    const auto lone = parseText("<r/>");
    // The document node has no parent and so no siblings; the search has to end with null there.
    EXPECT_FALSE(lone->documentElement()->parent()->previousSiblingAnchor());
}
