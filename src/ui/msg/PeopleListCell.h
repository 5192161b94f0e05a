#pragma once

#include "core/msg/dsobject/TQInt.h"
#include "render/Bitmap.h"
#include "ui/widgets/EndpointListCell.h"

#include <string>

namespace tesvara {

class PeopleListView;

// One contact of the people list: its picture, name and service icon. A
// click or an item dropped on it opens a send panel to the contact; a drag
// to the right carries the contact to a send panel. Program's thread only.
class PeopleListCell : public EndpointListCell {
public:
    PeopleListCell(PeopleListView* owner, const TQInt64& contactId);
    ~PeopleListCell() override;

    // The icon of the contact's service, when the service named one, in the
    // folder of service icons: the setting "ServiceIcons" of the domain
    // "PeopleListCell", an http or https address with no built-in value.
    // Empty without a name or without that folder.
    static std::wstring serviceIconUrl(const std::wstring& icon);

    // Takes the contact's picture, name and icon from the contact manager.
    void refresh();

    const TQInt64& contactId() const { return contactId_; }
    const BitmapRef& serviceIcon() const { return serviceIcon_; }
    // The copy that follows the pointer takes no hits.
    void setDragImage(bool dragImage) { dragImage_ = dragImage; }
    bool isDragImage() const { return dragImage_; }

    Layer* hitTest(const Vec2& point, const Matrix4& base) override;
    void draw(Window* window) override;

    void clicked() override;
    void beginDragging() override;
    bool canAcceptDrop(const DragInfo& info) override;
    bool acceptDrop(const DragInfo& info) override;

private:
    PeopleListView* owner_;
    TQInt64 contactId_;
    BitmapRef serviceIcon_;
    bool dragImage_ = false;
};

} // namespace tesvara
