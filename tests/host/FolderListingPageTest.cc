// test-labels: platform-browser
// The page the stand-in browser shows for a local folder: what it lists, how
// names reach it, and the local-folder adapter reading the folder behind it.
#include "host/FolderListingPage.h"

#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/WebPage.h"
#include "platform/ie/DomDocumentIE.h"
#include "platform/win/WinServices.h"
#include "sites/LocalFileContentFeed.h"
#include "support/Fixtures.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace tesvara;
using namespace tesvara::test;
using tesvara::host::FolderListingPage;

namespace {

// Both streams are binary, so the image's bytes reach the new name unchanged. The target name is
// the caller's choice, which lets a test give a fixture another case or extension.
void copyFixture(const std::string& fixture, const std::string& to)
{
    std::ifstream in(fixturePath(fixture), std::ios::binary);
    std::ofstream(to, std::ios::binary) << in.rdbuf();
}

// Writes a single byte, so a file made here is an image by its name alone. The result is false
// when the file cannot be opened, for example because the name is not allowed.
bool touch(const std::string& path)
{
    std::ofstream out(path);
    return static_cast<bool>(out << "x");
}

// The address and text come from the anchor, the kind from the class of the list item around it.
struct Link {
    std::wstring href;
    std::wstring text;
    std::wstring kind;
};

// The listing's links as the live page shows them, in page order.
std::vector<Link> links(DomDocument& page)
{
    std::vector<Link> out;
    // A list item without an anchor is skipped, so counts taken from this result are counts of
    // links, not of list items.
    for (const auto& item : page.getElementsByTagName(L"li")) {
        const auto anchor = item->firstChildByTag(L"A");
        if (anchor)
            out.push_back(Link{anchor->getAttribute(L"href"), anchor->text(), item->getAttribute(L"class")});
    }
    return out;
}

// The URL must name an existing folder, since there is no page for any other. The local handle
// ends with this function, so the returned document has to keep the live page alive by itself.
DomDocumentIE livePage(const std::wstring& url)
{
    const auto page = FolderListingPage::pageForUrl(url);
    return DomDocumentIE(page.get(), nullptr);
}

} // namespace

// The folder is read twice, once as links on the page and once as items of the feed chosen for
// that page, and the two must agree. The text file and the subfolder are there to be left out of
// both.
TEST(FolderListingPage, TheLocalFolderAdapterFindsTheImagesItsLinksName)
{
    TempDir dir;
    copyFixture("images/rows-3x2-24bit.bmp", dir.file("harbour.bmp"));
    copyFixture("images/rows-3x2-8bit.bmp", dir.file("Meadow.BMP"));
    touch(dir.file("notes.txt"));
    ASSERT_EQ(0, ::mkdir(dir.file("trips").c_str(), 0700));

    const std::wstring url = pathToUrl(fromUtf8(dir.path())) + L"/";
    const auto listing = FolderListingPage::pageForUrl(url);
    ASSERT_TRUE(listing);
    WebPage page(url, nullptr);
    page.setDocument(boost::make_shared<DomDocumentIE>(listing.get(), nullptr));
    EXPECT_TRUE(page.isSupported());
    const boost::shared_ptr<ContentFeed> feed = page.feedForPage();
    // The cast gives null for a feed of another type, so this checks which adapter was picked as
    // well as that there is one.
    ASSERT_TRUE(boost::dynamic_pointer_cast<LocalFileContentFeed>(feed));

    // Every image the page links is an item of the feed, under the link's URL.
    std::vector<std::wstring> linkedImages;
    for (const Link& link : links(*page.document())) {
        // The kind is checked besides the name, because a folder can also be called something that
        // ends like an image.
        if (link.kind == L"file" && isImageFileName(link.text))
            linkedImages.push_back(link.href);
    }
    std::vector<std::wstring> ids;
    for (const auto& item : feed->items())
        ids.push_back(item->getString(L"id"));
    // Page order is part of the check: capital M (0x4D) comes before small h (0x68), so Meadow.BMP
    // precedes harbour.bmp.
    EXPECT_EQ((std::vector<std::wstring>{pathToUrl(fromUtf8(dir.file("Meadow.BMP"))),
                                         pathToUrl(fromUtf8(dir.file("harbour.bmp")))}),
              linkedImages);
    // Only the feed's side is sorted, as its order does not matter here; the links were just shown
    // to be in sorted order. A missing, extra or repeated item still makes the lists differ.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(linkedImages, ids);
    page.close();
}

// Seven entries are made and four are listed: the links to a file and to a folder and the named
// pipe are left out, though two of them have image names. The folder alpha.jpg stays a folder
// despite its name.
TEST(FolderListingPage, ListsFoldersFirstThenFilesAndLeavesOutOtherKinds)
{
    TempDir dir;
    touch(dir.file("b.png"));
    touch(dir.file("a.txt"));
    ASSERT_EQ(0, ::mkdir(dir.file("zeta").c_str(), 0700));
    ASSERT_EQ(0, ::mkdir(dir.file("alpha.jpg").c_str(), 0700));
    ASSERT_EQ(0, ::symlink(dir.file("b.png").c_str(), dir.file("link.png").c_str()));
    ASSERT_EQ(0, ::symlink("/", dir.file("root").c_str()));
    ASSERT_EQ(0, ::mkfifo(dir.file("pipe.gif").c_str(), 0600));

    DomDocumentIE page = livePage(pathToUrl(fromUtf8(dir.path())));
    const std::wstring base = pathToUrl(fromUtf8(dir.path()));
    const std::vector<Link> found = links(page);
    // Stops the test on a wrong count, because the loop below uses the number found to index the
    // four expected entries.
    ASSERT_EQ(4u, found.size());
    const Link expected[] = {
        {base + L"/alpha.jpg/", L"alpha.jpg/", L"folder"},
        {base + L"/zeta/", L"zeta/", L"folder"},
        {base + L"/a.txt", L"a.txt", L"file"},
        {base + L"/b.png", L"b.png", L"file"},
    };
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(expected[i].href, found[i].href) << i;
        EXPECT_EQ(expected[i].text, found[i].text) << i;
        EXPECT_EQ(expected[i].kind, found[i].kind) << i;
    }
    // The folder's path is the page's heading, read as a browser page does.
    const auto headings = page.getElementsByTagName(L"h1");
    ASSERT_EQ(1u, headings.size());
    EXPECT_EQ(L"H1", headings[0]->tagName());
    EXPECT_EQ(fromUtf8(dir.path()), headings[0]->text());
    EXPECT_TRUE(page.getElementsByTagName(L"p").empty());
}

TEST(FolderListingPage, NamesAreTextAndAddNoMarkup)
{
    TempDir dir;
    // These names try tags, a quote that would end an attribute, an open comment and ready-made
    // entities. An entity must come back as typed: if &lt; were copied into the page unescaped,
    // the text would read as < and the comparison would fail.
    std::vector<std::string> names = {
        "<img src=x onerror=alert(1)>.png",
        "\"><script>alert(2)<script>.jpg",
        "a'b\"c&amp;d e.gif",
        "&lt;iframe&gt;<iframe src=x>.png",
        "<!--.jpg",
        "caf\xC3\xA9 #1?.jpg",
    };
    // A folder whose own path holds markup, listing the same names.
    const std::string inner = dir.file("<b onmouseover=x>bold");
    ASSERT_EQ(0, ::mkdir(inner.c_str(), 0700));
    for (const std::string& name : names) {
        ASSERT_TRUE(touch(dir.file(name))) << name;
        ASSERT_TRUE(touch(inner + "/" + name)) << name;
    }
    // Byte order, the order in which the page lists files, so the expected links can be built by a
    // plain walk.
    std::sort(names.begin(), names.end());

    for (const std::string& folder : {dir.path(), inner}) {
        std::string html;
        ASSERT_TRUE(FolderListingPage::html(folder, html)) << folder;
        const auto live = shim::LiveDocument::fromHtml(html);
        DomDocumentIE page(live.get(), nullptr);
        // The b tag is here for the inner folder, whose name appears in the outer page's list and
        // in its own page's heading.
        for (const wchar_t* tag : {L"img", L"script", L"iframe", L"b"})
            EXPECT_TRUE(page.getElementsByTagName(tag).empty()) << toUtf8(tag) << " in " << folder;
        EXPECT_EQ(1u, page.getElementsByTagName(L"ul").size());
        EXPECT_EQ(fromUtf8(folder), page.getElementsByTagName(L"h1").at(0)->text());

        std::vector<Link> expected;
        // Only the outer folder contains the inner one, and folders come before files, so its link
        // goes first.
        if (folder == dir.path())
            expected.push_back(Link{pathToUrl(fromUtf8(inner)) + L"/", L"<b onmouseover=x>bold/", L"folder"});
        for (const std::string& name : names)
            expected.push_back(Link{pathToUrl(fromUtf8(folder + "/" + name)), fromUtf8(name), L"file"});
        const std::vector<Link> found = links(page);
        ASSERT_EQ(expected.size(), found.size()) << folder;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(expected[i].href, found[i].href) << folder << " " << i;
            EXPECT_EQ(expected[i].text, found[i].text) << folder << " " << i;
            EXPECT_EQ(expected[i].kind, found[i].kind) << folder << " " << i;
        }
    }
}

// The byte 0xFF never occurs in UTF-8. The text shows the replacement character, but the link must
// carry %FF: an address built from the shown text would end in raw%EF%BF%BD.png, which is another
// file.
TEST(FolderListingPage, ANameThatIsNoUtf8KeepsItsBytesInTheLink)
{
    TempDir dir;
    touch(dir.file("raw\xFF.png"));
    std::string html;
    ASSERT_TRUE(FolderListingPage::html(dir.path(), html));
    const auto live = shim::LiveDocument::fromHtml(html);
    DomDocumentIE page(live.get(), nullptr);
    const std::vector<Link> found = links(page);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(L"raw\uFFFD.png", found[0].text);
    EXPECT_TRUE(endsWith(found[0].href, L"/raw%FF.png")) << toUtf8(found[0].href);
}

TEST(FolderListingPage, ALongListingIsCutShortAndSaysSo)
{
    TempDir dir;
    // Three files over the cap: the page must hold exactly the cap's number of links, plus one
    // paragraph of class "cut".
    for (size_t i = 0; i < FolderListingPage::kMaxEntries + 3; ++i)
        touch(dir.file("f" + std::to_string(i)));
    DomDocumentIE page = livePage(pathToUrl(fromUtf8(dir.path())));
    EXPECT_EQ(FolderListingPage::kMaxEntries, links(page).size());
    ASSERT_EQ(1u, page.getElementsByTagName(L"p").size());
    EXPECT_EQ(L"cut", page.getElementsByTagName(L"p")[0]->getAttribute(L"class"));

    // Exactly the cap: nothing is left out.
    TempDir full;
    for (size_t i = 0; i < FolderListingPage::kMaxEntries; ++i)
        touch(full.file("f" + std::to_string(i)));
    DomDocumentIE fullPage = livePage(pathToUrl(fromUtf8(full.path())));
    EXPECT_EQ(FolderListingPage::kMaxEntries, links(fullPage).size());
    // The notice depends on something being left out, not on the cap being reached, so a full
    // listing has none.
    EXPECT_TRUE(fullPage.getElementsByTagName(L"p").empty());
}

TEST(FolderListingPage, FolderOfUrl)
{
    TempDir dir;
    ASSERT_EQ(0, ::mkdir(dir.file("two words").c_str(), 0700));
    touch(dir.file("file.png"));
    const std::wstring path = fromUtf8(dir.path());
    // An empty folder: the URL names none.
    const struct {
        // Accepted forms differ in scheme case, a localhost host, escapes and a fragment, and a
        // trailing slash is kept in the result. Another host, the single-slash form, another
        // scheme, a plain file, a missing path and an escaped zero byte are refused. In the last
        // row "relative" stands where the host goes.
        std::wstring url;
        std::string folder;
    } cases[] = {
        {L"file://" + path, dir.path()},
        {L"file://" + path + L"/", dir.path() + "/"},
        {L"FILE://localhost" + path, dir.path()},
        {L"file://" + path + L"/two%20words", dir.file("two words")},
        {L"file://" + path + L"/two%20words#top", dir.file("two words")},
        {L"file://elsewhere" + path, ""},
        {L"file:" + path, ""},
        {L"http://127.0.0.1" + path, ""},
        {L"file://" + path + L"/file.png", ""},
        {L"file://" + path + L"/missing", ""},
        {L"file://" + path + L"/two%00words", ""},
        {L"file://relative/../x", ""},
    };
    for (const auto& c : cases) {
        // A marker value, to show that a refused URL leaves the caller's string untouched.
        std::string folder = "unchanged";
        const bool isFolder = FolderListingPage::folderOfUrl(c.url, folder);
        EXPECT_EQ(!c.folder.empty(), isFolder) << toUtf8(c.url);
        EXPECT_EQ(c.folder.empty() ? std::string("unchanged") : c.folder, folder) << toUtf8(c.url);
        // A page exists for exactly those URLs that name a folder, so both entry points must give
        // the same answer on every row.
        EXPECT_EQ(isFolder, static_cast<bool>(FolderListingPage::pageForUrl(c.url))) << toUtf8(c.url);
    }
}
