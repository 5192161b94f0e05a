/*
 * Shows one contact as a row and turns clicks, drags and drops on it into send panels. refresh()
 * looks the contact up by its id and copies picture, title and icon address into the cell; the
 * constructor runs it once, so a new cell is filled at once. A click and an accepted drop both end
 * in the owner's openSendPanel(), while a drag carries the id, with a second cell as its image.
 */
#include "ui/msg/PeopleListCell.h"

#include "core/msg/contact/Contact.h"
#include "core/msg/contact/ContactManager.h"
#include "core/utils/HtmlText.h"
#include "core/utils/ServiceAddress.h"
#include "core/utils/Url.h"
#include "feeds/ContentItem.h"
#include "render/Window.h"
#include "ui/msg/PeopleListView.h"
#include "ui/widgets/DragInfo.h"
#include "ui/widgets/ViewerServices.h"

namespace tesvara {

PeopleListCell::PeopleListCell(PeopleListView* owner, const TQInt64& contactId) : owner_(owner), contactId_(contactId)
{
    refresh();
}

PeopleListCell::~PeopleListCell() {}

std::wstring PeopleListCell::serviceIconUrl(const std::wstring& icon)
{
    // The name is the service's: one path segment under the icon folder,
    // never a way out of it.
    if (icon.empty() || icon == L"." || icon == L"..")
        return std::wstring();
    std::wstring folder = ServiceAddress::webUrl(L"PeopleListCell", L"ServiceIcons");
    if (folder.empty())
        return std::wstring();
    // Exactly one slash must stand between folder and name: a folder ending in "icons" or in
    // "icons/" gives "icons/chat" for the name "chat". back() relies on the test for an empty
    // folder above.
    if (folder.back() != L'/')
        folder += L'/';
    return folder + urlEncode(icon);
}

void PeopleListCell::refresh()
{
    const boost::shared_ptr<Contact> contact = ContactManager::getInstance()->get(contactId_);
    if (!contact) {
        setTitle(L"Contact::Id unknown\n");
        return;
    }
    // Pictures come from the service's records: only web pictures are
    // fetched, never local files.
    if (isWebUrl(contact->PhotoUrl))
        avatar().setImage(Bitmap::load(contact->PhotoUrl));
    setTitle(contact->displayName());
    const std::wstring icon = serviceIconUrl(contact->Icon);
    if (!icon.empty())
        serviceIcon_ = Bitmap::load(icon);
}

Layer* PeopleListCell::hitTest(const Vec2& point, const Matrix4& base)
{
    // The copy lies under the pointer, so a hit on it would mask whatever the drag is over.
    return dragImage_ ? nullptr : EndpointListCell::hitTest(point, base);
}

void PeopleListCell::draw(Window* window_)
{
    EndpointListCell::draw(window_);
    if (!serviceIcon_ || serviceIcon_->state() != Bitmap::Loaded)
        return;
    window_->setAlpha(0.85f);
    // An icon 27 wide in a cell 200 wide at x 0 starts at 200 - 21.6 - 5 = 173.4 and so ends 5
    // short of the right edge.
    const float x = bounds.x + bounds.width - static_cast<float>(serviceIcon_->width()) * 0.8f - 5.0f;
    window_->drawBitmap(Quad::fromRect(Rect(x, 10.0f, 21.6f, 19.2f), 0.0f), serviceIcon_);
    window_->setAlpha(1.0f);
}

void PeopleListCell::clicked()
{
    // With nothing selected the item is null, and the panel opens with the recipient alone.
    owner_->openSendPanel(contactId_, ViewerServices::instance()->selectedItem());
}

void PeopleListCell::beginDragging()
{
    DragInfo* info = new DragInfo;
    // SendPanel::performDrop() reads this entry back as a TQInt64, so key and type must stay in
    // step with it.
    info->put(DragInfo::contactType, contactId_);
    PeopleListCell* image = new PeopleListCell(owner_, contactId_);
    image->setBounds(bounds.x, bounds.y, bounds.width, bounds.height);
    image->anchor = Vec2(0.5f, 0.5f);
    image->setDragImage(true);
    ViewerServices::instance()->beginDrag(image, info);
}

bool PeopleListCell::canAcceptDrop(const DragInfo& info)
{
    const boost::shared_ptr<ContentItem>* item = info.find<boost::shared_ptr<ContentItem>>(DragInfo::contentItemType);
    // Either the drag has no such entry, or the entry holds an empty pointer; both are refused.
    return item && *item;
}

bool PeopleListCell::acceptDrop(const DragInfo& info)
{
    const boost::shared_ptr<ContentItem>* item = info.find<boost::shared_ptr<ContentItem>>(DragInfo::contentItemType);
    if (!item || !*item)
        return false;
    owner_->openSendPanel(contactId_, *item);
    return true;
}

} // namespace tesvara
