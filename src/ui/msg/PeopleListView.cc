/*
 * Lists the contacts that match the search text and opens send panels for them. A change of the
 * contacts or of the search text leads to syncContacts(), which takes a fresh snapshot of matching
 * keys, renders their number for the badge and hands the keys to the list view. The list view then
 * asks back, as its delegate, for row heights and cells by key. The cells return here through
 * openSendPanel() when they are clicked or receive an item.
 */
#include "ui/msg/PeopleListView.h"

#include "core/msg/contact/Contact.h"
#include "core/msg/contact/ContactManager.h"
#include "feeds/ContentItem.h"
#include "render/FtFont.h"
#include "render/Window.h"
#include "ui/msg/LoginPanel.h"
#include "ui/msg/PeopleListCell.h"
#include "ui/msg/SendPanel.h"
#include "ui/widgets/RegistrationPanel.h"
#include "ui/widgets/SliceFrame.h"
#include "ui/widgets/ViewerServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tesvara {

namespace {

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kRowHeight = 40.0f;
const float kBadgeX = 53.0f;
const float kBadgeY = 6.0f;

// The contacts that the first-name order selects for a search text, taken
// once, as row keys.
class ContactIterator : public ListView::Iterator {
public:
    // Copies the keys out at once, so no Contact pointer outlives this loop and the count is known
    // before the list is walked.
    explicit ContactIterator(const std::wstring& query)
    {
        ContactManager::Iterator contacts(ContactManager::Iterator::SORT_FIRST_NAME, query);
        while (Contact* contact = contacts.next())
            keys_.push_back(contact->LocalId.value());
    }
    // Zero marks the end, and further calls go on returning it.
    uint64_t next() override { return cursor_ < keys_.size() ? keys_[cursor_++] : 0; }
    size_t count() const { return keys_.size(); }

private:
    std::vector<uint64_t> keys_;
    size_t cursor_ = 0;
};

} // namespace

PeopleListView::PeopleListView() : countBackground_(getUiPart("am.people.count.bg"), 4.0f, false)
{
    setStyle(StyleWindow);
    setTitle(L"People");
    setSearchVisible(true);
    addTitleButton(getUiPart("editcontacts"), getUiPart("editcontacts.dn"),
                   [] { ViewerServices::instance()->openSitePage(accountPageUrl(), RegistrationPanel::kSiteName); });
    listView_.setDelegate(this);
    addChild(&listView_);
    ContactManager::objectsChanged.connect(this, &PeopleListView::syncContacts);
    // The signal reports later changes, so the first fill is made by hand, after the delegate is
    // set.
    syncContacts(DsObjectManager::Notifications());
}

PeopleListView::~PeopleListView()
{
    // The signal and the list view both point at this object, and listView_ is destroyed only
    // after this body, so both ties are cut first.
    ContactManager::objectsChanged.disconnect(this);
    listView_.setDelegate(nullptr);
    listView_.removeFromParent();
}

std::wstring PeopleListView::accountPageUrl()
{
    const std::wstring host = LoginPanel::registrationHost();
    return host.empty() ? std::wstring() : L"https://" + host + L"/account";
}

void PeopleListView::syncContacts(const DsObjectManager::Notifications&)
{
    // The notifications are ignored: the whole list is rebuilt, because a change can alter the
    // order and the matches as well as a single row.
    ContactIterator contacts(searchField().getText());
    setCount(contacts.count());
    listView_.reloadData(contacts);
}

void PeopleListView::setCount(size_t count)
{
    if (count == 0)
        countBitmap_.reset();
    else
        countBitmap_ = FtFont::get(0, 10, 0, FT_ENCODING_UNICODE)->renderText(std::to_wstring(count), kWhite, 0);
    requestRedraw();
}

void PeopleListView::searchChanged()
{
    syncContacts(DsObjectManager::Notifications());
    // Scrolling is kept out of syncContacts(), which also runs when contacts change while the user
    // is reading the list.
    listView_.scrollLayer().scrollTo(0.0f, false);
}

void PeopleListView::layout()
{
    AccountMenuView::layout();
    const Rect content = contentRect();
    listView_.setFrame(content.x, content.y, content.width, content.height);
}

void PeopleListView::draw(Window* window_)
{
    AccountMenuView::draw(window_);
    if (!countBitmap_)
        return;
    window_->setAlpha(1.0f);
    const float w = countBitmap_->width();
    // The padding covers both sides together and is at least 10. A number 6 wide gets 10, so the
    // badge is 16 wide and the text starts 5 in; one 20 wide gets 23, a badge of 43 and a start at
    // floor(11.5) = 11.
    const float pad = std::max(w + 3.0f, 10.0f);
    window_->drawSlice3(kBadgeX, kBadgeY, w + pad, countBackground_.minHeight, countBackground_);
    window_->drawBitmapAt(kBadgeX + std::floor(pad / 2.0f), kBadgeY, countBitmap_);
}

float PeopleListView::rowHeight(ListView*, uint64_t)
{
    return kRowHeight;
}

ListViewCell* PeopleListView::cellForRow(ListView*, uint64_t key)
{
    // The key is the LocalId value that ContactIterator stored, turned back into an id.
    return new PeopleListCell(this, TQInt64(key));
}

bool PeopleListView::loadMore(ListView*)
{
    std::fputs("PeopleListView::loadMore\n", stdout);
    // reloadData() has already been given every matching key, so there is nothing further to
    // fetch.
    return false;
}

bool PeopleListView::openSendPanel(const TQInt64& contactId, const boost::shared_ptr<ContentItem>& item)
{
    SendPanel* panel = ViewerServices::instance()->openSendPanel(Vec2(0.0f, 0.0f));
    if (!panel)
        return false;
    // A click with no item selected arrives here with a null item.
    if (item)
        panel->composeField().addContent(item);
    panel->recipientsField().addContact(contactId);
    panel->composeField().textField().setFocused(true);
    return true;
}

} // namespace tesvara
