/*
 * Keeps the side menu, the stack of panels it opens and the unread badge in step with the login
 * state and the message store. Clicks arrive in itemSelected and login changes in onLoginState;
 * both lead to showView, which sets the menu's selection and then pops and pushes views until the
 * stack matches. Selecting an entry calls back into showView, and shownView_ ends that recursion.
 * A login change starts fade_, update keeps asking for layout while it runs, and layout turns its
 * value into the menu's position and opacity.
 */
#include "ui/msg/AccountMenu.h"

#include "core/msg/MessageManager.h"
#include "core/msg/login/LoginManager.h"
#include "core/utils/ThreadQueue.h"
#include "feeds/ContentItem.h"
#include "render/FtFont.h"
#include "render/Window.h"
#include "ui/msg/SendPanel.h"
#include "ui/widgets/SliceFrame.h"
#include "ui/widgets/ViewerServices.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>

namespace tesvara {

namespace {

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kMenuTop = 5.0f;
const float kSlide = 10.0f;
const float kViewGap = 5.0f;
const float kViewBelowRow = 6.0f;
const Vec2 kStackStep(5.0f, 25.0f);
const float kBadgeX = 50.0f;
const float kBadgeBelowRow = 12.0f;
// The strip reaches this far below the menu.
const float kStripBelowMenu = 70.0f;

} // namespace

AccountMenu::AccountMenu()
    : backgroundMiddle_(getUiPart("am.bg.m")),
      backgroundBottom_(getUiPart("am.bg.b")),
      badgeBackground_(getUiPart("am.inbox.count.bg"), 4.0f, false),
      alive_(boost::make_shared<bool>(true))
{
    menu_.addItem(L"New Message", NewMessageView);
    menu_.addItem(L"Inbox", InboxView);
    menu_.addItem(L"People", PeopleView);
    menu_.setListener(this);
    menu_.alpha = 0.0f;
    menu_.setFrame(-kSlide, kMenuTop, menu_.bounds.width, menu_.bounds.height);
    addChild(&menu_);
    setBounds(0.0f, 0.0f, menu_.bounds.width, kMenuTop + menu_.bounds.height);

    for (AccountMenuView* view : {static_cast<AccountMenuView*>(&mailView_), static_cast<AccountMenuView*>(&peopleView_)})
        view->setMenu(this);

    loginStateChanged.connect(this, &AccountMenu::onLoginState);
    const boost::weak_ptr<bool> alive = alive_;
    // The state is read when the task runs, not now. If a signal has delivered the same state by
    // then, onLoginState sees no change and starts no second fade.
    ThreadQueue::getInstance()->post([this, alive] {
        if (alive.lock())
            onLoginState(LoginManager::getInstance()->state());
    });
    MessageManager::objectsChanged.connect(this, &AccountMenu::onMessagesChanged);
    updateInboxBadge();
}

AccountMenu::~AccountMenu()
{
    // alive_ is the only strong reference, so from here on a task still queued finds its weak
    // pointer expired.
    alive_.reset();
    loginStateChanged.disconnect(this);
    MessageManager::objectsChanged.disconnect(this);
    menu_.setListener(nullptr);
    // The views and the menu are members and die before the Layer2D base, so they leave its child
    // list first.
    for (AccountMenuView* view : {static_cast<AccountMenuView*>(&mailView_), static_cast<AccountMenuView*>(&peopleView_)})
        view->removeFromParent();
    menu_.removeFromParent();
}

void AccountMenu::showView(int kind)
{
    if (kind == shownView_)
        return;
    // NoView passes, so that onLoginState can close the views after a logout. A refused kind
    // leaves shownView_ as it was.
    if (kind != NoView && LoginManager::getInstance()->isLoggedOut())
        return;
    shownView_ = kind;

    std::vector<AccountMenuView*> wanted;
    int tag = kind;
    if (kind == NewMessageView) {
        newMessage();
    } else if (kind == InboxView) {
        wanted.push_back(&mailView_);
    } else if (kind == PeopleView) {
        wanted.push_back(&peopleView_);
    } else {
        tag = NoView;
    }
    for (AccountMenuView* view : wanted)
        view->setActive(true);

    // The listener call this makes comes back with the same kind.
    menu_.select(menu_.indexOfTag(tag));

    // The selection above comes first because pushView takes its height from the selected entry.
    // The size test guards the index into wanted. With the mail view open and the people view
    // wanted, both sizes are 1 and the tops differ, so one is popped and the other pushed; with
    // nothing wanted, 1 > 0 pops it.
    while (!viewStack_.empty() &&
           (viewStack_.size() > wanted.size() || viewStack_.back() != wanted[viewStack_.size() - 1]))
        popView();
    for (size_t i = viewStack_.size(); i < wanted.size(); ++i)
        pushView(wanted[i]);

    // The send panel stays open; the menu has nothing selected again.
    if (kind == NewMessageView)
        showView(NoView);
}

void AccountMenu::newMessage()
{
    SendPanel* panel = ViewerServices::instance()->openSendPanel(Vec2(0.0f, 0.0f));
    if (!panel)
        return;
    const boost::shared_ptr<ContentItem> item = ViewerServices::instance()->selectedItem();
    if (item)
        panel->composeField().addContent(item);
    panel->recipientsField().textField().setFocused(true);
}

void AccountMenu::pushView(AccountMenuView* view)
{
    Vec2 at;
    if (viewStack_.empty()) {
        at = Vec2(menu_.bounds.width + kViewGap, menu_.itemY(menu_.selectedIndex()) + kViewBelowRow);
    } else {
        // The home position is used, not the frame, which is shifted during a fade. A top view at
        // (100, 40) puts the next one at (105, 65).
        const Vec2& top = viewStack_.back()->homePosition();
        at = Vec2(top.x + kStackStep.x, top.y + kStackStep.y);
    }
    viewStack_.push_back(view);
    view->showAt(at.x, at.y);
}

void AccountMenu::popView()
{
    if (viewStack_.empty())
        return;
    AccountMenuView* top = viewStack_.back();
    top->hide();
    // The view's didHide goes back to NoView only while the view is active, so a fade-out that
    // ends after this leaves a newly opened view alone.
    top->setActive(false);
    viewStack_.pop_back();
}

void AccountMenu::updateInboxBadge()
{
    const unsigned unread = MessageManager::getInstance()->unreadCount();
    if (unread != 0)
        badgeBitmap_ = FtFont::get(0, 10, 0, FT_ENCODING_UNICODE)->renderText(std::to_wstring(unread), kWhite, 0);
    else
        badgeBitmap_.reset();
    requestRedraw();
}

void AccountMenu::onLoginState(const std::wstring& state)
{
    const bool shown = state == LoginManager::kLoggedIn;
    if (!shown) {
        badgeBitmap_.reset();
        showView(NoView);
    }
    if (shown == shownForLogin_)
        return;
    shownForLogin_ = shown;
    const float target = shown ? 1.0f : 0.0f;
    if (fade_.target() != target)
        fade_.animateTo(target, true, fadeSeconds);
    setNeedsLayoutAndRedraw();
}

void AccountMenu::onMessagesChanged(const DsObjectManager::Notifications&)
{
    updateInboxBadge();
}

void AccountMenu::itemSelected(SideMenu*, int tag)
{
    showView(tag == -1 ? NoView : tag);
}

float AccountMenu::badgeWidth(float textWidth)
{
    // The padding is the text width plus 5, but at least 10: a text 3 wide gives 3 + 10 = 13, one
    // 8 wide gives 8 + 13 = 21.
    return textWidth + std::max(textWidth + 5.0f, 10.0f);
}

void AccountMenu::drawInboxBadge(Window* window_, float x, float y)
{
    if (!badgeBitmap_)
        return;
    const float w = badgeBitmap_->width();
    const float pad = std::max(w + 5.0f, 10.0f);
    window_->drawSlice3(x, y, w + pad, badgeBackground_.minHeight, badgeBackground_);
    window_->drawBitmapAt(x + std::floor(pad / 2.0f), y, badgeBitmap_);
}

void AccountMenu::drawInHud(Window* window_)
{
    // The strip belongs to the menu: it fades with it, and a signed-out
    // user (no menu) sees none of it over the photos.
    const float shown = alpha * fade_.value();
    if (shown <= 0.0f)
        return;
    const Rect own = frame();
    // The bottom piece ends kStripBelowMenu below the frame: a frame from 0 to 105 and a piece 20
    // high give yb = 155 and an end at 175.
    const float yb = own.y + own.height - backgroundBottom_.height + kStripBelowMenu;
    window_->setAlpha(shown);
    drawSliceIn(window_, backgroundMiddle_, 0.0f, 0.0f, backgroundMiddle_.width, yb);
    window_->drawSliceAt(0.0f, yb, backgroundBottom_);
    window_->setAlpha(1.0f);
}

void AccountMenu::update(Window* window_)
{
    Layer2D::update(window_);
    if (fade_.isAnimating())
        setNeedsLayout();
}

void AccountMenu::layout()
{
    const float a = fade_.value();
    // A fade value of 0 puts the menu at x = -10, 0.5 at -5 and 1 at 0.
    menu_.setFrame((1.0f - a) * -kSlide, kMenuTop, menu_.bounds.width, menu_.bounds.height);
    menu_.alpha = a;
    setBounds(0.0f, 0.0f, menu_.bounds.width, kMenuTop + menu_.bounds.height);
    requestRedraw();
}

void AccountMenu::draw(Window* window_)
{
    // The badge gives way as the mail view fades in: at a view opacity of 0.25 it is drawn at
    // 0.75.
    window_->setAlpha(1.0f - mailView_.alpha);
    drawInboxBadge(window_, kBadgeX, menu_.itemY(menu_.indexOfTag(InboxView)) + kBadgeBelowRow);
    window_->setAlpha(1.0f);
}

} // namespace tesvara
