#pragma once

#include "core/msg/dsobject/DsObjectManager.h"
#include "core/msg/dsobject/TQInt.h"
#include "core/utils/sigslot.h"
#include "render/Bitmap.h"
#include "render/BitmapSlice.h"
#include "ui/msg/AccountMenuView.h"
#include "ui/widgets/ListView.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

class ContentItem;

// The "People" panel of the account menu: the user's contacts, filtered by
// the search text, with their number in a badge beside the title. A click
// on a contact, or an item dropped on it, opens a send panel addressed to
// it. Program's thread only.
class PeopleListView : public AccountMenuView, public ListView::Delegate, public sigslot::has_slots<> {
public:
    PeopleListView();
    ~PeopleListView() override;

    // Where the title bar's button edits the contacts, on the registration
    // site; empty when that is not set.
    static std::wstring accountPageUrl();

    // A send panel addressed to the contact, holding the item when there is
    // one, with the keyboard in its text; false when no panel could open.
    bool openSendPanel(const TQInt64& contactId, const boost::shared_ptr<ContentItem>& item);

    ListView& listView() { return listView_; }
    // Null while the list is empty.
    const BitmapRef& countBitmap() const { return countBitmap_; }

    // Refilters and scrolls back to the top.
    void searchChanged() override;
    void layout() override;
    void draw(Window* window) override;

    float rowHeight(ListView* list, uint64_t key) override;
    ListViewCell* cellForRow(ListView* list, uint64_t key) override;
    bool loadMore(ListView* list) override;

private:
    void syncContacts(const DsObjectManager::Notifications& notifications);
    void setCount(size_t count);

    ListView listView_;
    BitmapSlice3 countBackground_;
    BitmapRef countBitmap_;
};

} // namespace tesvara
