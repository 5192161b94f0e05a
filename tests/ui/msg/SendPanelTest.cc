// test-labels: msg-mail-ui threads failures-shown
// Send panels in the panel container of a headless window, sending to the
// fake messaging service on loopback: what goes out, when the panel closes,
// drops, the stacking of several panels and logging out.
#include "ui/msg/SendPanel.h"

#include "core/msg/contact/ContactManager.h"
#include "ui/msg/AccountMenu.h"
#include "ui/viewer/DefaultMetadataCell.h"
#include "ui/viewer/PanelContainer.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/DragInfo.h"
#include "ui/widgets/NotificationPanel.h"

#include "support/ConfigText.h"
#include "support/MailUiTesting.h"
#include "support/MessagingServerTesting.h"
#include "support/PreferencesEnvironment.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

// The viewer's controller, whose panel container the metadata panel uses,
// reads its preferences.
::testing::Environment* const preferences = ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

// Fixture for tests that send through a fake messaging service. SetUp logs a user in and puts a
// 600 by 500 panel container in the root layer of the base fixture; the helpers below make
// contacts, open panels and read back what the service received. A click only starts a send: a
// test has to call bed->settle() to get the answer and runFrames() to let a fade pass before it
// looks at the outcome.
class SendPanelTest : public test::MailUiTest {
protected:
    void SetUp() override
    {
        // The base comes first because it prepares the root layer, which the container is added to
        // below.
        MailUiTest::SetUp();
        // After the thumbnail is cached: from here on the service's queue
        // is the program's.
        bed.reset(new test::ServerTestBed);
        user = bed->logIn();
        panels.reset(new PanelContainer);
        panels->setFrame(0, 0, 600, 500);
        root.addChild(panels.get());
        frames(1);
    }
    void TearDown() override
    {
        // The container goes while the root layer, the service and its queue still exist, so jobs
        // left behind by its panels are run by runUntilIdle() below.
        panels.reset();
        // The logout lets the viewer's account views go of their labels;
        // what is let go is deleted by jobs on the service's queue.
        test::MessagingReset::reset();
        // Has to come before bed.reset(), which destroys the queue along with the jobs still in
        // it.
        bed->queue.runUntilIdle();
        bed.reset();
        MailUiTest::TearDown();
    }

    // A contact the service knows under the id; returns its local id.
    TQInt64 contact(uint64_t serverId, const std::wstring& nickname)
    {
        const boost::shared_ptr<Contact> made = boost::make_shared<Contact>();
        made->Id = serverId;
        made->Revision = 1;
        made->Nickname = nickname;
        // The contact goes in as a batch of one through the handler for service objects. Only
        // after that can localIdOf() find the local id, which is what addContact() and a contact
        // drag take.
        DsObjectManager::Objects batch = {made};
        ContactManager::getInstance()->handleDsObjects(batch);
        return ContactManager::getInstance()->localIdOf(serverId);
    }
    // Opens a panel and runs sixty frames, so that the test starts from a panel that has been laid
    // out and drawn. The result is null when the container refuses to open another panel.
    SendPanel* open(float x = 50, float y = 40)
    {
        SendPanel* panel = panels->openSendPanel(Vec2(x, y));
        runFrames();
        return panel;
    }
    // Frames with the program's queue run between them.
    void runFrames(int count = 60)
    {
        // The queue is emptied after each frame, so that what one frame posts has been done before
        // the next is drawn.
        for (int i = 0; i < count; ++i) {
            frames(1);
            bed->queue.runUntilIdle();
        }
    }
    // Copies out the Messages/Send requests in the order the service lists them, leaving out
    // others such as the login. The result is a snapshot: call it again after a further send.
    std::vector<test::FakeMessagingService::Request> sends() const
    {
        std::vector<test::FakeMessagingService::Request> found;
        for (const auto& request : bed->service.requests())
            if (request.type == "Messages" && request.method == "Send")
                found.push_back(request);
        return found;
    }

    // Declared before the container, so that it is destroyed after it even when TearDown has not
    // let go of both.
    std::unique_ptr<test::ServerTestBed> bed;
    std::unique_ptr<PanelContainer> panels;
    uint64_t user = 0;
};

} // namespace

// Follows one message from the fields to the XML on the wire: a known contact goes out as a
// RecipientId, a typed address as a Route, and attachments are nested inside the message.
TEST_F(SendPanelTest, TheServiceGetsTheRecipientsRoutesAndNestedAttachments)
{
    // 7001 is the service's id and appears in the envelope below; the value returned here is the
    // local id, which the recipients field works with.
    const TQInt64 ann = contact(7001, L"Ann");
    SendPanel* panel = open();
    ASSERT_TRUE(panel);
    panel->recipientsField().addContact(ann);
    EXPECT_EQ(L"Ann", panel->recipientsField().cellAt(0)->text());
    panel->recipientsField().textField().setFocused(true);
    type(L"zed@example.com ");
    panel->composeField().textField().setFocused(true);
    type(L"Look <here> & there");
    panel->composeField().addContent(item(L"First"));
    panel->composeField().addContent(item(L"Second"));
    runFrames(2);
    ASSERT_EQ(2u, panel->composeField().contentItems().size());

    clickOn(panel->sendButton());
    // The click has only started the request; the answer comes in during settle(), which is why
    // isSent() is checked after it.
    EXPECT_TRUE(panel->isSending());
    ASSERT_TRUE(bed->settle());
    EXPECT_TRUE(panel->isSent());
    const std::vector<test::FakeMessagingService::Request> sent = sends();
    ASSERT_EQ(1u, sent.size());
    const std::string& envelope = sent[0].envelope;
    const size_t from = envelope.find("<DsObjects>"), to = envelope.find("</DsObjects>");
    ASSERT_NE(std::string::npos, to);
    // The cut keeps the opening tag and stops right before the closing one, so the expected text
    // ends with the two tabs that indent the closing tag.
    std::string data = envelope.substr(from, to - from);
    // Local ids are handed out at run time, so they are blanked to allow a comparison of the whole
    // text.
    data = std::regex_replace(data, std::regex("<LocalId>[0-9]+</LocalId>"), "<LocalId/>");
    // The port of the loopback server can differ between runs and is replaced together with the
    // address.
    data = std::regex_replace(data, std::regex("127\\.0\\.0\\.1:[0-9]+"), "HOST");
    // The attachments keep the order in which they were added, and the typed <, > and & must
    // arrive escaped. The comparison is exact, so a change in element order or indentation fails
    // it too.
    EXPECT_EQ("<DsObjects>\n"
              "\t\t\t<Message>\n"
              "\t\t\t\t<Attachment>\n"
              "\t\t\t\t\t<LocalId/>\n"
              "\t\t\t\t\t<ThumbnailUrls>http://HOST/thumb.png</ThumbnailUrls>\n"
              "\t\t\t\t\t<Title>First</Title>\n"
              "\t\t\t\t</Attachment>\n"
              "\t\t\t\t<Attachment>\n"
              "\t\t\t\t\t<LocalId/>\n"
              "\t\t\t\t\t<ThumbnailUrls>http://HOST/thumb.png</ThumbnailUrls>\n"
              "\t\t\t\t\t<Title>Second</Title>\n"
              "\t\t\t\t</Attachment>\n"
              "\t\t\t\t<Body>Look &lt;here&gt; &amp; there</Body>\n"
              "\t\t\t\t<LocalId/>\n"
              "\t\t\t\t<RecipientId>7001</RecipientId>\n"
              "\t\t\t\t<Route>Email:zed@example.com</Route>\n"
              "\t\t\t</Message>\n"
              "\t\t",
              data);
    EXPECT_EQ(std::string::npos, envelope.find("ThreadId")) << "a new conversation";
    EXPECT_EQ(std::vector<std::string>(), bed->service.problems());
}

// Takes one panel through its possible answers to a click on Send: nothing without a recipient, a
// notice when nobody can be reached, waiting while the request is out, and closing once the
// service has accepted. Later steps build on the state left by the earlier ones.
TEST_F(SendPanelTest, OnlyAMessageTheServiceTookClosesThePanelWithItsNotice)
{
    SendPanel* panel = open();
    clickOn(panel->sendButton());
    EXPECT_FALSE(panel->isSending()) << "no recipient";
    // With no recipient at all the click is simply ignored, without the notice that the next
    // attempt brings up.
    EXPECT_EQ(0.0f, panels->notificationPanel.fadeTarget());

    // A contact the address book no longer holds: nobody to send to.
    panel->recipientsField().addContact(TQInt64(987654));
    // An unknown id still gets a chip; that it leads nowhere shows only when the message is sent.
    ASSERT_EQ(1u, panel->recipientsField().cellCount());
    clickOn(panel->sendButton());
    runFrames();
    EXPECT_FALSE(panel->isSent());
    EXPECT_EQ(1u, panels->sendPanelCount());
    // A fade target of 1 means that the panel is staying; 0 means that it is on its way out.
    EXPECT_EQ(1.0f, panel->fadeTarget());
    EXPECT_EQ(0, bed->sent("Messages/Send"));
    EXPECT_EQ(1.0f, panels->notificationPanel.fadeTarget());
    EXPECT_EQ(L"Your message was not sent.", panels->notificationPanel.firstText());

    // A valid address still in the text field is committed and sent to; the
    // panel waits for the service's answer.
    panel->recipientsField().textField().setFocused(true);
    // The test does not take away the chip of the unknown contact, so this send has one recipient
    // that can be reached beside one that cannot.
    type(L"amy@example.com");
    clickOn(panel->sendButton());
    EXPECT_TRUE(panel->isSending());
    EXPECT_FALSE(panel->isSent());
    EXPECT_EQ(1.0f, panel->fadeTarget());
    clickOn(panel->sendButton()); // on its way: nothing more
    ASSERT_TRUE(bed->settle());
    EXPECT_TRUE(panel->isSent());
    // The panel has begun to fade but no frame has been run since, so it can still be clicked
    // below.
    EXPECT_EQ(0.0f, panel->fadeTarget());
    EXPECT_EQ(1.0f, panels->notificationPanel.fadeTarget());
    EXPECT_EQ(L"Your message has been sent!", panels->notificationPanel.firstText());
    clickOn(panel->sendButton()); // during the fade: nothing more
    // Calls submit() directly, past the button, so the rule that a sent message is not sent twice
    // has to hold there as well.
    panel->submit(&panel->composeField());
    ASSERT_TRUE(bed->settle());
    // Two clicks while sending or fading and one direct submit() have added nothing to the single
    // request.
    EXPECT_EQ(1, bed->sent("Messages/Send"));
    EXPECT_NE(std::string::npos, sends()[0].envelope.find("<Route>Email:amy@example.com</Route>"));

    // Out of the list once its fade has ended, then destroyed.
    const boost::weak_ptr<bool> life = panel->lifeToken();
    // The panel may be destroyed during these frames, so `panel` must not be used after them; the
    // weak pointer to its life token tells whether it is gone.
    runFrames();
    EXPECT_EQ(0u, panels->sendPanelCount());
    EXPECT_TRUE(life.expired());
}

// Checks which field takes a drag by the kinds of data it carries: a contact goes to the
// recipients, a content item to the compose field, and an image alone to neither.
TEST_F(SendPanelTest, ADroppedContactAddsAChipAndAnImageIsRefused)
{
    const TQInt64 bo = contact(7002, L"Bo");
    SendPanel* panel = open();
    DragInfo person;
    person.put(DragInfo::contactType, bo);
    EXPECT_EQ(DragDestination::DragAccept, panel->dragEntered(person));
    // The highlight marks the field that would take the drop, and only that one.
    EXPECT_TRUE(panel->recipientsField().dropHighlight());
    EXPECT_FALSE(panel->composeField().dropHighlight());
    EXPECT_TRUE(panel->performDrop(person));
    EXPECT_FALSE(panel->recipientsField().dropHighlight());
    ASSERT_EQ(1u, panel->recipientsField().cellCount());
    EXPECT_EQ(L"Bo", panel->recipientsField().cellAt(0)->text());

    DragInfo image;
    image.put(DragInfo::imageType, thumbnail);
    // A refusal on entering is not enough: the drop itself has to be refused as well.
    EXPECT_EQ(DragDestination::DragNone, panel->dragEntered(image));
    EXPECT_FALSE(panel->performDrop(image));

    // An item with its thumbnail is an item, not a contact.
    DragInfo both;
    both.put(DragInfo::contentItemType, item(L"Dropped"));
    both.put(DragInfo::imageType, thumbnail);
    // The contact is included to test precedence. If it won over the item, a second chip would
    // appear and the count below would be 2.
    both.put(DragInfo::contactType, bo);
    // This drag was not announced with dragEntered(), so dragUpdated() has to choose the field and
    // set the highlight by itself.
    EXPECT_EQ(DragDestination::DragAccept, panel->dragUpdated(both));
    EXPECT_TRUE(panel->composeField().dropHighlight());
    panel->dragExited(both);
    EXPECT_FALSE(panel->composeField().dropHighlight());
    // The drag has just left the panel, yet the drop is taken: what counts is the data handed in,
    // not an earlier hover.
    EXPECT_TRUE(panel->performDrop(both));
    EXPECT_EQ(1u, panel->recipientsField().cellCount());
    ASSERT_EQ(1u, panel->composeField().contentItems().size());
    EXPECT_EQ(L"Dropped", panel->composeField().contentItems()[0]->getString(L"title"));
}

// Covers placing, the limit of ten, raising by a click and where the focus goes when a panel
// closes. The panels are asked for at the same point, so the offsets come from the container
// alone.
TEST_F(SendPanelTest, PanelsStack5PixelsApartUpToTenAndTheOneBeforeTakesTheKeyboard)
{
    std::vector<SendPanel*> opened;
    for (int i = 0; i < 10; ++i) {
        opened.push_back(panels->openSendPanel(Vec2(30, 20)));
        ASSERT_TRUE(opened.back());
        EXPECT_EQ(30.0f, opened.back()->position.x);
        // The offset grows with the number of panels: the first stands at y = 25, the fourth at 40
        // and the tenth at 70.
        EXPECT_EQ(20.0f + 5.0f * static_cast<float>(i + 1), opened.back()->position.y);
    }
    // The eleventh request gives null and leaves the list as it was, so callers must check the
    // result.
    EXPECT_EQ(nullptr, panels->openSendPanel(Vec2(30, 20)));
    EXPECT_EQ(10u, panels->sendPanelCount());
    EXPECT_EQ(opened.back(), panels->children.back()) << "the newest on top";
    runFrames();

    // Pressing an older panel raises it: its title bar shows above the
    // next one's.
    click(100, 42);
    // At y = 42 the press falls between the top of opened[3] at 20 + 4 * 5 = 40 and that of
    // opened[4] at 45, so opened[3] is the uppermost panel there.
    EXPECT_EQ(opened[3], panels->children.back());

    // Escape closes the panel that has the keyboard, here opened[9], although opened[3] is now on
    // top.
    opened[9]->recipientsField().textField().setFocused(true);
    key(keyEscape);
    runFrames();
    ASSERT_EQ(9u, panels->sendPanelCount());
    // The focus goes to the panel opened before the closed one, not to the raised opened[3].
    EXPECT_EQ(&opened[8]->composeField().textField(), window.focusLayer());
    // The limit counts the panels now open: with nine left there is room for another.
    EXPECT_NE(nullptr, panels->openSendPanel(Vec2(30, 20)));
}

TEST_F(SendPanelTest, LeavingTheLoggedInStateClosesEveryPanel)
{
    open();
    open();
    panels->loginPanel.show();
    runFrames();
    // The signal is emitted by hand to show that a change to the logged-in state leaves send
    // panels alone; only the logout below closes them.
    loginStateChanged.emit(std::wstring(LoginManager::kLoggedIn));
    EXPECT_EQ(2u, panels->sendPanelCount());
    EXPECT_EQ(0.0f, panels->loginPanel.fadeTarget()) << "logged in: the sign-in panel goes";
    LoginManager::getInstance()->logout();
    runFrames(2);
    EXPECT_EQ(0u, panels->sendPanelCount());
}

// This panel opens in the container of the shared UIController, not in the fixture's `panels`, so
// the test has to close it itself.
TEST_F(SendPanelTest, TheMetadataShareOpensOneAtItsPlaceWithTheItem)
{
    PanelContainer* viewerPanels = UIController::instance()->panelContainer();
    const ItemPtr shared = item(L"Shared");
    DefaultMetadataCell cell(shared);
    cell.newMessageButton().performClick(true);
    ASSERT_EQ(1u, viewerPanels->sendPanelCount());
    SendPanel* panel = viewerPanels->sendPanelAt(0);
    const Vec2 place = cell.panelPosition(Vec2());
    EXPECT_EQ(place.x, panel->position.x);
    // The extra 5 is the stacking step of the first panel, added to the place the cell asks for.
    EXPECT_EQ(place.y + 5.0f, panel->position.y);
    // Comparing shared pointers shows that the very same item is attached, not an equal one.
    EXPECT_EQ(std::vector<ItemPtr>{shared}, panel->composeField().contentItems());
    viewerPanels->closeAllSendPanels();
    // The queue belongs to the test bed, so jobs posted by the closing are run while the bed still
    // exists.
    bed->queue.runUntilIdle();
}

TEST_F(SendPanelTest, NewMessageOpensOneAtTheCornerWithTheSelectedItemAndTheRecipientsFocused)
{
    PanelContainer* viewerPanels = UIController::instance()->panelContainer();
    AccountMenu menu;

    // Nothing selected: an empty panel.
    menu.showView(AccountMenu::NewMessageView);
    ASSERT_EQ(1u, viewerPanels->sendPanelCount());
    SendPanel* first = viewerPanels->sendPanelAt(0);
    // The place asked for is (0, 0); the first stacking step moves the panel down to y = 5.
    EXPECT_EQ(0.0f, first->position.x);
    EXPECT_EQ(5.0f, first->position.y);
    EXPECT_TRUE(first->composeField().contentItems().empty());

    const ItemPtr selected = item(L"Selected");
    // The menu is not given the item: it takes what is selected in the controller at the moment
    // the view is shown.
    UIController::instance()->selectItem(selected, false);
    menu.showView(AccountMenu::NewMessageView);
    ASSERT_EQ(2u, viewerPanels->sendPanelCount());
    EXPECT_EQ(std::vector<ItemPtr>{selected}, viewerPanels->sendPanelAt(1)->composeField().contentItems());
    // The selection lives in the shared controller and would otherwise still be there for later
    // tests.
    UIController::instance()->selectItem(ItemPtr(), false);

    viewerPanels->closeAllSendPanels();
    bed->queue.runUntilIdle();
}

TEST_F(SendPanelTest, ASendThatCannotBeMadeLeavesThePanelOpen)
{
    SendPanel* panel = open();
    panel->recipientsField().addAddress(L"amy@example.com");
    // A server setting that is no host name is no service: the send fails
    // on the spot.
    test::applySetting("TQServerRequest", "Server", "no such\thost");
    clickOn(panel->sendButton());
    // No settle() here: the failure has to show without an answer from a service.
    runFrames();
    EXPECT_FALSE(panel->isSent());
    EXPECT_EQ(1u, panels->sendPanelCount());
    EXPECT_EQ(1.0f, panel->fadeTarget());
    EXPECT_EQ(L"Your message was not sent.", panels->notificationPanel.firstText()) << "no sent notice";
    // The user is told twice: the panel reports that the message was not sent, and this separate
    // notice gives the cause.
    EXPECT_EQ(std::vector<std::string>{"No messaging service is configured. [icon.servererr]"}, bed->notices);
    EXPECT_EQ(1u, panel->recipientsField().cellCount()) << "the recipients stay";
}

TEST_F(SendPanelTest, ASendTheServiceFailsKeepsThePanelWithEverythingAndSaysSo)
{
    const TQInt64 ann = contact(7001, L"Ann");
    SendPanel* panel = open();
    panel->recipientsField().addContact(ann);
    panel->recipientsField().addAddress(L"zed@example.com");
    panel->composeField().textField().setFocused(true);
    type(L"Lunch on Friday?");
    panel->composeField().addContent(item(L"Menu"));
    runFrames(2);

    // The fault is meant for one request: the second send below succeeds without it being cleared.
    bed->service.setFault(test::FakeMessagingService::Fault::Errors, 1, "3", "Service says no");
    clickOn(panel->sendButton());
    ASSERT_TRUE(bed->settle());
    runFrames();
    // Unlike a send that cannot be made, this request did reach the service, so it is counted.
    EXPECT_EQ(1, bed->sent("Messages/Send"));
    EXPECT_FALSE(panel->isSent());
    // The sending state has to end with the failure, or the second click below would be ignored as
    // a repeat.
    EXPECT_FALSE(panel->isSending());
    ASSERT_EQ(1u, panels->sendPanelCount());
    EXPECT_EQ(1.0f, panel->fadeTarget());
    // The service's own text is added after the panel's standard sentence.
    EXPECT_EQ(L"Your message was not sent. Service says no", panels->notificationPanel.firstText());
    ASSERT_EQ(2u, panel->recipientsField().cellCount());
    EXPECT_EQ(L"Ann", panel->recipientsField().cellAt(0)->text());
    EXPECT_EQ(L"zed@example.com", panel->recipientsField().cellAt(1)->text());
    EXPECT_EQ(L"Lunch on Friday?", panel->composeField().textField().getText());
    ASSERT_EQ(1u, panel->composeField().contentItems().size());
    EXPECT_EQ(L"Menu", panel->composeField().contentItems()[0]->getString(L"title"));

    // Sent again as it stands once the service answers.
    clickOn(panel->sendButton());
    ASSERT_TRUE(bed->settle());
    EXPECT_TRUE(panel->isSent());
    EXPECT_EQ(2, bed->sent("Messages/Send"));
    EXPECT_EQ(L"Your message has been sent!", panels->notificationPanel.firstText());
    // Index 1 is the repeated send; the failed one stays in the list at index 0.
    EXPECT_NE(std::string::npos, sends()[1].envelope.find("<Body>Lunch on Friday?</Body>"));
}

// One address that cannot be read holds back the whole message, even though Ann could be reached.
TEST_F(SendPanelTest, AMistypedRecipientSendsNothingAndKeepsThePanel)
{
    const TQInt64 ann = contact(7001, L"Ann");
    SendPanel* panel = open();
    panel->recipientsField().addContact(ann);
    panel->recipientsField().textField().setFocused(true);
    // The part after the @ has no dot, so the text is refused as an address and does not become a
    // chip.
    type(L"amy@examplecom");
    panel->composeField().textField().setFocused(true);
    type(L"Hello");
    clickOn(panel->sendButton());
    // Any request made by mistake would come in here, which gives the count of 0 below its
    // meaning.
    ASSERT_TRUE(bed->settle());
    runFrames();
    EXPECT_EQ(0, bed->sent("Messages/Send"));
    EXPECT_FALSE(panel->isSending());
    EXPECT_FALSE(panel->isSent());
    EXPECT_EQ(1u, panels->sendPanelCount());
    EXPECT_EQ(1.0f, panel->fadeTarget());
    ASSERT_EQ(1u, panel->recipientsField().cellCount());
    EXPECT_EQ(L"Ann", panel->recipientsField().cellAt(0)->text());
    EXPECT_EQ(L"amy@examplecom", panel->recipientsField().textField().getText()) << "kept to be mended";
    EXPECT_EQ(L"Hello", panel->composeField().textField().getText());
    EXPECT_EQ(L"Your message was not sent. \"amy@examplecom\" is not an e-mail address.",
              panels->notificationPanel.firstText());
}

// Tries the three ways an item gets into a message, which are a direct call, a drop and New
// Message with a selection, and then reads what went over the wire.
TEST_F(SendPanelTest, AnItemOfALocalFolderIsRefusedAtAttachTimeAndNoPathIsSent)
{
    const std::wstring path = L"file:///home/ann.lee/Pictures/holiday/beach.jpg";
    ItemPtr local = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>());
    // The same path is put into the id, the link and both URL lists, so that a leak through any
    // one of these fields shows up in the search at the end.
    local->setString(L"id", path);
    local->setString(L"weblink", path);
    local->setString(L"title", L"beach.jpg");
    local->setStringList(L"thumbnailUrls", {path});
    local->setStringList(L"hiResContentUrls", {path});
    NotificationPanel* notices = UIController::instance()->notificationPanel();

    SendPanel* panel = open();
    EXPECT_FALSE(panel->composeField().addContent(local));
    DragInfo dropped;
    dropped.put(DragInfo::contentItemType, local);
    EXPECT_FALSE(panel->performDrop(dropped));
    EXPECT_TRUE(panel->composeField().contentItems().empty());
    // The refusal is announced in the controller's notification panel, not in that of the
    // fixture's container.
    EXPECT_EQ(MessageComposeField::kLocalFileRefused, notices->firstText());

    // New Message with the local item selected opens a panel without it.
    PanelContainer* viewerPanels = UIController::instance()->panelContainer();
    UIController::instance()->selectItem(local, false);
    AccountMenu menu;
    menu.showView(AccountMenu::NewMessageView);
    UIController::instance()->selectItem(ItemPtr(), false);
    // The refused item does not keep the panel from opening; it merely opens without an
    // attachment.
    ASSERT_EQ(1u, viewerPanels->sendPanelCount());
    EXPECT_TRUE(viewerPanels->sendPanelAt(0)->composeField().contentItems().empty());
    viewerPanels->closeAllSendPanels();
    bed->queue.runUntilIdle();

    // What is sent beside it names no local file.
    panel->recipientsField().addAddress(L"zed@example.com");
    panel->composeField().addContent(item(L"Web"));
    clickOn(panel->sendButton());
    ASSERT_TRUE(bed->settle());
    EXPECT_TRUE(panel->isSent());
    ASSERT_EQ(1u, sends().size());
    // Looks through the requests of other types too, such as the login, since a path could leave
    // by any of them.
    for (const test::FakeMessagingService::Request& request : bed->service.requests()) {
        EXPECT_EQ(std::string::npos, request.envelope.find("file:")) << request.type << "/" << request.method;
        EXPECT_EQ(std::string::npos, request.envelope.find("ann.lee")) << request.type << "/" << request.method;
    }
}
