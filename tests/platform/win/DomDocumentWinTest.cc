// test-labels: platform-dom
#include "platform/win/DomDocumentWin.h"

#include "core/utils/TextUtils.h"
#include "platform/shim/html/HtmlDocument.h"
#include "platform/win/DomNodeWin.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace tesvara;

namespace {

typedef boost::shared_ptr<DomNode> NodePtr;

std::vector<char> bytesOf(const std::string& text)
{
    return std::vector<char>(text.begin(), text.end());
}

// Reads in binary mode, so the parser gets the file's exact bytes and works out the encoding
// itself. A file that cannot be opened gives no bytes, and parsing those gives a null document.
boost::shared_ptr<DomDocument> loadFixture(const std::string& name)
{
    std::ifstream in(test::fixturePath("html/" + name), std::ios::binary);
    EXPECT_TRUE(in) << name;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DomDocumentWin::parse(bytes);
}

// "tag#id" for elements, "'text'" for text nodes, "<!--text-->" for comments.
std::string describe(const NodePtr& node)
{
    if (!node)
        return "(none)";
    // The DomNode interface gives empty strings for text and comment nodes, so their kind and data
    // are read from the wrapped node. The cast to a reference throws if the node is of another
    // class.
    const shim::HtmlNode& inner = dynamic_cast<DomNodeWin&>(*node).htmlNode();
    switch (inner.kind()) {
    case shim::HtmlNode::Element: {
        std::string text = toUtf8(node->tagName());
        const std::wstring id = node->getAttribute(L"id");
        if (!id.empty())
            text += "#" + toUtf8(id);
        return text;
    }
    case shim::HtmlNode::Text: return "'" + inner.data() + "'";
    case shim::HtmlNode::Comment: return "<!--" + inner.data() + "-->";
    default: return "(document)";
    }
}

// Comparing the whole list checks the number of nodes and their order at once.
std::vector<std::string> describeAll(const std::vector<NodePtr>& nodes)
{
    std::vector<std::string> out;
    for (const NodePtr& node : nodes)
        out.push_back(describe(node));
    return out;
}

// Each test parses the page afresh, so attributes set in one test are not seen by another.
class DomDocumentWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = loadFixture("page.html");
        ASSERT_TRUE(page);
    }

    NodePtr byId(const std::string& id)
    {
        const NodePtr node = page->getElementById(fromUtf8(id));
        // This only records the failure. The null pointer is still returned, and several tests
        // assert on it before they use the node.
        EXPECT_TRUE(node) << id;
        return node;
    }

    boost::shared_ptr<DomDocument> page;
};

TEST_F(DomDocumentWinTest, TagNamesAreLowerCaseAndMatchedExactlyBelowTheDocument)
{
    const NodePtr gallery = byId("Gallery");
    EXPECT_EQ(gallery->tagName(), L"div");
    EXPECT_EQ(page->documentElement()->tagName(), L"html");
    // The html element has the document node as its parent, and that node has none, so a walk
    // upwards ends there.
    EXPECT_EQ(describe(page->documentElement()->parent()), "(document)");
    EXPECT_FALSE(page->documentElement()->parent()->parent());

    // The document matches any case; nodes only the lower-case name.
    EXPECT_EQ(page->getElementsByTagName(L"DIV").size(), page->getElementsByTagName(L"div").size());
    EXPECT_EQ(page->getElementsByTagName(L"div").size(), 7u);
    const NodePtr body = page->documentElement()->firstChildByTag(L"body");
    ASSERT_TRUE(body);
    EXPECT_EQ(describe(body->firstChildByTag(L"div")), "div#Gallery");
    // Below the document the name is compared as given, so "DIV" finds nothing where "div" finds
    // Gallery.
    EXPECT_FALSE(body->firstChildByTag(L"DIV"));
    EXPECT_TRUE(gallery->getElementsByTagName(L"IMG").empty());
}

TEST_F(DomDocumentWinTest, ChildrenIncludeTextAndCommentNodes)
{
    const NodePtr mixed = byId("mixed");
    const std::vector<NodePtr> children = mixed->children();
    // The white space next to the anchor stays in the text nodes, and the comment is a child of
    // its own. Code that goes by index must count both.
    EXPECT_EQ(describeAll(children),
              (std::vector<std::string>{"'Sunny '", "a#beach", "<!-- taken at noon -->", "' day'"}));
    // Index 1, the anchor, is left out. The others answer tagName(), text() and getAttribute()
    // with empty strings, yet they still know their parent.
    for (size_t i : {0u, 2u, 3u}) {
        EXPECT_EQ(children[i]->tagName(), L"") << i;
        EXPECT_EQ(children[i]->text(), L"") << i;
        EXPECT_EQ(children[i]->getAttribute(L"id"), L"") << i;
        EXPECT_EQ(describe(children[i]->parent()), "p#mixed") << i;
    }
    // The search by tag passes over the text node in front of the anchor.
    EXPECT_EQ(describe(mixed->firstChildByTag(L"a")), "a#beach");
}

TEST_F(DomDocumentWinTest, ElementSearchCoversDirectChildrenOnlyAndTheDocumentSearchesAll)
{
    const NodePtr gallery = byId("Gallery");
    // Only direct children are returned, so img#deep is missing here, although the document's
    // search below lists it first.
    EXPECT_EQ(describeAll(gallery->getElementsByTagName(L"img")), std::vector<std::string>{"img#shallow"});
    EXPECT_EQ(describeAll(gallery->getElementsByTagName(L"span")), std::vector<std::string>{"span"});

    const std::vector<std::string> all = describeAll(page->getElementsByTagName(L"img"));
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[0], "img#deep");
    EXPECT_EQ(all[1], "img#shallow");
    EXPECT_EQ(describeAll(page->getElementsByTagName(L"title")), std::vector<std::string>{"title"});
    EXPECT_TRUE(page->getElementsByTagName(L"blink").empty());
    // Ids are matched with their case: "Gallery" exists and "gallery" does not.
    EXPECT_FALSE(page->getElementById(L"gallery"));
}

TEST_F(DomDocumentWinTest, AttributesAndTheAboutRules)
{
    // The value and the presence are separate columns because an empty value does not tell them
    // apart: "title" is present and empty, while "alt" on the same element is absent.
    struct Case {
        const char* id;
        const wchar_t* name;
        const wchar_t* value;
        bool has;
    };
    const Case cases[] = {
        {"Gallery", L"class", L"Photos Wide", true},
        // Any case of "class" reads the class, though only the exact name is
        // an attribute.
        {"Gallery", L"CLASS", L"Photos Wide", false},
        {"Gallery", L"data-count", L"3", true},
        {"Gallery", L"title", L"", true},
        {"Gallery", L"ID", L"", false},
        {"Gallery", L"alt", L"", false},
        {"beach", L"href", L"beach.html", true},
        // MSHTML-style prefixes in front of relative addresses are removed.
        {"rel", L"href", L"photos/2.html", true},
        {"relative", L"href", L"photos/3.html", true},
        {"blank", L"href", L"", true},
        {"frag", L"href", L"#top", true},
        {"abs", L"href", L"http://example.test/about:x", true},
        {"imgrel", L"src", L"img/1.png", true},
        {"imgabout", L"src", L"img/2.png", true},
        // Only "href" and "src" lose the prefix.
        {"imgrel", L"alt", L"about:blankx", true},
        {"imgrel", L"SRC", L"", false},
        // The page's onload never ran.
        {"ran", L"class", L"no", true},
    };
    for (const Case& c : cases) {
        const NodePtr node = byId(c.id);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->getAttribute(c.name), c.value) << c.id << " " << toUtf8(c.name);
        // This can disagree with getAttribute(): "CLASS" reads the class, but hasAttribute() says
        // no.
        EXPECT_EQ(node->hasAttribute(c.name), c.has) << c.id << " " << toUtf8(c.name);
        EXPECT_EQ(node->namespaceURI(), L"");
    }
}

TEST_F(DomDocumentWinTest, SetAttributeChangesElementsOnly)
{
    const NodePtr gallery = byId("Gallery");
    gallery->setAttribute(L"data-count", L"4");
    // The quotes and the ampersand test both sides: getAttribute() must give the value back
    // unchanged, while markup() must write it with entities.
    gallery->setAttribute(L"data-new", L"a \"quoted\" & more");
    EXPECT_EQ(gallery->getAttribute(L"data-count"), L"4");
    // Looking the element up again shows that the change went into the document, not only into the
    // node object held here.
    EXPECT_EQ(page->getElementById(L"Gallery")->getAttribute(L"data-new"), L"a \"quoted\" & more");
    EXPECT_NE(page->markup().find(L"data-new=\"a &quot;quoted&quot; &amp; more\""), std::wstring::npos);

    // The first child of "mixed" is the text 'Sunny '. Setting an attribute on it must do nothing
    // and must not throw.
    const NodePtr text = byId("mixed")->children()[0];
    text->setAttribute(L"id", L"x");
    EXPECT_FALSE(text->hasAttribute(L"id"));
}

TEST_F(DomDocumentWinTest, SiblingAnchors)
{
    struct Case {
        const char* id;
        const char* previous;
        const char* next;
    };
    // The two images in the first group differ only in the case of their class. Both get a1 and
    // a2, so the class is compared without regard to case. The answer can also be the asking node
    // itself, as a1 is its own previous anchor.
    const Case cases[] = {
        // a1, img.x, a2, img.X: the first img.x matches first in both
        // directions, whichever image asks.
        {"x2", "a#a1", "a#a2"},
        {"x1", "a#a1", "a#a2"},
        // No anchor among the siblings of the same tag and class.
        {"only", "(none)", "(none)"},
        // Other classes do not match; the scan passes over other elements.
        {"y1", "(none)", "a#a3"},
        {"z1", "(none)", "a#a3"},
        // Anchors match each other: a2 finds a1 before it.
        {"a1", "a#a1", "a#a2"},
    };
    for (const Case& c : cases) {
        const NodePtr node = byId(c.id);
        ASSERT_TRUE(node);
        EXPECT_EQ(describe(node->previousSiblingAnchor()), c.previous) << c.id;
        EXPECT_EQ(describe(node->nextSiblingAnchor()), c.next) << c.id;
    }
}

TEST_F(DomDocumentWinTest, TextIsWhatTheElementShows)
{
    struct Case {
        const char* id;
        const wchar_t* text;
    };
    // Inline elements join without a break, so 'Sunny ', 'beach' and ' day' give "Sunny beach day"
    // and the comment between them adds nothing. List items and table rows are parted by a newline
    // and cells by a tab. Preformatted text keeps its spaces, and a no-break space stays U+00A0.
    const Case cases[] = {
        {"mixed", L"Sunny beach day"},
        {"para", L"Line one continues\nLine two"},
        {"list", L"first\nsecond"},
        {"grid", L"a\tb\nc\td"},
        {"pre", L"  kept\n  as is"},
        {"entities", L"Fish & chips\u00A0<3"},
        {"Gallery", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(byId(c.id)->text(), c.text) << c.id;

    const std::wstring all = page->documentElement()->text();
    EXPECT_NE(all.find(L"Sunny beach day"), std::wstring::npos);
    // The title and the script's source are in the tree but are not shown, so the text of the
    // whole page leaves them out.
    EXPECT_EQ(all.find(L"Holiday"), std::wstring::npos);
    EXPECT_EQ(all.find(L"color"), std::wstring::npos);
    EXPECT_EQ(all.find(L"document.write"), std::wstring::npos);
    // Asked directly, the title element does give its text.
    EXPECT_EQ(page->getElementsByTagName(L"title")[0]->text(), L"Holiday photos");
}

TEST_F(DomDocumentWinTest, ScriptsNeverRun)
{
    // The page's script would write a paragraph with this id, so finding it would mean that the
    // script had run.
    EXPECT_FALSE(page->getElementById(L"written"));
    // The script element itself stays in the tree; it is only never executed.
    EXPECT_EQ(page->getElementsByTagName(L"script").size(), 1u);
    EXPECT_EQ(byId("ran")->getAttribute(L"class"), L"no");
}

TEST_F(DomDocumentWinTest, MarkupIsTheHtmlElementWrittenOut)
{
    const std::wstring markup = page->markup();
    // 12 is the length of "<html><head>", so the output starts at the html element with nothing in
    // front.
    EXPECT_EQ(markup.compare(0, 12, L"<html><head>"), 0);
    EXPECT_EQ(markup.substr(markup.size() - 7), L"</html>");
    // The pieces cover the writing rules: attribute values in double quotes, comments kept, no
    // closing tag for img, and entities in text. The script's source goes out as it is, with its
    // angle brackets unescaped.
    for (const wchar_t* piece :
         {L"<p id=\"mixed\">Sunny <a id=\"beach\" href=\"beach.html\">beach</a><!-- taken at noon --> day</p>",
          L"<img id=\"shallow\" src=\"shallow.jpg\"></div>", L"Fish &amp; chips&nbsp;&lt;3",
          L"<script>document.write('<p id=\"written\">written by a script</p>');</script>"})
        EXPECT_NE(markup.find(piece), std::wstring::npos) << toUtf8(piece);
}

TEST(DomDocumentWinParseTest, WhatTheCallerHoldsAfterTheParseCountsInItsMemory)
{
    const std::vector<char> page = bytesOf("<p>A paragraph</p>");
    // The last argument is the memory the caller will hold besides the document, here one wchar_t
    // for each byte of the page. The refusal pointer may be null.
    EXPECT_TRUE(DomDocumentWin::parse(page, std::wstring(), nullptr, page.size() * sizeof(wchar_t)));
    std::wstring refusal;
    // The caller claims the whole limit, so nothing is left even for one paragraph. The parse
    // gives a null pointer, and the reason goes into the string.
    EXPECT_FALSE(DomDocumentWin::parse(page, std::wstring(), &refusal, shim::HtmlDocument::kMostMemoryBytes));
    EXPECT_EQ(refusal, L"builds too many elements");
}

TEST(DomDocumentWinParseTest, EmptyAndBlankBodies)
{
    EXPECT_FALSE(DomDocumentWin::parse(std::vector<char>()));
    // The byte-order mark alone is no page.
    EXPECT_FALSE(DomDocumentWin::parse(bytesOf("\xEF\xBB\xBF")));

    // White space counts as a page, unlike no bytes at all. It gives the html, head and body
    // elements but leaves no text node.
    const boost::shared_ptr<DomDocument> blank = DomDocumentWin::parse(bytesOf(" \n"));
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->markup(), L"<html><head></head><body></body></html>");

    const boost::shared_ptr<DomDocument> empty = loadFixture("empty-body.html");
    ASSERT_TRUE(empty);
    const NodePtr html = empty->documentElement();
    ASSERT_TRUE(html);
    // The body element exists even when the page has nothing in it, so its children can be asked
    // for without a null check here.
    EXPECT_TRUE(html->firstChildByTag(L"body")->children().empty());
    EXPECT_EQ(html->firstChildByTag(L"body")->text(), L"");
    EXPECT_EQ(html->text(), L"");
    EXPECT_EQ(empty->getElementsByTagName(L"title")[0]->text(), L"Nothing here");
    EXPECT_EQ(empty->markup(), L"<html><head><title>Nothing here</title></head><body></body></html>");
}

TEST(DomDocumentWinParseTest, BrokenMarkupStillParses)
{
    const boost::shared_ptr<DomDocument> page = loadFixture("broken.html");
    ASSERT_TRUE(page);
    // Misnested formatting is repaired, paragraphs close each other, cells
    // close each other, unquoted values are read.
    EXPECT_EQ(describeAll(page->getElementById(L"open")->children()),
              (std::vector<std::string>{"b", "i", "'\n'"}));
    // The text runs on across the repaired b and i elements, and the newline after them is not
    // part of it.
    EXPECT_EQ(page->getElementById(L"open")->text(), L"bold italic italic");
    // The second paragraph closes the one before, so it hangs from the body and not from that
    // paragraph.
    EXPECT_EQ(describe(page->getElementById(L"p2")->parent()), "body");
    EXPECT_EQ(page->getElementById(L"cell")->text(), L"cell");
    EXPECT_EQ(page->getElementById(L"u")->getAttribute(L"href"), L"unquoted.html");
    // A tag cut off by the end of the file is dropped.
    EXPECT_FALSE(page->getElementById(L"img"));
    EXPECT_FALSE(page->getElementById(L"last"));
}

TEST(DomDocumentWinParseTest, BytesAreReadInThePagesEncoding)
{
    // Marked as UTF-8: a byte that is no UTF-8 reads as U+FFFD.
    const boost::shared_ptr<DomDocument> page
        = DomDocumentWin::parse(bytesOf("\xEF\xBB\xBF<p id=t>Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xFF!</p>"));
    // In the bytes above, the letter e is written as \x65, because a plain e after \x9F would be
    // read as one more hex digit of that escape.
    ASSERT_TRUE(page);
    // Only the bad byte is replaced. The "!" after it survives, so decoding picks up again at the
    // next byte.
    EXPECT_EQ(page->getElementById(L"t")->text(), L"Gr\u00FC\u00DFe \u20AC \uFFFD!");
    EXPECT_EQ(page->documentElement()->firstChildByTag(L"head")->children().size(), 0u);
    // Unmarked and no UTF-8: windows-1252, as browsers read such pages.
    const boost::shared_ptr<DomDocument> latin = DomDocumentWin::parse(bytesOf("<p id=t>Gr\xFC\xDF\x65 \x80</p>"));
    ASSERT_TRUE(latin);
    // Byte 0x80 is the euro sign in windows-1252, which shows that the bytes were not read as
    // Latin-1, where it is a control character.
    EXPECT_EQ(latin->getElementById(L"t")->text(), L"Gr\u00FC\u00DFe \u20AC");

    // The answer's charset, then the page's own <meta>: text and attribute
    // values alike.
    const std::string gbk = "<p id=t title=\"\xd6\xd0\xce\xc4\">\xd6\xd0\xce\xc4</p>";
    // The second argument is the answer's content type. The charset name is taken in either case,
    // "GBK" here and "gbk" below.
    const boost::shared_ptr<DomDocument> answered = DomDocumentWin::parse(bytesOf(gbk), L"text/html; charset=GBK");
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->getElementById(L"t")->text(), L"\u4E2D\u6587");
    EXPECT_EQ(answered->getElementById(L"t")->getAttribute(L"title"), L"\u4E2D\u6587");
    // No content type is passed, so the charset comes from the page's own meta element.
    const boost::shared_ptr<DomDocument> declared
        = DomDocumentWin::parse(bytesOf("<meta http-equiv=Content-Type content='text/html; charset=gb2312'>" + gbk));
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->getElementById(L"t")->text(), L"\u4E2D\u6587");
    // The two disagree on purpose. Read as big5, the bytes would not give these characters, so the
    // answer's charset must win over the page's.
    const boost::shared_ptr<DomDocument> overridden
        = DomDocumentWin::parse(bytesOf("<meta charset=big5>" + gbk), L"text/html; charset=gbk");
    ASSERT_TRUE(overridden);
    EXPECT_EQ(overridden->getElementById(L"t")->text(), L"\u4E2D\u6587");
}

} // namespace
