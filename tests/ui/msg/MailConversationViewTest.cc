// test-labels: msg-mail-ui threads
// The conversation view and the mail cells over the inbox caches, with the
// fake messaging service on loopback: shared headers, flagging what was
// read, the attachments of a message and the thumbnails of a thread.
#include "ui/msg/MailConversationView.h"

#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/message/Attachment.h"
#include "core/msg/message/AttachmentContentFeed.h"
#include "core/msg/message/AttachmentManager.h"
#include "feeds/ContentItem.h"
#include "ui/msg/InboxMessageCache.h"
#include "ui/msg/InboxThreadCache.h"
#include "ui/msg/MailMessageCell.h"
#include "ui/msg/MailThreadCell.h"
#include "ui/widgets/ContentGridCell.h"

#include "support/InboxUiTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

// Runs the conversation view and the mail cells over received messages and checks headers, flag
// requests, attachment grids, row heights and thumbnails. The fixture places a view of 320 by 400
// under the base fixture's root, and open() hands it a thread's shared cache and runs frames so
// that its rows exist. The list is keyed by local message id. Header state lives in the shared
// message caches, so a test that fetches one sees what the view has set. Requests reach the fake
// service later, so bed->settle() has to come before they are counted.
class MailConversationTest : public test::InboxUiTest {
protected:
    void SetUp() override
    {
        InboxUiTest::SetUp();
        conversation.reset(new MailConversationView);
        conversation->setFrame(0, 0, 320, 400);
        root.addChild(conversation.get());
    }
    void TearDown() override
    {
        // The view goes before the base fixture takes down the surroundings it lives in, the
        // reverse of SetUp.
        conversation.reset();
        InboxUiTest::TearDown();
    }

    void open(uint64_t thread)
    {
        // With false, a cache that is new stays unbuilt and one that is held elsewhere comes as it
        // is.
        conversation->setThread(InboxThreadCache::getOrCreate(TQInt64(thread), false));
        frames();
    }

    std::unique_ptr<MailConversationView> conversation;
};

} // namespace

TEST_F(MailConversationTest, ASendersMessagesShareAHeaderWithinFiveMinutesInOrder)
{
    // Message 2 comes 299 after message 1 and shares its header; message 3 comes 300 after message
    // 2 and gets its own, so the limit itself is outside. Message 4 follows after 1 but has
    // another sender.
    receive({
        message(1, 7, 1000, kAnn, L"Read", L"a"),
        message(2, 7, 1299, kAnn, L"Read", L"b"),
        message(3, 7, 1599, kAnn, L"Read", L"c"),
        message(4, 7, 1600, kBob, L"Read", L"d"),
        message(5, 7, 1750, kBob, L"Read", L"x"),
        message(6, 7, 1700, kBob, L"Read", L"e"),
    });
    // The cache of 5 keeps its time while the message moves before 6: the
    // time stamps then run backwards.
    const boost::shared_ptr<InboxMessageCache> held = InboxMessageCache::getOrCreate(localMessage(5));
    boost::shared_ptr<Message> moved = message(5, 7, 1650, kBob, L"Read", L"x");
    // Marks this as a later state of message 5 than the one received above.
    moved->Revision = 2;
    receive({moved});

    open(7);
    ListView& list = conversation->messageList();
    ASSERT_EQ(6u, list.rowCount());
    // In its held cache 5 stands at 1750, 150 after 4, and shares the header. Then 6 at 1700 lies
    // before 1750, and a step back in time starts a new header, although the stored messages, 1650
    // and 1700, are in order.
    const struct {
        uint64_t id;
        bool header;
    } expected[] = {{1, true}, {2, false}, {3, true}, {4, true}, {5, false}, {6, true}};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(localMessage(expected[i].id).value(), list.keyAt(i));
        EXPECT_EQ(expected[i].header, InboxMessageCache::getOrCreate(localMessage(expected[i].id))->showHeader());
    }
    EXPECT_EQ(6u, conversation->listedMessageCount());
    EXPECT_EQ(ListView::PinBottom, list.pinMode());
}

TEST_F(MailConversationTest, OpeningFlagsTheUnreadMessagesOnceUntilTheirStatusesArrive)
{
    receive({
        message(11, 3, 100, kAnn, L"Unread", L"first"),
        message(12, 3, 110, kAnn, L"Unread", L"second"),
        message(13, 3, 120, me, L"Read", L"mine"),
        message(14, 4, 100, kBob, L"Unread", L"elsewhere"),
    });
    open(3);
    ASSERT_TRUE(bed->settle());
    // One request carries both unread messages; a request for each would make 2.
    ASSERT_EQ(1, bed->sent("Messages/Flag"));
    const std::string body = bed->service.requests().back().envelope;
    EXPECT_NE(std::string::npos, body.find("11")) << body;
    EXPECT_NE(std::string::npos, body.find("12")) << body;
    // The brackets match 13 as a whole value, so the same digits inside a longer number cannot
    // fail the test.
    EXPECT_EQ(std::string::npos, body.find(">13<")) << body;
    EXPECT_EQ(std::string::npos, body.find(">14<")) << body;

    // The service's statuses come back; a change of the thread and
    // reopening it flag nothing more.
    std::vector<boost::shared_ptr<Message>> read;
    DsObjectManager::Objects batch;
    for (uint64_t id : {11, 12}) {
        // The times stay 100 and 110, so the messages keep their places and just the status, body
        // and revision change.
        boost::shared_ptr<Message> now = message(id, 3, id == 11 ? 100 : 110, kAnn, L"Read", L"x");
        now->Revision = 2;
        batch.push_back(now);
    }
    receive(batch);
    conversation->thread()->invalidate();
    open(4);
    open(3);
    ASSERT_TRUE(bed->settle());
    EXPECT_EQ(2, bed->sent("Messages/Flag")); // thread 4's message only
    // The last request is the one for thread 4. Had reopening thread 3 flagged anything, its
    // request would stand here instead.
    EXPECT_NE(std::string::npos, bed->service.requests().back().envelope.find("14"));
}

TEST_F(MailConversationTest, AMessageCellShowsItsOwnAttachmentsFromTheThreadsFeed)
{
    // The bodies are empty, so the heights checked below come from headers and thumbnails alone.
    receive({
        message(21, 5, 100, kAnn, L"Read", L"", {TQInt64(31), TQInt64(32)}),
        message(22, 5, 110, kBob, L"Read", L"", {TQInt64(33)}),
        message(23, 5, 120, kAnn, L"Read", L""),
    });
    open(5);
    // The feed covers the whole thread; each cell picks its own message's attachments out of it.
    ASSERT_TRUE(conversation->attachmentFeed());
    EXPECT_EQ(TQInt64(5), conversation->attachmentFeed()->threadId());
    ListView& list = conversation->messageList();
    const float width = list.contentView().bounds.width;

    // Gives null when the list has no cell for the message, hence the check before the cells are
    // used.
    auto cell = [&](uint64_t id) { return dynamic_cast<MailMessageCell*>(list.cellForKey(localMessage(id).value())); };
    ASSERT_TRUE(cell(21) && cell(22) && cell(23));
    ContentGridView& grid = cell(21)->attachmentGrid();
    ASSERT_EQ(2u, grid.cellCount());
    EXPECT_EQ(L"a31", grid.cellAt(0)->item()->getString(L"title"));
    EXPECT_EQ(L"a32", grid.cellAt(1)->item()->getString(L"title"));
    ASSERT_EQ(1u, cell(22)->attachmentGrid().cellCount());
    EXPECT_EQ(L"a33", cell(22)->attachmentGrid().cellAt(0)->item()->getString(L"title"));
    EXPECT_EQ(0u, cell(23)->attachmentGrid().cellCount());

    // Header 21, a row of thumbnails 60 and 5 below; a message with nothing
    // in it is its header alone, or nothing without one.
    EXPECT_FLOAT_EQ(86.0f, list.rowHeightOf(localMessage(21).value()));
    EXPECT_FLOAT_EQ(21.0f, MailMessageCell::heightFor(*cell(23)->message(), width));
    // This is the cache the cell itself uses, so the header is switched back on after the
    // measurement.
    InboxMessageCache& bare = *cell(23)->message();
    bare.setShowHeader(false);
    EXPECT_FLOAT_EQ(0.0f, MailMessageCell::heightFor(bare, width));
    bare.setShowHeader(true);
    // Too narrow for a whole thumbnail: one per row.
    EXPECT_FLOAT_EQ(21.0f + 120.0f + 5.0f, MailMessageCell::heightFor(*cell(21)->message(), 60.0f));
}

TEST_F(MailConversationTest, ThreadThumbnailsStandAtTheirPlaces)
{
    receive({
        message(31, 8, 100, kAnn, L"Read", L"none"),
        message(32, 9, 100, kAnn, L"Read", L"one", {TQInt64(31)}),
        message(33, 10, 100, kAnn, L"Unread", L"", {TQInt64(32)}),
        message(34, 10, 110, kAnn, L"Unread", L"", {TQInt64(33)}),
    });
    MailThreadCell none(InboxThreadCache::getOrCreate(TQInt64(8), false));
    EXPECT_EQ(0u, none.thumbnailCount());

    // The cache is asked for without a build, yet the cell has its thumbnail: the cell builds the
    // cache when it needs to.
    MailThreadCell one(InboxThreadCache::getOrCreate(TQInt64(9), false));
    ASSERT_EQ(1u, one.thumbnailCount());
    EXPECT_FLOAT_EQ(10.0f, one.thumbnailAt(0).frame().x);
    EXPECT_FLOAT_EQ(10.0f, one.thumbnailAt(0).frame().y);
    EXPECT_FLOAT_EQ(35.0f, one.thumbnailAt(0).frame().width);
    EXPECT_FLOAT_EQ(25.0f, one.thumbnailAt(0).frame().height);

    // The first id's thumbnail comes last, on top.
    const boost::shared_ptr<InboxThreadCache> thread = InboxThreadCache::getOrCreate(TQInt64(10), true);
    ASSERT_EQ(2u, thread->previewAttachmentIds().size());
    MailThreadCell two(thread);
    ASSERT_EQ(2u, two.thumbnailCount());
    // Two thumbnails are set off diagonally. Index 0, at 6, 13, shows the second id, and index 1,
    // at 13, 6, shows the first and covers it where they overlap.
    EXPECT_FLOAT_EQ(6.0f, two.thumbnailAt(0).frame().x);
    EXPECT_FLOAT_EQ(13.0f, two.thumbnailAt(0).frame().y);
    EXPECT_FLOAT_EQ(13.0f, two.thumbnailAt(1).frame().x);
    EXPECT_FLOAT_EQ(6.0f, two.thumbnailAt(1).frame().y);

    // A change of the thread rebuilds them.
    receive({message(35, 10, 120, kAnn, L"Unread", L"", {TQInt64(34)})});
    thread->invalidate();
    // Three unread messages now have attachments, but the preview stays at two.
    EXPECT_EQ(2u, two.thumbnailCount());
    // Invalidating emptied the cache; that it is built again shows that the cell rebuilt it in
    // answer to the signal.
    EXPECT_TRUE(two.thread()->built());
}
