// test-labels: feeds-core
#include "feeds/PageElement.h"

#include "support/FakeDom.h"

#include <gtest/gtest.h>

using namespace tesvara;
using tesvara::test::FakeDocument;

namespace {

// Relative addresses replace the file name and the query: "view.html" lands in /albums/summer/ and
// "../thumbs/" in /albums/thumbs/.
const std::wstring kPage = L"http://photos.example.test/albums/summer/index.html?p=2";

TEST(PageElement, AnImageInsideALinkFindsTheLinkAndResolvesBoth)
{
    auto doc = FakeDocument::make();
    auto div = doc->root()->add(L"div");
    auto anchor = div->add(L"a", {{L"href", L"view.html?name=my%20photo"}});
    auto img = anchor->add(L"img", {{L"src", L"../thumbs/a%20b.jpg"}});

    const PageElement element(img, kPage);
    EXPECT_EQ(img, element.element());
    EXPECT_EQ(L"img", element.tagName());
    EXPECT_EQ(anchor, element.anchor());
    // Escapes are decoded in the query too, so "my%20photo" comes back with a plain space.
    EXPECT_EQ(L"http://photos.example.test/albums/summer/view.html?name=my photo", element.href());
    EXPECT_EQ(L"http://photos.example.test/albums/thumbs/a b.jpg", element.src());
    EXPECT_EQ(L"photos.example.test", element.pageUrl().authority);
}

TEST(PageElement, WithoutAnAnchorAncestorAnchorAndHrefAreEmpty)
{
    auto doc = FakeDocument::make();
    // A src that starts with a slash keeps only the scheme and host of the page.
    auto img = doc->root()->add(L"div")->add(L"img", {{L"src", L"/p.png"}});
    const PageElement element(img, kPage);
    EXPECT_FALSE(element.anchor());
    EXPECT_EQ(L"", element.href());
    EXPECT_EQ(L"http://photos.example.test/p.png", element.src());
}

// The search for an anchor starts at the element itself, so the inner link wins over the one
// around it. Tag names match in either case, yet tagName() returns "A" as written.
TEST(PageElement, AnUpperCaseLinkIsItsOwnAnchor)
{
    auto doc = FakeDocument::make();
    auto outer = doc->root()->add(L"a", {{L"href", L"outer.html"}});
    auto link = outer->add(L"A", {{L"href", L"http://other.test/x%2Fy"}});
    const PageElement element(link, kPage);
    EXPECT_EQ(L"A", element.tagName());
    EXPECT_EQ(link, element.anchor());
    // Decoding turns %2F into a real slash, after which the result no longer differs from a path
    // with two segments.
    EXPECT_EQ(L"http://other.test/x/y", element.href());
    EXPECT_EQ(L"", element.src());
}

TEST(PageElement, AnAnchorWithoutHrefGivesNoHref)
{
    auto doc = FakeDocument::make();
    auto anchor = doc->root()->add(L"a", {{L"name", L"top"}});
    auto span = anchor->add(L"span");
    const PageElement element(span, kPage);
    EXPECT_EQ(anchor, element.anchor());
    // A missing href gives an empty string, not the address of the page, although the anchor
    // itself is found.
    EXPECT_EQ(L"", element.href());
}

} // namespace
