// test-labels: msg-objects
#include "core/msg/message/Attachment.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

using namespace tesvara;

namespace {

// Pairs of item property and value, used in both directions: read from an item made of full(), and
// written to an item whose attachment is compared with full(). The values here and in full() must
// therefore stay the same.
const char* const kTexts[][2] = {
    {"title", "Sunset"},   {"description", "Over the bay"},    {"id", "pic-7"},
    {"weblink", "http://example.com/p/7"}, {"mimeType", "image/jpeg"},
};
const wchar_t* const kLists[] = {L"thumbnailUrls", L"midResContentUrls", L"hiResContentUrls"};

// Fills the fields that the tests compare but leaves HiResMeta empty, since a non-empty one
// changes how the high-resolution list is handled.
Attachment full()
{
    Attachment a;
    a.Title = L"Sunset";
    a.Description = L"Over the bay";
    a.ContentId = L"pic-7";
    a.Weblink = L"http://example.com/p/7";
    a.MimeType = L"image/jpeg";
    a.RoleType = 1;
    a.ContentType = 2;
    a.ContentSource = ContentSourceFlickr;
    a.ThumbnailUrls = {L"http://example.com/t1.jpg", L"http://example.com/t2.jpg"};
    a.MidResContentUrls = {L"http://example.com/m.jpg"};
    a.HiResContentUrls = {L"http://example.com/h.jpg"};
    return a;
}

} // namespace

TEST(Attachment, BecomesAnItemOfTheFeed)
{
    const auto feed = boost::make_shared<ContentFeed>(ContentSourceAttachment, L"attachments:1");
    Attachment a = full();
    const boost::shared_ptr<ContentItem> item = a.toContentItem(feed);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->feed(), feed);
    for (const auto& text : kTexts)
        EXPECT_EQ(item->getString(fromUtf8(text[0])), fromUtf8(text[1])) << text[0];
    EXPECT_EQ(item->getInt(L"roleType"), 1);
    EXPECT_EQ(item->getInt(L"contentType"), 2);
    EXPECT_EQ(item->getInt(L"contentSource"), ContentSourceFlickr);
    // The item carries the local id as text. This is what later lets an attachment made from the
    // item name the same one again.
    EXPECT_EQ(item->getString(L"attachmentId"), a.LocalId.toString());
    EXPECT_EQ(item->getStringList(L"thumbnailUrls"), a.ThumbnailUrls);
    EXPECT_EQ(item->getStringList(L"midResContentUrls"), a.MidResContentUrls);
    EXPECT_EQ(item->getStringList(L"hiResContentUrls"), a.HiResContentUrls);
    EXPECT_TRUE(item->hasString(L"hiResMeta")) << "set even when empty";
    EXPECT_EQ(item->propertyState(L"hiResMeta"), ContentItem::Present);

    // With metadata set, the item gets that text in place of the high-resolution list. The
    // attachment still holds h.jpg in HiResContentUrls, yet the item's property stays Unknown.
    a.HiResMeta = L"video/mp4;720";
    const boost::shared_ptr<ContentItem> meta = a.toContentItem(feed);
    EXPECT_EQ(meta->getString(L"hiResMeta"), L"video/mp4;720");
    EXPECT_EQ(meta->propertyState(L"hiResContentUrls"), ContentItem::Unknown) << "no high-resolution list";

    // An item needs a feed to belong to; without one the result is a null pointer.
    EXPECT_FALSE(a.toContentItem(boost::shared_ptr<ContentFeed>()));
}

TEST(Attachment, MadeFromAnItem)
{
    const auto feed = boost::make_shared<ContentFeed>(ContentSourceFlickr, L"http://example.com/feed");
    const auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
    for (const auto& text : kTexts)
        item->setString(fromUtf8(text[0]), fromUtf8(text[1]));
    // Each list gets two entries built from its own name, such as "thumbnailUrls-1", so a list
    // copied into the wrong field would show.
    for (const wchar_t* list : kLists)
        item->setStringList(list, {std::wstring(list) + L"-1", std::wstring(list) + L"-2"});
    // No contentType is set on the item, which is why the attachment's ContentType is expected to
    // be 0 further down.
    item->setInt(L"roleType", 1);
    item->setInt(L"contentSource", ContentSourceFlickr);

    const Attachment a(item);
    const Attachment reference = full();
    EXPECT_EQ(a.Title, reference.Title);
    EXPECT_EQ(a.Description, reference.Description);
    EXPECT_EQ(a.ContentId, reference.ContentId);
    EXPECT_EQ(a.Weblink, reference.Weblink);
    EXPECT_EQ(a.MimeType, reference.MimeType);
    EXPECT_EQ(a.RoleType, 1);
    EXPECT_EQ(a.ContentType, 0) << "the item's number, 0 when it has none";
    EXPECT_EQ(a.ContentSource, ContentSourceFlickr);
    EXPECT_EQ(a.ThumbnailUrls, (std::vector<std::wstring>{L"thumbnailUrls-1", L"thumbnailUrls-2"}));
    EXPECT_EQ(a.MidResContentUrls.size(), 2u);
    EXPECT_EQ(a.HiResContentUrls.size(), 2u);
    EXPECT_NE(a.LocalId, TQInt64()) << "a new local id";

    // The metadata wins over the list in this direction too: the item still has two
    // hiResContentUrls, but the attachment takes none of them.
    item->setString(L"hiResMeta", L"meta");
    const Attachment withMeta(item);
    EXPECT_EQ(withMeta.HiResMeta, L"meta");
    EXPECT_TRUE(withMeta.HiResContentUrls.empty());

    // An item that stands for an attachment already held carries only its id.
    item->setString(L"attachmentId", L"12345");
    // The item still has its title, lists and metadata from above, so the empty fields show that
    // the presence of attachmentId stops them from being copied.
    const Attachment held(item);
    EXPECT_EQ(held.LocalId, TQInt64(12345));
    EXPECT_TRUE(held.Title.empty() && held.ThumbnailUrls.empty() && held.HiResMeta.empty());
    EXPECT_EQ(held.RoleType, 0);

    // A null item gives an attachment with empty texts and zero numbers. The braces matter: with
    // parentheses the line would declare a function.
    const Attachment none{boost::shared_ptr<ContentItem>()};
    EXPECT_TRUE(none.Title.empty());
    EXPECT_EQ(none.RoleType, 0);
    EXPECT_EQ(none.ContentSource, 0);
}

TEST(Attachment, ItemRoundTripNamesTheSameAttachment)
{
    const auto feed = boost::make_shared<ContentFeed>(ContentSourceAttachment, L"attachments:2");
    // Only the local id is compared. The item made from the attachment carries attachmentId, so
    // the attachment made back from it holds that id and none of the other fields.
    const Attachment original = full();
    const Attachment back(original.toContentItem(feed));
    EXPECT_EQ(back.LocalId, original.LocalId);
}
