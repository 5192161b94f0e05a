// test-labels: sites-core
// Local folders shown through "file://" pages become feeds of their images.
#include "sites/LocalFileContentFeed.h"

#include "core/utils/TextUtils.h"
#include "feeds/ContentFeedState.h"
#include "feeds/ContentItem.h"
#include "feeds/WebPage.h"
#include "platform/win/WinServices.h"
#include "sites/LocalFilePageHandler.h"
#include "support/FakeDom.h"
#include "support/FeedFixtures.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Counts the page's support notifications, so a test can tell both that they came and that a later
// document brought no more.
struct Delegate : WebPage::Delegate {
    int calls = 0;
    void pageSupportChanged(WebPage*) override { ++calls; }
};

// Writes a single byte and closes the file at the end of the statement, so it is on disk before
// the next line lists the folder. The content is no picture: what makes a file an item here is its
// name.
void touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

// The temporary folder's path is UTF-8 and is widened before the conversion to a URL.
std::wstring folderUrl(const TempDir& dir)
{
    return pathToUrl(fromUtf8(dir.path()));
}

// Keeps the feed's own order, so that a comparison with a listing checks the order as well as the
// names.
std::vector<std::wstring> titles(const ContentFeed& feed)
{
    std::vector<std::wstring> out;
    for (const auto& item : feed.items())
        out.push_back(item->getString(L"title"));
    return out;
}

} // namespace

TEST(LocalFileContentFeed, ImageFileNames)
{
    // What counts is the part after the last dot, in any case: "a.tar.gif" passes and "a.gif.tar"
    // does not. A bare "jpg" has no dot, and in "/f/b.d/jpg" the last dot belongs to the folder.
    const struct {
        const wchar_t* name;
        bool image;
    } cases[] = {
        {L"a.jpg", true},        {L"a.JPG", true},    {L"a.jpeg", true},  {L"a.Tif", true},
        {L"a.tiff", true},       {L"a.png", true},    {L"a.bmp", true},   {L"a.gif", true},
        {L"a.tar.gif", true},    {L"a.gif.tar", false}, {L"jpg", false},  {L"a.", false},
        {L"a.jpgx", false},      {L"a.txt", false},   {L"/f/b.d/jpg", false}, {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.image, isImageFileName(c.name)) << toUtf8(c.name);
}

TEST(LocalFileContentFeed, AFolderGivesItsImagesInListingOrder)
{
    TempDir dir;
    // Created out of alphabetical order, "b-one" before "a-two", so the sorted list expected below
    // cannot come from the order of creation. The last name has a space and a two-byte UTF-8
    // letter, for the escaping check.
    for (const char* name : {"b-one.JPG", "a-two.jpeg", "notes.txt", "c.tar.gif", "jpg", "e space \xc3\xbc.png"})
        touch(dir.file(name));
    ASSERT_EQ(0, ::mkdir(dir.file("sub").c_str(), 0755));
    // A folder with an image's extension counts as an image.
    ASSERT_EQ(0, ::mkdir(dir.file("album.png").c_str(), 0755));

    const std::wstring url = folderUrl(dir);
    const boost::shared_ptr<LocalFileContentFeed> feed = LocalFileContentFeed::create(url);
    EXPECT_EQ(url, feed->url());
    EXPECT_EQ(ContentSourceLocalFile, feed->source());

    // The expected images come from the same listing and name filter, then are pinned to literal
    // paths, so a wrong listing or filter fails here before the feed is compared with it.
    std::vector<std::wstring> listed;
    ASSERT_TRUE(listDirectory(fromUtf8(dir.path()), listed));
    std::vector<std::wstring> images;
    for (const std::wstring& entry : listed)
        if (isImageFileName(entry))
            images.push_back(entry);
    const std::wstring folder = fromUtf8(dir.path());
    ASSERT_EQ((std::vector<std::wstring>{folder + L"/a-two.jpeg", folder + L"/album.png", folder + L"/b-one.JPG",
                                         folder + L"/c.tar.gif", folder + L"/e space \u00fc.png"}),
              images);
    EXPECT_EQ(images, titles(*feed));

    for (size_t i = 0; i < images.size(); ++i) {
        const std::wstring fileUrl = pathToUrl(images[i]);
        ExpectedItem want;
        want.id = fileUrl;
        // The title is the full path, while the escaped file URL serves as id, link, thumbnail and
        // full-size image alike.
        want.title = images[i];
        want.weblink = fileUrl;
        want.mimeType = L"image";
        want.thumbnailUrls = {fileUrl};
        want.hiResContentUrls = {fileUrl};
        want.contentSource = ContentSourceLocalFile;
        expectItem(*feed->items()[i], want);
        EXPECT_EQ(url, feed->items()[i]->getString(L"feedUri"));
        // Lookup by id must give the very same object as the list, and each item must lead back to
        // this feed.
        EXPECT_EQ(feed->items()[i], feed->itemById(fileUrl));
        EXPECT_EQ(feed, feed->items()[i]->feed());
    }
    // In the id the space becomes "%20" and the two UTF-8 bytes of the last letter become
    // "%C3%BC".
    EXPECT_EQ(url + L"/e%20space%20%C3%BC.png", feed->items()[4]->getString(L"id"));

    // Complete: the bounds are the items, and a range request loads nothing.
    EXPECT_EQ(0, feed->knownFirst());
    // The end is exclusive: five items at 0 to 4 give an end of 5.
    EXPECT_EQ(5, feed->knownEnd());
    EXPECT_EQ(0, feed->windowFirst());
    EXPECT_EQ(5, feed->windowEnd());
    feed->ensureRange(IndexRange(0, 100));
    EXPECT_EQ(5u, feed->items().size());
}

TEST(LocalFileContentFeed, WhatCannotBeListedGivesACompleteEmptyFeed)
{
    TempDir dir;
    touch(dir.file("only.txt"));
    touch(dir.file("photo.jpg"));
    TempDir withoutImages;
    touch(withoutImages.file("notes.txt"));
    // The second address names an existing picture, so its empty feed comes from its not being a
    // folder, not from its extension.
    const struct {
        const char* what;
        std::wstring url;
    } cases[] = {
        {"folder without images", folderUrl(withoutImages)},
        {"a file, not a folder", pathToUrl(fromUtf8(dir.file("photo.jpg")))},
        {"missing folder", pathToUrl(fromUtf8(dir.file("gone")))},
        {"not a file URL", L"http://www.example.com/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const boost::shared_ptr<LocalFileContentFeed> feed = LocalFileContentFeed::create(c.url);
        EXPECT_TRUE(feed->items().empty());
        EXPECT_EQ(0, feed->knownFirst());
        EXPECT_EQ(0, feed->knownEnd());

        // A folder page still offers the empty feed.
        WebPage page(c.url, nullptr);
        page.setDocument(FakeDocument::make());
        // The scheme alone decides: the missing folder and the plain file still make a supported
        // page, the web address does not.
        const bool folderPage = startsWith(c.url, L"file://");
        EXPECT_EQ(folderPage, page.isSupported());
        const boost::shared_ptr<ContentFeed> offered = page.feedForPage();
        EXPECT_EQ(folderPage, static_cast<bool>(offered));
        if (offered) {
            EXPECT_TRUE(offered->items().empty());
        }
        page.close();
    }
}

TEST(LocalFileContentFeed, TheHistoryReopensTheFolderAsItIsNow)
{
    TempDir dir;
    touch(dir.file("one.png"));
    touch(dir.file("two.gif"));
    const boost::shared_ptr<LocalFileContentFeed> shown = LocalFileContentFeed::create(folderUrl(dir));
    ASSERT_EQ(2u, shown->items().size());
    // The id is kept rather than the index, because "three.bmp" will sort between "one.png" and
    // "two.gif" and move the selected item from 1 to 2.
    const std::wstring selected = shown->items()[1]->getString(L"id");
    touch(dir.file("three.bmp"));

    // What the viewer records when it leaves the folder: the item's page and id.
    const ContentFeedState entry(ContentSourceLocalFile, shown->items()[1]->getString(L"feedUri"), selected, L"", -1);
    const boost::shared_ptr<ContentFeed> reopened = entry.createFeed();
    ASSERT_TRUE(boost::dynamic_pointer_cast<LocalFileContentFeed>(reopened));
    // The two states count as equal although the feeds hold two and three items.
    EXPECT_FALSE(ContentFeedState(*reopened).differs(ContentFeedState(*shown)));
    EXPECT_EQ(3u, reopened->items().size());
    EXPECT_TRUE(reopened->itemById(selected));
    EXPECT_EQ(reopened->knownEnd(), reopened->windowEnd()) << "complete at once, as the folder's page gives it";
}

TEST(LocalFileContentFeed, AFileWhoseUrlWouldBeTooLongIsLeftOut)
{
    TempDir dir;
    // Each "\xc3\xa9" takes six characters in a URL.
    std::string e;
    // 115 letters make a name of 230 bytes, which usual file systems accept, but 690 characters
    // once escaped in a URL.
    for (int i = 0; i < 115; ++i)
        e += "\xc3\xa9";
    const std::string folder = dir.file(e) + "/" + e;
    // Three levels hold 115 + 115 + 120 = 350 such letters, or 2100 escaped characters, against
    // 1380 for the folder's own two levels.
    const std::string longName = folder + "/" + e + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.png";
    // Neither level exists yet, so this call has to create the parent as well as the folder.
    ASSERT_TRUE(createDirectory(fromUtf8(folder)));
    touch(folder + "/a.png");
    touch(longName);
    const std::wstring url = pathToUrl(fromUtf8(folder));
    ASSERT_FALSE(url.empty());
    // Checks the premise: an empty result marks a path with no usable URL, while the folder's own
    // URL still fits.
    ASSERT_TRUE(pathToUrl(fromUtf8(longName)).empty());

    const boost::shared_ptr<LocalFileContentFeed> feed = LocalFileContentFeed::create(url);
    ASSERT_EQ(1u, feed->items().size());
    EXPECT_EQ(url + L"/a.png", feed->items()[0]->getString(L"id"));
    // The bound counts the items kept, not the files found.
    EXPECT_EQ(1, feed->knownEnd());
}

TEST(LocalFileContentFeed, AFolderPageIsSupportedAndOffersItsFeed)
{
    TempDir dir;
    touch(dir.file("one.png"));
    touch(dir.file("two.gif"));
    const std::wstring url = folderUrl(dir);

    // Declared before the page, which holds a pointer to it, so it is destroyed after the page.
    Delegate delegate;
    WebPage page(url, &delegate);
    // Until a document is set the page has no feed to offer, even though its URL already names a
    // folder.
    EXPECT_FALSE(page.feedForPage());
    page.setDocument(FakeDocument::make());
    EXPECT_TRUE(page.isSupported());
    EXPECT_EQ(2, delegate.calls);
    ASSERT_EQ(1u, page.feeds().size());
    const boost::shared_ptr<ContentFeed> feed = page.feedForPage();
    ASSERT_TRUE(boost::dynamic_pointer_cast<LocalFileContentFeed>(feed));
    EXPECT_EQ(2u, feed->items().size());

    // No element of a folder page is launched.
    auto document = FakeDocument::make();
    // The source is a picture that the folder's feed does contain, so the refusal is not for want
    // of a matching item.
    auto image = document->root()->add(L"IMG", {{L"src", pathToUrl(fromUtf8(dir.file("one.png")))}});
    EXPECT_FALSE(page.canHandleElement(image));

    // Each new document lists the folder again into a further feed; the page
    // offers the first.
    touch(dir.file("three.bmp"));
    page.setDocument(FakeDocument::make());
    ASSERT_EQ(2u, page.feeds().size());
    EXPECT_EQ(3u, page.feeds()[1]->items().size());
    EXPECT_EQ(feed, page.feedForPage());
    // The page was supported already, so the second document leaves the count at 2.
    EXPECT_EQ(2, delegate.calls);
    page.close();
}

TEST(LocalFileContentFeed, OnlyTheLowerCaseSchemeMakesAFolderPage)
{
    TempDir dir;
    touch(dir.file("one.png"));
    const std::wstring path = fromUtf8(dir.path());
    const struct {
        std::wstring url;
        bool folderPage;
    } cases[] = {
        {L"file://" + path, true},
        {L"file://localhost" + path, true},
        {L"FILE://" + path, false},
        {L"File://" + path, false},
        {L"file:" + path, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.url));
        WebPage page(c.url, nullptr);
        page.setDocument(FakeDocument::make());
        EXPECT_EQ(c.folderPage, page.isSupported());
        const boost::shared_ptr<ContentFeed> feed = page.feedForPage();
        EXPECT_EQ(c.folderPage, static_cast<bool>(feed));
        if (feed) {
            // One item shows that the address was resolved to the folder, with "localhost" as
            // without a host; an unlisted folder would give an empty feed.
            EXPECT_EQ(1u, feed->items().size());
        }
        page.close();
    }
}
