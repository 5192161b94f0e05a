#pragma once

#include "core/msg/dsobject/DsObjectManager.h"
#include "core/utils/sigslot.h"
#include "render/Bitmap.h"
#include "render/BitmapSlice.h"
#include "render/Layer2D.h"
#include "ui/msg/AccountMenuView.h"
#include "ui/msg/MailView.h"
#include "ui/msg/PeopleListView.h"
#include "ui/widgets/AnimatedFloat.h"
#include "ui/widgets/SideMenu.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

// The messaging corner of the heads-up display: "New Message", "Inbox" and
// "People" at the left edge, with the unread count beside "Inbox" and the
// views the entries open stacked beside the menu. It slides in while the
// user is logged in and out, closing its views, otherwise. Program's thread
// only.
class AccountMenu : public Layer2D, public SideMenu::Listener, public sigslot::has_slots<> {
public:
    // View kinds of showView, which are also the entries' tags.
    enum View { NoView = 0, NewMessageView = 1, InboxView = 2, PeopleView = 5 };
    static constexpr float fadeSeconds = 0.3f;

    AccountMenu();
    ~AccountMenu() override;

    // Switches the open views; any kind but 0 needs a logged-in user.
    void showView(int kind);
    int view() const { return shownView_; }
    // Opens a send panel, with the selected item in it.
    void newMessage();
    // Opens the view beside the selected entry, or beside the top view.
    void pushView(AccountMenuView* view);
    // Fades out the top view.
    void popView();
    void updateInboxBadge();
    void onLoginState(const std::wstring& state);
    void onMessagesChanged(const DsObjectManager::Notifications& notifications);

    // The menu's background strip, drawn by the heads-up display behind its
    // children, in its coordinates.
    void drawInHud(Window* window);
    // The unread count with its top-left corner at (x, y); nothing when
    // nothing is unread.
    void drawInboxBadge(Window* window, float x, float y);
    // The badge's background width for a count text that wide.
    static float badgeWidth(float textWidth);

    SideMenu& sideMenu() { return menu_; }
    MailView& mailView() { return mailView_; }
    PeopleListView& peopleView() { return peopleView_; }
    const std::vector<AccountMenuView*>& viewStack() const { return viewStack_; }
    const BitmapRef& badgeBitmap() const { return badgeBitmap_; }
    bool isShownForLogin() const { return shownForLogin_; }
    float fadeTarget() const { return fade_.target(); }
    bool isFading() const { return fade_.isAnimating(); }

    void itemSelected(SideMenu* menu, int tag) override;

    // Only the side menu and the views take the mouse.
    bool ignoresHits() override { return true; }
    void update(Window* window) override;
    void layout() override;
    void draw(Window* window) override;

private:
    int shownView_ = NoView;
    SideMenu menu_;
    MailView mailView_;
    PeopleListView peopleView_;
    std::vector<AccountMenuView*> viewStack_;
    BitmapSlice backgroundMiddle_;
    BitmapSlice backgroundBottom_;
    bool shownForLogin_ = false;
    AnimatedFloat fade_;
    BitmapSlice3 badgeBackground_;
    BitmapRef badgeBitmap_;
    // Lets the posted first login state find out that the menu has gone.
    boost::shared_ptr<bool> alive_;
};

} // namespace tesvara
