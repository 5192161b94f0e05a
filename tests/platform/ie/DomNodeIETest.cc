// test-labels: platform-browser
#include "platform/ie/DomDocumentIE.h"
#include "platform/ie/DomNodeIE.h"
#include "platform/shim/html/LiveDocument.h"
#include "render/Geometry.h"

#include "support/LiveTab.h"

#include <gtest/gtest.h>

using namespace tesvara;
using shim::LiveDocument;

namespace {

// Returns the tag names in the order of the nodes, so one comparison checks both which elements
// came back and in what order. A null node would crash here rather than fail a check.
std::vector<std::wstring> tags(const std::vector<boost::shared_ptr<DomNode>>& nodes)
{
    std::vector<std::wstring> names;
    for (const auto& node : nodes)
        names.push_back(node->tagName());
    return names;
}

// The last two numbers are the width and height, not a second corner. The vectors are compared
// exactly, which works because the expected values are whole numbers.
std::vector<float> corners(const Rect& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

// A tab with the album page (its comments frame holding a frame of its own)
// shown at (100, 50), the cursor over it.
class DomNodeIETest : public ::testing::Test {
protected:
    // Nests the pages from the outside in: frame.html goes into the comments element of top.html,
    // inner.html into the inner element of frame.html. The cursor at (400, 300) lies inside the
    // tab's rectangle, which the test of the unreadable box depends on.
    void SetUp() override
    {
        ASSERT_EQ(shim::S_OK, frame_->showInFrame(elementById(*top_, L"comments").get()));
        ASSERT_EQ(shim::S_OK, inner_->showInFrame(elementById(*frame_, L"inner").get()));
        shim::SetCursorPos(400, 300);
    }

    static boost::intrusive_ptr<shim::IHTMLElement> elementById(LiveDocument& document, const wchar_t* id)
    {
        shim::BSTR text = shim::SysAllocString(id);
        shim::IHTMLElement* found = nullptr;
        // The call hands back a reference through found, so the pointer below adopts it (false)
        // instead of adding another. If nothing is found, the result is empty.
        document.getElementById(text, &found);
        shim::SysFreeString(text);
        return boost::intrusive_ptr<shim::IHTMLElement>(found, false);
    }

    DomDocumentIE document(const boost::intrusive_ptr<LiveDocument>& live)
    {
        // Each call builds a new wrapper over the same live page, so a test that calls this twice
        // compares the page itself and not something one wrapper remembered.
        return DomDocumentIE(static_cast<shim::IHTMLDocument2*>(live.get()), tab_.worker());
    }

    // Left, top, right and bottom: a window of 800 by 600 with its corner at (100, 50). Being
    // declared first, it is destroyed after the pages.
    test::LiveTab tab_{shim::RECT{100, 50, 900, 650}};
    boost::intrusive_ptr<LiveDocument> top_ = test::livePage("top.html");
    boost::intrusive_ptr<LiveDocument> frame_ = test::livePage("frame.html");
    boost::intrusive_ptr<LiveDocument> inner_ = test::livePage("inner.html");
};

} // namespace

TEST_F(DomNodeIETest, ClassIsReadAsTheClassNameInAnyCase)
{
    auto header = document(top_).getElementById(L"header");
    ASSERT_TRUE(header);
    for (const wchar_t* name : {L"class", L"CLASS", L"Class", L"className"})
        EXPECT_EQ(L"Album Header", header->getAttribute(name)) << name;
    EXPECT_TRUE(header->hasAttribute(L"CLASS"));
    EXPECT_FALSE(header->hasAttribute(L"title")); // present but empty
    EXPECT_FALSE(header->hasAttribute(L"lang"));
    EXPECT_EQ(L"header", header->getAttribute(L"ID"));
}

TEST_F(DomNodeIETest, FirstChildByTagComparesExactly)
{
    auto anchor = document(top_).getElementById(L"first");
    ASSERT_TRUE(anchor);
    // The match is case-sensitive here, unlike getElementsByTagName, which finds the images by
    // either spelling in the next test.
    EXPECT_FALSE(anchor->firstChildByTag(L"img"));
    auto image = anchor->firstChildByTag(L"IMG");
    ASSERT_TRUE(image);
    EXPECT_EQ(L"cover", image->getAttribute(L"id"));
}

TEST_F(DomNodeIETest, ChildrenAreElementsAndTagSearchesReachEveryDepth)
{
    auto photos = document(top_).getElementById(L"photos");
    ASSERT_TRUE(photos);
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"A", L"P"}), tags(photos->children()));
    // The images are not among the direct children listed above, so the search has to go below the
    // first level.
    EXPECT_EQ((std::vector<std::wstring>{L"IMG", L"IMG"}), tags(photos->getElementsByTagName(L"img")));
    EXPECT_EQ(2u, document(top_).getElementsByTagName(L"IMG").size());
    EXPECT_TRUE(document(top_).getElementsByTagName(L"table").empty());
}

TEST_F(DomNodeIETest, DocumentGivesNoElementButFindsElementsAndMarkup)
{
    DomDocumentIE album = document(top_);
    // Callers cannot start from a root element; they have to look elements up by id or tag.
    EXPECT_FALSE(album.documentElement());
    EXPECT_FALSE(album.getElementById(L"missing"));
    auto cover = album.getElementById(L"cover");
    ASSERT_TRUE(cover);
    auto parent = cover->parent();
    ASSERT_TRUE(parent);
    EXPECT_EQ(L"first", parent->getAttribute(L"id"));
    EXPECT_EQ(L"Holiday album", album.getElementById(L"header")->text());
    EXPECT_EQ(0u, album.markup().find(L"<html>"));
    EXPECT_NE(std::wstring::npos, album.markup().find(L"id=\"comments\""));
}

TEST_F(DomNodeIETest, SetAttributeWritesThroughToThePage)
{
    auto cover = document(top_).getElementById(L"cover");
    cover->setAttribute(L"data-seen", L"yes");
    // Read through a second wrapper and with the name in another case, so the value must have
    // reached the page.
    EXPECT_EQ(L"yes", document(top_).getElementById(L"cover")->getAttribute(L"DATA-SEEN"));
}

TEST_F(DomNodeIETest, ScreenRectsReachScreenCoordinatesThroughFrames)
{
    struct Case {
        boost::intrusive_ptr<LiveDocument> page;
        const wchar_t* id;
        std::vector<float> expected;
    };
    // Each sum is the tab's corner, then the offset of each enclosing frame, then the element's
    // own place. For the badge, x is 100 + 100 + 50 + 5 = 255 and y is 50 + 400 + 100 + 6 = 556.
    const Case cases[] = {
        {top_, L"cover", {100 + 30, 50 + 110, 140, 100}},
        {frame_, L"avatar", {100 + 100 + 12, 50 + 400 + 22, 32, 32}},
        {inner_, L"badge", {100 + 100 + 50 + 5, 50 + 400 + 100 + 6, 20, 10}},
    };
    for (const Case& c : cases) {
        auto node = document(c.page).getElementById(c.id);
        ASSERT_TRUE(node) << c.id;
        EXPECT_EQ(c.expected, corners(node->screenRect())) << c.id;
    }
}

TEST_F(DomNodeIETest, UnreadableBoxGivesTheCornerOfTheWindowUnderTheCursor)
{
    auto unplaced = document(top_).getElementById(L"unplaced");
    // The corner comes from the window found at the cursor, and the size is zero because no box
    // could be read.
    EXPECT_EQ((std::vector<float>{100, 50, 0, 0}), corners(unplaced->screenRect()));
}

TEST_F(DomNodeIETest, TransformFailsOnceTheWorkerWindowIsGone)
{
    auto avatar = elementById(*frame_, L"avatar");
    DomNodeIE node(avatar.get(), tab_.worker());
    // The two points are opposite corners of the avatar's box, 32 by 32, in the coordinates of its
    // own frame.
    shim::POINT first{12, 22};
    shim::POINT second{44, 54};
    ASSERT_EQ(shim::S_OK, node.transformPointsToGlobal(avatar.get(), first, second));
    // 12 + 100 and, below, 54 + 400: only the frame's offset in the top page is added. The tab's
    // own (100, 50) is still missing.
    EXPECT_EQ(112, first.x); // moved by the frame, not yet on the screen
    EXPECT_EQ(454, second.y);

    tab_.close();
    // Only the first point is put back; the second keeps its moved values. The checks below show
    // that a failed call leaves the first point as it was.
    first = shim::POINT{12, 22};
    EXPECT_EQ(shim::E_FAIL, node.transformPointsToGlobal(avatar.get(), first, second));
    EXPECT_EQ(12, first.x);
    EXPECT_EQ(22, first.y);
}

TEST_F(DomNodeIETest, NullInterfacesAnswerEmpty)
{
    DomNodeIE node(nullptr, tab_.worker());
    EXPECT_FALSE(node.hasAttribute(L"class"));
    EXPECT_EQ(L"", node.getAttribute(L"class"));
    // There is no result to check; the call just has to return without using the null interface.
    node.setAttribute(L"id", L"x");
    EXPECT_EQ(L"", node.tagName());
    EXPECT_EQ(L"", node.text());
    EXPECT_FALSE(node.parent());
    EXPECT_TRUE(node.children().empty());
    EXPECT_TRUE(node.getElementsByTagName(L"IMG").empty());
    // All zeros although the cursor is over the tab: a null element does not fall back to the
    // window's corner as an element with an unreadable box does.
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), corners(node.screenRect()));

    DomDocumentIE empty(nullptr, tab_.worker());
    EXPECT_FALSE(empty.getElementById(L"header"));
    EXPECT_TRUE(empty.getElementsByTagName(L"IMG").empty());
    EXPECT_EQ(L"", empty.markup());
}
