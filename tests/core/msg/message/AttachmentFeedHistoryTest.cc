// test-labels: feeds-attachments
// The feed history reopens a conversation's attachment feed through the
// viewer: the live feed itself, with its item objects and selection.
#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/message/Attachment.h"
#include "core/msg/message/AttachmentContentFeed.h"
#include "core/msg/message/AttachmentFeedRegistry.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "support/AttachmentTesting.h"
#include "support/MessagingTesting.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "ui/viewer/ContentLayer.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/WallCell.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

using namespace tesvara;

namespace {

::testing::Environment* const preferences = ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

// Ann sends to the signed-in user in one thread. The thread's number comes back as text, "7", when
// the history entry is checked.
const uint64_t kMe = 1000, kAnn = 1002, kThread = 7;

boost::shared_ptr<Message> message(uint64_t id, uint64_t time, std::vector<TQInt64> attachments)
{
    return test::sentMessage(id, kThread, time, kAnn, kMe, attachments);
}

// Returns the wall's items in cell order. The elements are shared pointers, so comparing the
// result with a feed's items checks for the very same objects, not for equal content.
std::vector<ContentFeed::ItemPtr> wallItems(UIController* c)
{
    std::vector<ContentFeed::ItemPtr> items;
    for (const WallCell* cell : c->contentLayer()->wall.cells())
        items.push_back(cell->item());
    return items;
}

} // namespace

TEST(AttachmentFeedHistory, GoingBackShowsTheLiveFeedAndItsSelection)
{
    shim::setNullDisplayMonitors({{0, 0, 320, 200}});
    ManualThreadQueue queue;
    test::MessagingReset reset;
    test::logIn(kMe);
    ContactManager::getInstance()->load(true);
    // Two messages carry three attachments, two in the first and one in the second, so the
    // thread's feed should hold three items once the queue has run.
    DsObjectManager::saveObjects({test::sentContact(kAnn, L"Ann"), test::sentAttachment(31), test::sentAttachment(32),
                                  test::sentAttachment(33),
                                  message(50, 100, {TQInt64(31), TQInt64(32)}), message(51, 200, {TQInt64(33)})});
    queue.runUntilIdle();

    UIController* c = UIController::instance();
    const boost::shared_ptr<AttachmentContentFeed> feed = AttachmentFeedRegistry::instance()->feedForThread(TQInt64(kThread));
    ASSERT_EQ(feed->items().size(), 3u);
    // A copy of the pointers taken before anything is shown; the checks after going back compare
    // against these same objects.
    const std::vector<ContentFeed::ItemPtr> shown = feed->items();
    c->showFeed(feed, true);
    EXPECT_EQ(wallItems(c), shown);
    // Index 1 is attachment 32, the item that the recorded state must name as "content-32".
    c->selectItem(shown[1], false);

    // An unrelated feed with a single item. Showing it is what pushes the attachment feed into the
    // past.
    const ContentFeed::Ptr other = boost::make_shared<ContentFeed>(ContentSourceRss, L"http://127.0.0.1:1/other");
    auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(other));
    item->setString(L"id", L"other-0");
    other->addItem(item, other->url(), true);
    other->markAllLoaded();
    c->showFeed(other, true);
    // The last entry belongs to the feed now showing, so the attachment feed's entry is the one
    // before it.
    const ContentFeedState& recorded = c->history().entries()[c->history().entries().size() - 2];
    EXPECT_EQ(recorded.contentSource, ContentSourceAttachment);
    EXPECT_EQ(recorded.feed, L"7");
    EXPECT_EQ(recorded.itemId, L"content-32");

    c->goBack();
    EXPECT_EQ(c->currentFeed(), feed) << "the live feed, not a copy";
    EXPECT_EQ(wallItems(c), shown);
    EXPECT_EQ(c->selectedItem(), shown[1]);
    // Nothing is left waiting to be selected: the item was found in the live feed at once.
    EXPECT_EQ(c->pendingItemId(), L"");

    // The viewer closes and its queued work runs out before the monitors it was laid out on are
    // taken away.
    c->close();
    queue.runUntilIdle();
    shim::setNullDisplayMonitors({});
}
