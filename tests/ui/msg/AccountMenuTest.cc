// test-labels: msg-account-ui
// The account menu in a recording window under the test clock: its entries
// and the views they open, the unread badge, and its slide on the login
// state.
#include "ui/msg/AccountMenu.h"

#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/login/LoginManager.h"
#include "render/FtFont.h"
#include "render/LayerEvent.h"
#include "support/AttachmentTesting.h"
#include "support/MessagingTesting.h"
#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tesvara;
using tesvara::test::DrawCall;
using tesvara::test::WidgetHarness;

namespace {

// Drives the account menu through a widget harness with scripted clicks, keys and frames, then
// checks its open views, selected entry, unread badge and slide. MenuBed places the menu as the
// display would, and its helpers turn an entry's tag into a click, deliver unread mail and capture
// one frame's drawing. Opening a view needs a logged-in user, so tests that use one log in first.
// State such as the current view changes at once, while alpha and position follow over frames,
// which is why many checks come after settling.
const uint64_t kMe = 1000, kAnn = 1002;
const float kTop = 30.0f;

const float kWhite[4] = {1, 1, 1, 1};

::testing::AssertionResult at(const Vec2& actual, float x, float y)
{
    // The comparison is exact, so expected values must be built from the same float sums as the
    // menu's own. A mismatch prints both points.
    if (actual.x == x && actual.y == y)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << x << ", " << y
                                         << ")";
}

// A drawing call with its top-left corner there, in its layer's coordinates.
bool drewAt(const std::vector<DrawCall>& calls, float x, float y)
{
    for (const DrawCall& call : calls)
        if (call.bitmap && call.quad.corners[3].x == x && call.quad.corners[3].y == y)
            return true;
    return false;
}

bool hidden(const Layer& layer)
{
    return (layer.flags & Layer::hidden) != 0;
}

// The menu at (0, 30) of a harness, as the heads-up display places it.
struct MenuBed {
    // The queue runs and frames pass before a test starts, so anything set off by adding the menu
    // has finished and tests begin from a still, logged-out menu.
    MenuBed()
    {
        h.root.addChild(&menu);
        menu.position = Vec3(0, kTop, 0);
        h.queue.runUntilIdle();
        settle();
    }
    // Takes the menu out of the root layer while both still exist, before the members are
    // destroyed.
    ~MenuBed() { menu.removeFromParent(); }

    // Forty frames of 0.01 s make 0.4 s, longer than the 0.3 s slide, so a fade started before the
    // call has ended when it returns.
    void settle()
    {
        for (int i = 0; i < 40; ++i)
            h.frame(0.01);
    }
    void logIn()
    {
        test::logIn(kMe);
        settle();
    }
    // The middle of an entry's row, in window pixels.
    Vec2 row(int tag)
    {
        // The top of row 1 serves as the height of a row, and half of it leads to the middle. The
        // 5 is the side menu's own offset inside the menu, added to the menu's top at 30.
        const int index = menu.sideMenu().indexOfTag(tag);
        const float step = menu.sideMenu().itemY(1);
        return Vec2(20.0f, kTop + 5.0f + menu.sideMenu().itemY(index) + step / 2.0f);
    }
    void click(int tag)
    {
        const Vec2 at = row(tag);
        h.click(at.x, at.y);
    }
    // Unread mail from Ann in that many threads.
    void receiveUnread(int threads)
    {
        // Both managers are loaded and Ann is known before her messages arrive. Each message goes
        // into a thread of its own: for 3, messages 101 to 103 land in threads 1 to 3, so the
        // unread count equals the argument. Running the queue finishes the work this posts.
        ContactManager::getInstance()->load(true);
        MessageManager::getInstance()->load(true);
        DsObjectManager::Objects people{test::sentContact(kAnn, L"Ann")};
        ContactManager::getInstance()->handleDsObjects(people);
        DsObjectManager::Objects messages;
        for (int i = 1; i <= threads; ++i)
            messages.push_back(test::sentMessage(100 + i, i, 100, kAnn, kMe, {}));
        DsObjectManager::saveObjects(messages);
        h.queue.runUntilIdle();
    }
    std::vector<DrawCall> drawn()
    {
        // Earlier calls are dropped first so that the result holds one frame only, and the redraw
        // is requested so that a menu at rest is drawn too. The clock moves on by 0.01 s.
        h.window.clearCalls();
        h.window.requestRedraw();
        h.frame(0.01);
        return h.window.calls;
    }
    std::vector<AccountMenuView*> stack() const { return menu.viewStack(); }

    // The order of these members matters: the menu is built last and destroyed first, so the
    // harness with its window and queue outlives it.
    WidgetHarness h{800, 700};
    test::MessagingReset reset;
    AccountMenu menu;
};

} // namespace

TEST(AccountMenu, InboxWhilePeopleIsOpenSwapsTheViewsBesideTheirRows)
{
    MenuBed b;
    b.logIn();
    const float menuWidth = b.menu.sideMenu().bounds.width;
    b.click(AccountMenu::PeopleView);
    EXPECT_EQ(AccountMenu::PeopleView, b.menu.view());
    ASSERT_EQ((std::vector<AccountMenuView*>{&b.menu.peopleView()}), b.stack());
    EXPECT_TRUE(b.menu.peopleView().isActive());
    // A view's home is 5 to the right of the side menu and 6 below the top of its entry's row,
    // here row 2. The inbox view below uses row 1.
    EXPECT_TRUE(at(b.menu.peopleView().homePosition(), menuWidth + 5, b.menu.sideMenu().itemY(2) + 6));
    b.settle();
    EXPECT_EQ(1.0f, b.menu.peopleView().alpha);

    b.click(AccountMenu::InboxView);
    EXPECT_EQ(AccountMenu::InboxView, b.menu.view());
    EXPECT_EQ(1, b.menu.sideMenu().selectedIndex());
    EXPECT_EQ((std::vector<AccountMenuView*>{&b.menu.mailView()}), b.stack());
    EXPECT_FALSE(b.menu.peopleView().isActive());
    // The people view has already left the stack but is still on screen. Only its fade target
    // shows that it is closing, and it is hidden once the frames have run.
    EXPECT_EQ(0.0f, b.menu.peopleView().fadeTarget()) << "the people view fades out";
    EXPECT_TRUE(b.menu.mailView().isActive());
    EXPECT_TRUE(at(b.menu.mailView().homePosition(), menuWidth + 5, b.menu.sideMenu().itemY(1) + 6));
    ASSERT_TRUE(b.menu.mailView().titleBitmap());
    b.settle();
    EXPECT_TRUE(hidden(b.menu.peopleView()));
    EXPECT_EQ(AccountMenu::InboxView, b.menu.view()) << "the inactive view's fade-out closes nothing";

    // "Inbox" again without moving: released, it closes the view.
    b.click(AccountMenu::InboxView);
    EXPECT_EQ(AccountMenu::NoView, b.menu.view());
    EXPECT_TRUE(b.stack().empty());
    EXPECT_EQ(-1, b.menu.sideMenu().selectedIndex());
    EXPECT_EQ(0.0f, b.menu.mailView().fadeTarget());
}

TEST(AccountMenu, ASecondViewStacksBelowAndRightOfTheFirst)
{
    MenuBed b;
    b.logIn();
    b.menu.showView(AccountMenu::PeopleView);
    // Unlike showView, pushing keeps the people view open and current, and the mail view lands on
    // top without becoming active.
    b.menu.pushView(&b.menu.mailView());
    const Vec2 first = b.menu.peopleView().homePosition();
    EXPECT_TRUE(at(b.menu.mailView().homePosition(), first.x + 5, first.y + 25));
    b.settle();

    // Closing the inactive top view leaves the view below alone.
    b.h.window.setFocusLayer(&b.menu.mailView().searchField());
    // The key goes to the focused layer, so focusing the mail view's search field is what directs
    // Escape to that view.
    b.h.key(keyEscape);
    b.settle();
    EXPECT_TRUE(hidden(b.menu.mailView()));
    EXPECT_FALSE(hidden(b.menu.peopleView()));
    EXPECT_EQ(AccountMenu::PeopleView, b.menu.view());

    // The active view's close button closes the menu's views.
    b.menu.showView(AccountMenu::NoView);
    // The menu was emptied just before, so this opens the people view alone, without the one
    // stacked earlier.
    b.menu.showView(AccountMenu::PeopleView);
    b.settle();
    Button* close = b.menu.peopleView().closeButton();
    const Rect button = close->frame();
    const Vec2 home = b.menu.peopleView().homePosition();
    // The button's frame is relative to its view and the view's home to the menu, so both are
    // added up, with the menu's top for y. The menu stands at x 0 and adds nothing there.
    b.h.click(home.x + button.x + button.width / 2, kTop + home.y + button.y + button.height / 2);
    EXPECT_EQ(AccountMenu::NoView, b.menu.view());
    EXPECT_TRUE(b.stack().empty());
    b.settle();
    EXPECT_TRUE(hidden(b.menu.peopleView()));

    // Escape in the active view ends in the same, once it has faded out.
    b.menu.showView(AccountMenu::InboxView);
    b.settle();
    b.h.window.setFocusLayer(&b.menu.mailView().searchField());
    b.h.key(keyEscape);
    // Unlike the close button, Escape leaves the view current until its fade ends, so it is
    // checked both before and after settling.
    EXPECT_EQ(AccountMenu::InboxView, b.menu.view());
    b.settle();
    EXPECT_EQ(AccountMenu::NoView, b.menu.view());
    EXPECT_TRUE(b.stack().empty());
    EXPECT_EQ(-1, b.menu.sideMenu().selectedIndex());
}

TEST(AccountMenu, LoggedOutNoViewOpensAndNewMessageLeavesNoneOpen)
{
    MenuBed b;
    // A refused view must not leave its entry selected either, hence the check for index -1 after
    // each kind.
    for (int kind : {AccountMenu::InboxView, AccountMenu::PeopleView, AccountMenu::NewMessageView}) {
        b.menu.showView(kind);
        EXPECT_EQ(AccountMenu::NoView, b.menu.view()) << kind;
        EXPECT_TRUE(b.stack().empty());
        EXPECT_EQ(-1, b.menu.sideMenu().selectedIndex());
    }
    b.logIn();
    b.menu.showView(AccountMenu::PeopleView);
    // A new message has no view in the stack: choosing it closes the people view and leaves no
    // entry selected.
    b.click(AccountMenu::NewMessageView);
    EXPECT_EQ(AccountMenu::NoView, b.menu.view());
    EXPECT_TRUE(b.stack().empty());
    EXPECT_EQ(-1, b.menu.sideMenu().selectedIndex());
}

TEST(AccountMenu, TheBadgeShowsTheUnreadCountOnABackgroundThatFitsIt)
{
    struct Case {
        float textWidth;
        float width;
    };
    // The widths follow text + max(text + 5, 10). A text of 4 takes the minimum, 4 + 10 = 14, and
    // one of 12 gives 12 + 17 = 29. The two cases meet at 5, which gives 15.
    for (const Case& c : {Case{0, 10}, Case{4, 14}, Case{4.5f, 14.5f}, Case{5, 15}, Case{12, 29}})
        EXPECT_EQ(c.width, AccountMenu::badgeWidth(c.textWidth)) << "text " << c.textWidth;

    MenuBed b;
    b.logIn();
    const float y = b.menu.sideMenu().itemY(1) + 12;
    EXPECT_FALSE(b.menu.badgeBitmap()) << "nothing unread";
    EXPECT_FALSE(drewAt(b.drawn(), 50, y));

    b.receiveUnread(3);
    const BitmapRef badge = b.menu.badgeBitmap();
    ASSERT_TRUE(badge);
    // The expected width is measured by rendering the same digit here, so the test does not depend
    // on a fixed glyph size.
    const float three = FtFont::get(0, 10, 0, FT_ENCODING_UNICODE)->renderText(L"3", kWhite, 0)->width();
    EXPECT_EQ(three, badge->width());

    // Drawn beside "Inbox": its background, then the count over it.
    const float w = badge->width();
    // Repeats the padding behind the badge width. The count starts half of it, rounded down, from
    // the left edge at 50: a width of 5 pads by 10 and starts at 55, one of 12 pads by 17 and
    // starts at 58.
    const float pad = std::max(w + 5, 10.0f);
    const std::vector<DrawCall> calls = b.drawn();
    // The number of calls stands for "not found", which the fatal check after the loop catches
    // before the index is used.
    size_t count = calls.size();
    float left = 1e9f, right = -1e9f;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].bitmap == badge.get())
            count = i;
    }
    ASSERT_LT(count, calls.size());
    EXPECT_EQ(50 + std::floor(pad / 2), calls[count].quad.corners[3].x);
    EXPECT_EQ(y, calls[count].quad.corners[3].y);
    // The three background pieces right before the count.
    ASSERT_GE(count, 3u);
    // The pieces are measured together: their leftmost and rightmost edges must span exactly the
    // badge's width. The check above keeps the unsigned start of this loop from wrapping below
    // zero.
    for (size_t i = count - 3; i < count; ++i) {
        left = std::min(left, calls[i].quad.corners[3].x);
        right = std::max(right, calls[i].quad.corners[1].x);
    }
    EXPECT_EQ(50, left);
    EXPECT_EQ(50 + AccountMenu::badgeWidth(w), right);

    // The mail view fading in fades the menu's badge out and shows it
    // beside its own title.
    b.menu.showView(AccountMenu::InboxView);
    b.settle();
    // The same bitmap may be drawn by the menu and by the mail view, so calls with zero alpha are
    // skipped. Exactly one visible badge must remain, beside the view's title.
    int shown = 0;
    for (const DrawCall& call : b.drawn()) {
        if (call.bitmap != badge.get() || call.color[3] == 0.0f)
            continue;
        ++shown;
        EXPECT_EQ(99 + std::floor(pad / 2), call.quad.corners[3].x);
        EXPECT_EQ(6, call.quad.corners[3].y);
    }
    EXPECT_EQ(1, shown);

    // Logged out, it goes.
    LoginManager::getInstance()->setState(LoginManager::kNotLoggedIn);
    EXPECT_FALSE(b.menu.badgeBitmap());
}

TEST(AccountMenu, SlidesInOnceWhenLoggedInAndOutOtherwise)
{
    MenuBed b;
    SideMenu& side = b.menu.sideMenu();
    EXPECT_EQ(0.0f, side.alpha);
    EXPECT_EQ(-10.0f, side.frame().x);

    // A failed login while hidden changes nothing.
    LoginManager::getInstance()->setState(LoginManager::kAuthorizing);
    LoginManager::getInstance()->setState(LoginManager::kLoginFailed);
    EXPECT_FALSE(b.menu.isFading());
    EXPECT_FALSE(b.menu.isShownForLogin());
    // Had the failed login started the 0.3 s slide, this frame would have moved alpha to about a
    // third.
    b.h.frame(0.1);
    EXPECT_EQ(0.0f, side.alpha);

    test::logIn(kMe);
    EXPECT_TRUE(b.menu.isFading());
    // Half of the 0.3 s gives alpha 0.5 and half of the 10 pixel way, from -10 to -5. The
    // tolerances absorb float rounding.
    b.h.frame(0.15);
    EXPECT_NEAR(0.5f, side.alpha, 1e-4) << "half way through 0.3 s";
    EXPECT_NEAR(-5.0f, side.frame().x, 1e-3);
    EXPECT_EQ(5.0f, side.frame().y);

    // Reports the same state again in the middle of the slide. The next 0.15 s then completes the
    // first 0.3 s, whereas a restarted slide would still be short of alpha 1.
    b.menu.onLoginState(LoginManager::kLoggedIn);
    b.h.frame(0.15);
    EXPECT_EQ(1.0f, side.alpha) << "the repeat did not restart the slide";
    EXPECT_EQ(0.0f, side.frame().x);
    // The fade is checked as over only after one more frame beyond the one that reached its end.
    b.h.frame(0.01);
    EXPECT_FALSE(b.menu.isFading());
    EXPECT_EQ(b.menu.bounds.height, 5 + side.bounds.height);

    b.menu.showView(AccountMenu::PeopleView);
    // An expired login counts as logged out. The views close at once, while the side menu needs
    // the frames below to slide back to -10.
    LoginManager::getInstance()->setState(LoginManager::kLoginExpired);
    EXPECT_EQ(AccountMenu::NoView, b.menu.view()) << "logging out closes the views";
    EXPECT_TRUE(b.stack().empty());
    b.settle();
    EXPECT_EQ(0.0f, side.alpha);
    EXPECT_EQ(-10.0f, side.frame().x);
}
