// test-labels: msg-mail-ui threads
// The people list of the account menu in a recording window: the contacts
// filtered by the search, the count badge, clicks and drags on a row, drops
// on it, and which pictures a row fetches.
#include "ui/msg/PeopleListView.h"

#include "core/msg/contact/Contact.h"
#include "core/msg/contact/ContactManager.h"
#include "feeds/ContentItem.h"
#include "platform/shim/msg/IdleWait.h"
#include "render/BitmapManager.h"
#include "render/FtFont.h"
#include "ui/msg/DirectoryListView.h"
#include "ui/msg/PeopleListCell.h"
#include "ui/msg/SendPanel.h"
#include "ui/viewer/PanelContainer.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/DragInfo.h"
#include "ui/widgets/DragPane.h"

#include "support/AttachmentTesting.h"
#include "support/ConfigText.h"
#include "support/MessagingTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/TestClock.h"
#include "support/WidgetHarness.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

// The viewer's controller, which opens the send panels, reads its
// preferences.
::testing::Environment* const preferences = ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

// The colour in which the tests draw their own badge and title texts, to compare them with the
// ones the views made.
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// False when either bitmap is missing, even if both are, so a view that drew nothing cannot pass
// for a match.
bool samePixels(const BitmapRef& a, const BitmapRef& b)
{
    if (!a || !b || a->width() != b->width() || a->height() != b->height())
        return false;
    // Goes row by row, since the strides may differ and the padding after a row's pixels is not
    // part of the picture. Each pixel takes four bytes.
    for (int y = 0; y < static_cast<int>(a->height()); ++y)
        if (std::memcmp(a->pixels() + y * a->stride(), b->pixels() + y * b->stride(), a->width() * 4) != 0)
            return false;
    return true;
}

// Keeps a people list in a recording window, together with the viewer's controller that opens the
// send panels and runs the drags. Contacts enter through the contact manager under server ids,
// while the rows are keyed by local ids, so the tests translate between the two before they look
// for a row. Clicks go through the harness as mouse input; drops are called on the cell directly,
// and both are judged by the panels the controller then holds. The controller is shared by all the
// tests, so every test must leave it without a drag or an open panel.
class PeopleListTest : public ::testing::Test {
protected:
    PeopleListTest() : controller(UIController::instance()) {}
    ~PeopleListTest() override
    {
        // The drag and the panels are ended first, because the controller outlives this fixture
        // and would carry them into the next test.
        controller->dragPane()->endDrag();
        controller->panelContainer()->closeAllSendPanels();
        view.reset();
        // The dropped item's thumbnail download fails before the queue goes.
        BitmapManager& manager = BitmapManager::instance();
        // All three counts have to reach zero: downloads running, downloads waiting and work
        // outside the queue. Any one left could still post to the queue after it is gone.
        EXPECT_TRUE(test::runQueueUntil(h.queue, [&] {
            return manager.inFlightCount() == 0 && manager.pendingCount() == 0 && shim::outsideWorkCount() == 0;
        }));
        // Runs whatever the last finished download has queued.
        h.queue.runUntilIdle();
    }

    // Logs in with contacts "Ann01" to "Ann15" and "Bob01" to "Bob05", then
    // opens the list.
    void openWithContacts()
    {
        test::logIn(1000);
        // The contact manager is loaded after the login and before any contacts are handed to it.
        ContactManager::getInstance()->load(true);
        DsObjectManager::Objects people;
        // Server ids run from 2001 to 2020. The first fifteen are Ann, and i = 16 becomes Bob01
        // because 16 - 15 is 1.
        for (int i = 1; i <= 20; ++i) {
            // Five characters and the terminator need six places, so eight are enough for these
            // names.
            wchar_t name[8];
            std::swprintf(name, 8, L"%ls%02d", i <= 15 ? L"Ann" : L"Bob", i <= 15 ? i : i - 15);
            people.push_back(test::sentContact(2000 + i, name));
        }
        ContactManager::getInstance()->handleDsObjects(people);
        open();
    }
    // Also used without a login, when there are no contacts to show.
    void open()
    {
        view.reset(new PeopleListView);
        h.root.addChild(view.get());
        view->showAt(10, 10);
        // 0.4 seconds in all, so that the view has opened before rows are looked up or clicked.
        for (int i = 0; i < 40; ++i)
            h.frame(0.01);
    }
    // Turns the id the service uses into the one that rows, drags and panels carry.
    TQInt64 contact(uint64_t serverId) const { return ContactManager::getInstance()->localIdOf(TQInt64(serverId)); }
    PeopleListCell* cellOf(const TQInt64& contactId)
    {
        // Null when the key has no cell or the cell is of another kind, so callers check it before
        // use.
        return dynamic_cast<PeopleListCell*>(view->listView().cellForKey(contactId.value()));
    }
    // The row's middle in window pixels.
    Vec2 middleOf(Layer2D& layer)
    {
        const Vec2 world = layer.localToWindow(layer.bounds.width / 2.0f, layer.bounds.height / 2.0f);
        return h.window.worldToPixels(world.x, world.y);
    }
    bool badgeShows(size_t count)
    {
        // The expected badge is drawn with the same font size and colour, and the pixels are
        // compared, since the view offers its count only as a picture.
        const BitmapRef expected =
            FtFont::get(0, 10, 0, FT_ENCODING_UNICODE)->renderText(std::to_wstring(count), kWhite, 0);
        return samePixels(view->countBitmap(), expected);
    }
    std::vector<std::wstring> titles()
    {
        std::vector<std::wstring> shown;
        for (size_t i = 0; i < view->listView().rowCount(); ++i) {
            // A row whose contact the manager does not know becomes "?" instead of stopping the
            // test, so it shows up in the comparison.
            const boost::shared_ptr<Contact> found = ContactManager::getInstance()->get(TQInt64(view->listView().keyAt(i)));
            shown.push_back(found ? found->displayName() : L"?");
        }
        return shown;
    }
    size_t openPanels() const { return controller->panelContainer()->sendPanelCount(); }
    SendPanel* newestPanel() const
    {
        const PanelContainer* panels = controller->panelContainer();
        // Panels are kept in the order they were opened, so the last one is the newest. Null when
        // none is open, which also keeps the index from wrapping below zero.
        return panels->sendPanelCount() ? panels->sendPanelAt(panels->sendPanelCount() - 1) : nullptr;
    }
    // The newest panel is addressed to the contact alone and holds the item,
    // or nothing.
    ::testing::AssertionResult newestPanelHolds(const TQInt64& contactId, const boost::shared_ptr<ContentItem>& item)
    {
        SendPanel* panel = newestPanel();
        if (!panel)
            return ::testing::AssertionFailure() << "no panel";
        ContactListField& recipients = panel->recipientsField();
        // The count is tested first, so cell 0 is read only when it exists.
        if (recipients.cellCount() != 1 || recipients.cellAt(0)->contactId() != contactId)
            return ::testing::AssertionFailure() << recipients.cellCount() << " recipients";
        const std::vector<boost::shared_ptr<ContentItem>> expected =
            item ? std::vector<boost::shared_ptr<ContentItem>>{item} : std::vector<boost::shared_ptr<ContentItem>>{};
        // Compares the pointers in order, so an equal copy of the item would not pass.
        if (panel->composeField().contentItems() != expected)
            return ::testing::AssertionFailure() << panel->composeField().contentItems().size() << " items";
        return ::testing::AssertionSuccess();
    }

    // Declared before the view, so the layer tree and the queue outlive it even if the
    // destructor's explicit reset were dropped.
    test::WidgetHarness h{600, 700};
    test::MessagingReset reset;
    // Not owned: it points to the controller's single instance.
    UIController* controller;
    std::unique_ptr<PeopleListView> view;
};

} // namespace

TEST_F(PeopleListTest, NobodyLoggedInListsNothingAndShowsNoBadge)
{
    open();
    EXPECT_EQ(0u, view->listView().rowCount());
    // Without any rows there is no badge at all, rather than one that says 0.
    EXPECT_FALSE(view->countBitmap());
}

TEST_F(PeopleListTest, SearchRefiltersScrollsToTheTopAndCountsInTheBadge)
{
    openWithContacts();
    // The user's own contact comes first.
    ASSERT_EQ(21u, view->listView().rowCount());
    EXPECT_EQ(L"Me", titles().front());
    EXPECT_TRUE(badgeShows(21));
    EXPECT_FLOAT_EQ(40.0f, view->listView().rowHeightOf(view->listView().keyAt(3)));

    // Jumps without animation, so that the list is really scrolled when the search begins;
    // otherwise the return to the top would prove nothing.
    view->listView().scrollLayer().scrollTo(300.0f, false);
    h.frame();
    ASSERT_GT(view->listView().scrollOffset(), 0.0f);

    view->searchField().setFocused(true);
    // Typed in small letters, so the match with "Bob01" has to ignore case.
    h.type(L"bob");
    EXPECT_EQ((std::vector<std::wstring>{L"Bob01", L"Bob02", L"Bob03", L"Bob04", L"Bob05"}), titles());
    EXPECT_TRUE(badgeShows(5));
    // The offset is read after a frame, while the rows and the badge are already right straight
    // after the typing.
    h.frame();
    EXPECT_EQ(0.0f, view->listView().scrollOffset());

    // The search is now "bobx", which fits no name.
    h.type(L"x");
    EXPECT_EQ(0u, view->listView().rowCount());
    EXPECT_FALSE(view->countBitmap());

    // The clear button brings everyone back.
    view->clearButton().performClick(true);
    EXPECT_EQ(21u, view->listView().rowCount());
    EXPECT_TRUE(badgeShows(21));
}

TEST_F(PeopleListTest, NewContactsRefillTheListAtOnce)
{
    openWithContacts();
    DsObjectManager::Objects more{test::sentContact(3001, L"Cid")};
    ContactManager::getInstance()->handleDsObjects(more);
    // No frame is drawn in between, so the list must refill during the call that brings the
    // contacts.
    EXPECT_EQ(22u, view->listView().rowCount());
    EXPECT_TRUE(badgeShows(22));
}

TEST_F(PeopleListTest, ADragLeftOrOfAtMostFivePixelsIsAClick)
{
    openWithContacts();
    PeopleListCell* cell = cellOf(contact(2001));
    ASSERT_TRUE(cell);
    // Taken once, as the row does not move between the cases.
    const Vec2 at = middleOf(*cell);
    // Only movement to the right can start a drag. Five pixels still count as a click and six do
    // not, while 40 to the left remain a click.
    const struct {
        const char* what;
        float dx;
        bool click;
    } cases[] = {
        {"no movement", 0.0f, true},
        {"left", -40.0f, true},
        {"five pixels right", 5.0f, true},
        {"six pixels right", 6.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The drag left by an earlier case would otherwise be found by the check for drag
        // information below.
        controller->dragPane()->endDrag();
        // Panels from earlier cases stay open, so the difference is checked and not the total.
        const size_t before = openPanels();
        h.press(at.x, at.y);
        h.dragTo(at.x + c.dx, at.y);
        h.release();
        h.frame();
        EXPECT_EQ(before + (c.click ? 1 : 0), openPanels());
        if (c.click) {
            EXPECT_TRUE(newestPanelHolds(contact(2001), boost::shared_ptr<ContentItem>()));
        }
        const DragInfo* drag = controller->dragPane()->dragInfo();
        // Exactly one of the two happens: either a panel opens or the drag pane holds something.
        EXPECT_EQ(!c.click, drag != nullptr);
        if (drag && !c.click) {
            // The contact under the contact type only; the image is a copy
            // of the row that takes no hits.
            EXPECT_EQ(1u, drag->size());
            // The value is looked up by type as well as by key; the drag carries the local id.
            const TQInt64* carried = drag->find<TQInt64>(DragInfo::contactType);
            ASSERT_TRUE(carried);
            EXPECT_EQ(contact(2001), *carried);
        }
    }
}

TEST_F(PeopleListTest, OnlyADroppedItemIsTakenByARow)
{
    openWithContacts();
    PeopleListCell* cell = cellOf(contact(2002));
    ASSERT_TRUE(cell);
    // Its thumbnail is not known to fail before its download ends.
    const boost::shared_ptr<ContentItem> item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>());
    // The thumbnail points to the local machine, and nothing needs to answer there. The fixture's
    // destructor waits until the download has ended.
    item->setStringList(L"thumbnailUrls", {L"http://127.0.0.1:9/none.png"});

    DragInfo contactDrag;
    contactDrag.put(DragInfo::contactType, contact(2003));
    DragInfo imageDrag;
    imageDrag.put(DragInfo::imageType, BitmapRef());
    DragInfo emptyItemDrag;
    // The right type with an empty pointer: the row must look at the item itself and not only at
    // the type.
    emptyItemDrag.put(DragInfo::contentItemType, boost::shared_ptr<ContentItem>());
    // Refusal is checked for both calls, because performDrop can be reached here without
    // dragEntered having accepted anything.
    for (const DragInfo* refused : {&contactDrag, &imageDrag, &emptyItemDrag}) {
        EXPECT_EQ(DragDestination::DragNone, cell->dragEntered(*refused));
        EXPECT_FALSE(cell->dropHighlight());
        EXPECT_FALSE(cell->performDrop(*refused));
        EXPECT_EQ(0u, openPanels());
    }

    DragInfo itemDrag;
    itemDrag.put(DragInfo::contentItemType, item);
    EXPECT_EQ(DragDestination::DragAccept, cell->dragEntered(itemDrag));
    EXPECT_TRUE(cell->dropHighlight());
    EXPECT_TRUE(cell->performDrop(itemDrag));
    // A finished drop gets no dragExited, so performDrop has to clear the highlight itself.
    EXPECT_FALSE(cell->dropHighlight());
    ASSERT_EQ(1u, openPanels());
    EXPECT_TRUE(newestPanelHolds(contact(2002), item));
}

TEST_F(PeopleListTest, ClicksAndDropsOpenNoEleventhPanel)
{
    openWithContacts();
    PeopleListCell* cell = cellOf(contact(2003));
    ASSERT_TRUE(cell);
    const boost::shared_ptr<ContentItem> item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>());
    DragInfo itemDrag;
    itemDrag.put(DragInfo::contentItemType, item);
    const Vec2 at = middleOf(*cell);
    // Each click opens another panel for the same contact; an open one is not reused.
    for (int i = 0; i < 10; ++i)
        h.click(at.x, at.y);
    ASSERT_EQ(10u, openPanels());
    // Kept to show that the further click and drop neither replace the newest panel nor open one
    // in its place.
    SendPanel* tenth = newestPanel();
    h.click(at.x, at.y);
    EXPECT_TRUE(cell->performDrop(itemDrag)) << "the row takes the item either way";
    EXPECT_EQ(10u, openPanels());
    EXPECT_EQ(tenth, newestPanel());
}

TEST_F(PeopleListTest, ARowFetchesOnlyWebPicturesAndIconsUnderTheIconFolder)
{
    test::logIn(1000);
    ContactManager::getInstance()->load(true);
    // None of these is a web address, so no row may end up with a picture from them. The empty one
    // stands for a contact without a photo.
    const struct {
        const char* what;
        std::wstring photo;
    } photos[] = {
        {"a local file", L"file:///etc/passwd"},
        {"a local path", L"/home/user/me.png"},
        {"a script", L"javascript:alert(1)"},
        {"none", L""},
    };
    uint64_t id = 4000;
    for (const auto& c : photos) {
        SCOPED_TRACE(c.what);
        const boost::shared_ptr<Contact> made = test::sentContact(++id, L"Pat");
        // Set before the contact is handed over, so the manager takes it in with the address
        // already in place.
        made->PhotoUrl = c.photo;
        DsObjectManager::Objects batch{made};
        ContactManager::getInstance()->handleDsObjects(batch);
        // A cell made on its own, without a list, is enough to see what it would load for the
        // contact.
        PeopleListCell cell(nullptr, contact(id));
        EXPECT_EQ(L"Pat", cell.title());
        EXPECT_FALSE(cell.avatar().loader().bitmap);
        EXPECT_FALSE(cell.serviceIcon());
    }

    // Without a folder of service icons none is fetched.
    EXPECT_EQ(L"", PeopleListCell::serviceIconUrl(L"mail.png"));
    const boost::shared_ptr<Contact> withIcon = test::sentContact(++id, L"Ivy");
    withIcon->Icon = L"mail.png";
    DsObjectManager::Objects batch{withIcon};
    ContactManager::getInstance()->handleDsObjects(batch);
    EXPECT_FALSE(PeopleListCell(nullptr, contact(id)).serviceIcon());

    // From here on the icons have a folder. Its address is given without a slash at the end, and
    // the expected base shows that one is added.
    test::applyConfigText("<Tesvara><PeopleListCell><ServiceIcons>https://images.example.com/service-icons"
                          "</ServiceIcons></PeopleListCell></Tesvara>");
    const std::wstring base = L"https://images.example.com/service-icons/";
    EXPECT_EQ(base + L"mail.png", PeopleListCell::serviceIconUrl(L"mail.png"));
    // One segment, whatever the service sends.
    EXPECT_EQ(base + L"..%2F..%2Fadmin%3Fx%3D1", PeopleListCell::serviceIconUrl(L"../../admin?x=1"));
    EXPECT_EQ(base + L"a%20b%23c", PeopleListCell::serviceIconUrl(L"a b#c"));
    // Escaping leaves dots as they are, so "." and ".." would still name a folder. They give no
    // address at all, like an empty name.
    for (const wchar_t* none : {L"", L".", L".."})
        EXPECT_EQ(L"", PeopleListCell::serviceIconUrl(none)) << toUtf8(none);
    // The configuration is shared by the whole program, so the folder is taken away again for the
    // tests that follow.
    test::applyConfigText("<Tesvara/>");

    // An id the manager does not know still gives a usable cell, whose title says so; the line
    // break is part of the text.
    PeopleListCell unknown(nullptr, TQInt64(999999));
    EXPECT_EQ(L"Contact::Id unknown\n", unknown.title());
}

TEST(DirectoryListView, FavoritesAndPlacesShowOnlyTheirTitleAndSearchOnNoBackground)
{
    test::WidgetHarness h{600, 700};
    FavoritesListView favorites;
    PlacesListView places;
    // Drawn at size 13 and compared by pixels, as the views give their titles only as bitmaps.
    const BitmapRef favoritesTitle = FtFont::get(0, 13, 0, FT_ENCODING_UNICODE)->renderText(L"Favorites", kWhite, 0);
    const BitmapRef placesTitle = FtFont::get(0, 13, 0, FT_ENCODING_UNICODE)->renderText(L"Places", kWhite, 0);
    EXPECT_TRUE(samePixels(favorites.titleBitmap(), favoritesTitle));
    EXPECT_TRUE(samePixels(places.titleBitmap(), placesTitle));
    // The casts give both pointers the one common type that a braced list in a range-for needs.
    for (AccountMenuView* view : {static_cast<AccountMenuView*>(&favorites), static_cast<AccountMenuView*>(&places)}) {
        EXPECT_EQ(PanelLayer::StyleNone, view->style());
        EXPECT_TRUE(view->isSearchVisible());
        EXPECT_TRUE(view->closeButton());
    }
}
