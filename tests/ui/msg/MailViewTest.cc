// test-labels: msg-mail-ui threads
// The mail view against the fake messaging service on loopback: its
// conversations in order, the splitter's limits, the chat polling while it
// is active, replies into the selected conversation and what it takes when
// dropped on it.
#include "ui/msg/MailView.h"

#include "core/msg/login/LoginManager.h"
#include "core/msg/poll/PollManager.h"
#include "feeds/ContentItem.h"
#include "ui/msg/InboxThreadCache.h"
#include "ui/viewer/PanelContainer.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/DragInfo.h"

#include "support/InboxUiTesting.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

// Shows a mail view in the fixture's headless window and drives it by direct calls and synthetic
// mouse input, while a fake service records what is sent. Messages reach the view through the
// fixture's receive, and the tests then read the list, the conversation and the compose field back
// from the view. Counts of requests are read only after the service bed has settled, since
// requests finish later than the call that starts them. The view hangs on the fixture's root
// layer, so it is made after the fixture's set-up and destroyed before its teardown.
class MailViewTest : public test::InboxUiTest {
protected:
    void SetUp() override
    {
        // The root layer and the window belong to the fixture, so its set-up must come before the
        // view is added.
        InboxUiTest::SetUp();
        view.reset(new MailView);
        root.addChild(view.get());
        view->showAt(10, 10);
        // Lets the view open and lay itself out before a test reads any positions.
        frames(40);
    }
    void TearDown() override
    {
        // The view goes first, while the root layer and the services it was using still exist.
        view.reset();
        InboxUiTest::TearDown();
    }

    // Thread ids in the order the list shows them, top row first.
    std::vector<uint64_t> rows()
    {
        std::vector<uint64_t> keys;
        for (size_t i = 0; i < view->threadList().rowCount(); ++i)
            keys.push_back(view->threadList().keyAt(i));
        return keys;
    }
    // The envelope's message, local ids left out.
    std::string lastSend()
    {
        std::string found;
        // The loop runs through all the requests and keeps the latest match, so after two replies
        // the second one is returned.
        for (const auto& request : bed->service.requests())
            if (request.type == "Messages" && request.method == "Send")
                found = request.envelope;
        // The text is cut from the opening tag up to, but not including, the closing one, which is
        // why the expected strings below end without it. Without any send both searches fail and
        // the result is empty.
        const size_t from = found.find("<Message>"), to = found.find("</Message>");
        if (to == std::string::npos)
            return std::string();
        std::string data = found.substr(from, to - from);
        // Local ids are taken out, with the white space after them, so that the expected strings
        // need not know them.
        data = std::regex_replace(data, std::regex("<LocalId>[0-9]+</LocalId>\\s*"), "");
        // Tabs and newlines go as well, which lets the expected message be written on one line.
        return std::regex_replace(data, std::regex("[\\t\\n]"), "");
    }
    // A press on the splitter bar's middle dragged by dy window pixels.
    void dragSplitter(float dy)
    {
        // The bar lies below the content's top and the list's height. Half its own height more
        // reaches its middle, so the press lands on the bar whatever the split is at the moment.
        const float barMiddle = view->contentTop() + view->splitPosition() + view->splitterHeight() / 2.0f;
        const Vec2 from = view->localToWindow(view->bounds.width / 2.0f, barMiddle);
        // The distance is given in window pixels, so the start is turned from the view's
        // coordinates into window and then pixel coordinates before dy is added.
        const Vec2 pixel = window.worldToPixels(from.x, from.y);
        moveTo(pixel.x, pixel.y);
        // A frame is drawn between the move and the press, and again during the drag, as it would
        // be with a real pointer.
        window.renderFrame();
        window.mouseButton(0, true, 1, 0);
        moveTo(pixel.x, pixel.y + dy);
        window.renderFrame();
        moveTo(pixel.x, pixel.y + dy);
        window.mouseButton(0, false, 1, 0);
        frames(1);
    }
    void moveTo(float px, float py)
    {
        // The window takes mouse positions in world coordinates, so the pixels are converted back.
        const Vec2 world = window.pixelsToWorld(px, py);
        window.mouseMove(world.x, world.y, 0);
    }

    // What the viewer's notification panel says.
    std::wstring notice() { return UIController::instance()->panelContainer()->notificationPanel.firstText(); }

    // Owned here and not by the root layer it is added to.
    std::unique_ptr<MailView> view;
};

} // namespace

TEST_F(MailViewTest, TheRowsFollowTheConversationsNewestMessages)
{
    // The third argument grows with time, so a larger number is a newer message. Thread 11 counts
    // by its 300 although its 200 arrives last, which puts it between thread 12 with 500 and
    // thread 13 with 100.
    receive({
        message(1, 11, 300, kAnn, L"Read", L"a"),
        message(2, 12, 500, kBob, L"Read", L"b"),
        message(3, 13, 100, kAnn, L"Read", L"c"),
        message(4, 11, 200, kAnn, L"Read", L"d"),
    });
    EXPECT_EQ((std::vector<uint64_t>{12, 11, 13}), rows());
    // The message manager's own walk over the threads must give the same order as the rows, one
    // thread id per step.
    MessageManager::Iterator kindSeven(MessageManager::Iterator::SORT_TIMESTAMP_THREAD, TQInt64());
    for (uint64_t key : rows())
        EXPECT_EQ(key, kindSeven.nextThreadId().value());
    EXPECT_EQ(3u, view->listedThreadCount());

    // 900 is newer than everything before it, so thread 13 moves from the last row to the first
    // and the other two keep their order.
    receive({message(5, 13, 900, kBob, L"Unread", L"news")});
    EXPECT_EQ((std::vector<uint64_t>{13, 12, 11}), rows());
    EXPECT_FLOAT_EQ(47.0f, view->threadList().rowHeightOf(13));

    // A click on a row selects it and shows its conversation.
    frames();
    view->rowClicked(&view->threadList(), 12);
    EXPECT_EQ(12u, view->threadList().selectedKey());
    // The thread is dereferenced on the next line, so a missing one ends the test.
    ASSERT_TRUE(view->conversationView().thread());
    EXPECT_EQ(TQInt64(12), view->conversationView().thread()->threadId());
}

TEST_F(MailViewTest, TheSplitterStopsAtTheListsMinimumAndAHundredAboveTheEnd)
{
    EXPECT_FLOAT_EQ(340.0f, view->bounds.width);
    EXPECT_FLOAT_EQ(650.0f, view->bounds.height);
    EXPECT_FLOAT_EQ(28.0f, view->contentTop());
    // The limit leaves room for the bar itself inside the content area.
    EXPECT_FLOAT_EQ(view->contentRect().height - view->splitterHeight(), view->splitLimit());
    EXPECT_FLOAT_EQ(184.0f, view->splitPosition());

    // Whole pixels, the drag's distance rounded down.
    dragSplitter(-20.0f);
    // From 184 a drag of 20 up gives 164. Rounding to whole pixels may take up to one off, hence
    // the tolerance here and the exact check for a whole number after it.
    EXPECT_NEAR(164.0f, view->splitPosition(), 1.0f);
    EXPECT_EQ(std::floor(view->splitPosition()), view->splitPosition());
    EXPECT_FLOAT_EQ(view->splitPosition(), view->threadList().frame().height);
    EXPECT_FALSE(view->isSplitDragging());

    // From about 164 this would end far above the top of the list, so the position is held at the
    // minimum of 46.
    dragSplitter(-400.0f);
    EXPECT_FLOAT_EQ(46.0f, view->splitPosition());
    // The opposite end: the drag goes far past the panel, and the position stops a hundred short
    // of the limit.
    dragSplitter(1000.0f);
    EXPECT_FLOAT_EQ(view->splitLimit() - 100.0f, view->splitPosition());
    // The conversation takes what is left above the reply field.
    const Rect list = view->threadList().frame(), conversation = view->conversationView().frame();
    // The conversation starts where the bar ends, and it stops ten above the reply field.
    EXPECT_FLOAT_EQ(list.y + list.height + view->splitterHeight(), conversation.y);
    EXPECT_FLOAT_EQ(view->composeField().frame().y - 10.0f, conversation.y + conversation.height);

    // Too small a panel leaves the list its minimum.
    view->setFrame(view->frame().x, view->frame().y, 340.0f, 150.0f);
    frames(1);
    EXPECT_FLOAT_EQ(46.0f, view->splitPosition());
}

TEST_F(MailViewTest, WhileActiveTheServiceIsPolledEveryTwoSeconds)
{
    PollManager* poller = PollManager::getInstance();
    // Requests still under way from the set-up must end before the baseline is counted, or they
    // would be taken for polls.
    ASSERT_TRUE(bed->settle());
    const int before = bed->sent("Object/Poll");
    view->setActive(true);
    EXPECT_TRUE(view->isActive());
    EXPECT_EQ(PollManager::kChatActive, poller->activityState());
    EXPECT_EQ(2, poller->timerInterval());
    // Activating the view also gives its reply field the keyboard.
    EXPECT_EQ(&view->composeField().textField(), window.focusLayer());
    // 1.9 seconds is just under the interval of two and brings no poll. The further 0.2 makes 2.1
    // and brings exactly one.
    clock.step(1.9);
    ASSERT_TRUE(bed->settle());
    EXPECT_EQ(before, bed->sent("Object/Poll"));
    clock.step(0.2);
    ASSERT_TRUE(bed->settle());
    EXPECT_EQ(before + 1, bed->sent("Object/Poll"));

    view->setActive(false);
    EXPECT_FALSE(view->isActive());
    EXPECT_EQ(PollManager::kTesvaraActive, poller->activityState());
    // Leaving the view puts the slow interval back, so the service is not polled every two seconds
    // for a view nobody uses.
    EXPECT_EQ(1800, poller->timerInterval());
}

TEST_F(MailViewTest, AReplyGoesToTheParticipantsButTheUserWithTheThreadsId)
{
    const boost::shared_ptr<Message> toBoth = message(1, 21, 100, kAnn, L"Read", L"to both");
    // Ann is the sender, and the user and Bob are the recipients. A reply therefore has to go to
    // Ann and Bob and leave out the user.
    toBoth->RecipientId = {TQInt64(me), TQInt64(kBob)};
    // The user alone in thread 22.
    const boost::shared_ptr<Message> mine = message(2, 22, 100, me, L"Read", L"note");
    mine->RecipientId = {TQInt64(me)};
    receive({toBoth, mine});

    // Without a conversation the text goes.
    MessageComposeField& field = view->composeField();
    // The field is emptied although no thread is selected, and no request is made.
    field.textField().setText(L"lost");
    view->submit(&field);
    EXPECT_EQ(L"", field.textField().getText());
    ASSERT_TRUE(bed->settle());
    EXPECT_EQ(0, bed->sent("Messages/Send"));

    view->rowClicked(&view->threadList(), 21);
    // The field was emptied by the submit before, so this one has a conversation but no content.
    view->submit(&field);
    ASSERT_TRUE(bed->settle());
    EXPECT_EQ(0, bed->sent("Messages/Send")) << "nothing to send";

    // The angle brackets check that the body is escaped in the envelope; raw ones would break the
    // XML.
    field.textField().setText(L"Hi <all>");
    view->submit(&field);
    EXPECT_EQ(L"", field.textField().getText());
    ASSERT_TRUE(bed->settle());
    ASSERT_EQ(1, bed->sent("Messages/Send"));
    EXPECT_EQ("<Message><Body>Hi &lt;all&gt;</Body><RecipientId>2002</RecipientId><RecipientId>2003</RecipientId>"
              "<ThreadId>21</ThreadId>",
              lastSend());

    // Leaving out the user would give this thread no recipient at all, so the user's own id is
    // kept.
    view->rowClicked(&view->threadList(), 22);
    field.textField().setText(L"to myself");
    view->submit(&field);
    ASSERT_TRUE(bed->settle());
    ASSERT_EQ(2, bed->sent("Messages/Send"));
    EXPECT_EQ("<Message><Body>to myself</Body><RecipientId>" + std::to_string(me) +
                  "</RecipientId><ThreadId>22</ThreadId>",
              lastSend());
    // The fake service keeps its own list of problems with what it received; it must be empty
    // after both replies.
    EXPECT_EQ(std::vector<std::string>(), bed->service.problems());
}

TEST_F(MailViewTest, AReplyTheServiceFailsComesBackIntoTheFieldAndIsSaidNotSent)
{
    receive({message(1, 21, 100, kAnn, L"Read", L"hello")});
    view->rowClicked(&view->threadList(), 21);
    MessageComposeField& field = view->composeField();
    field.textField().setText(L"See you at noon");
    // The item belongs to no feed, so its weak pointer is empty.
    const boost::shared_ptr<ContentItem> photo = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>());
    photo->setStringList(L"thumbnailUrls", {server.url("/thumb.png")});
    ASSERT_TRUE(field.addContent(photo));

    // The fault holds for one request only. The first submit fails with this text, and the second,
    // with the same content, goes through.
    bed->service.setFault(test::FakeMessagingService::Fault::Errors, 1, "3", "Service says no");
    view->submit(&field);
    EXPECT_EQ(L"", field.textField().getText()) << "the field empties while the reply goes";
    ASSERT_TRUE(bed->settle());
    EXPECT_EQ(1, bed->sent("Messages/Send"));
    // The text and the attachment both return, so the user can send again without typing or
    // dropping anything anew.
    EXPECT_EQ(L"See you at noon", field.textField().getText());
    ASSERT_EQ(1u, field.contentItems().size());
    // Compares pointers: the very item comes back and not a copy of it.
    EXPECT_EQ(photo, field.contentItems()[0]);
    // The service's own words follow the viewer's fixed sentence.
    EXPECT_EQ(L"Your message was not sent. Service says no", notice());

    // Taken by the service, the reply stays gone.
    view->submit(&field);
    ASSERT_TRUE(bed->settle());
    EXPECT_EQ(2, bed->sent("Messages/Send"));
    EXPECT_EQ(L"", field.textField().getText());
    EXPECT_TRUE(field.contentItems().empty());
}

TEST_F(MailViewTest, ADroppedItemIsAttachedAndAContactRefused)
{
    DragInfo contact;
    contact.put(DragInfo::contactType, localContact(kAnn));
    DragInfo image;
    image.put(DragInfo::imageType, BitmapRef());
    // The view has to refuse at both steps, on entering and on the drop itself, and must not light
    // up the field meanwhile.
    for (const DragInfo* refused : {&contact, &image}) {
        EXPECT_EQ(DragDestination::DragNone, view->dragEntered(*refused));
        EXPECT_FALSE(view->composeField().dropHighlight());
        EXPECT_FALSE(view->performDrop(*refused));
    }
    EXPECT_TRUE(view->composeField().contentItems().empty());

    const boost::shared_ptr<ContentItem> item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>());
    item->setStringList(L"thumbnailUrls", {server.url("/thumb.png")});
    DragInfo drag;
    drag.put(DragInfo::contentItemType, item);
    EXPECT_EQ(DragDestination::DragAccept, view->dragEntered(drag));
    EXPECT_TRUE(view->composeField().dropHighlight());
    // Leaving without a drop takes the highlight away again and attaches nothing.
    view->dragExited(drag);
    EXPECT_FALSE(view->composeField().dropHighlight());
    // An update is accepted although the drag has left since it entered, so the answer depends on
    // what is carried and not on an earlier call.
    EXPECT_EQ(DragDestination::DragAccept, view->dragUpdated(drag));
    EXPECT_TRUE(view->performDrop(drag));
    EXPECT_FALSE(view->composeField().dropHighlight());
    ASSERT_EQ(1u, view->composeField().contentItems().size());
    EXPECT_EQ(item, view->composeField().contentItems()[0]);
    // The focus is checked after one more frame, not straight after the drop.
    frames(1);
    EXPECT_EQ(&view->composeField().textField(), window.focusLayer());
}
