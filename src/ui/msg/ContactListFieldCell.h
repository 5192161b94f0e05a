#pragma once

#include "core/msg/contact/ContactRoute.h"
#include "core/msg/dsobject/TQInt.h"
#include "render/Bitmap.h"
#include "render/Layer2D.h"
#include "ui/widgets/Button.h"

#include <string>

namespace tesvara {

// One recipient chip of the recipients field: a known contact (by local id)
// or a typed e-mail address, with a cross that asks the field to remove it.
// Program's thread only.
class ContactListFieldCell : public Layer2D {
public:
    class Listener {
    public:
        virtual ~Listener() {}
        virtual void removeRequested(ContactListFieldCell* cell) = 0;
    };

    // The contact's display name when the address book holds the id.
    ContactListFieldCell(const TQInt64& contactId, Listener* listener);
    // The address that the text holds, if any; else the label stays empty.
    ContactListFieldCell(const std::wstring& text, Listener* listener);
    ~ContactListFieldCell() override;

    const TQInt64& contactId() const { return contactId_; }
    const EmailRoute& route() const { return route_; }
    const std::wstring& text() const { return text_; }
    Button& removeButton() { return removeButton_; }

    // Background width + label width + button width - 5 by the background's
    // height.
    Vec2 size() override;
    void layout() override;
    void draw(Window* window) override;

private:
    void setUp();
    const BitmapRef& textBitmap();

    TQInt64 contactId_;
    EmailRoute route_;
    std::wstring text_;
    Listener* listener_;
    BitmapRef textBitmap_;
    bool textRendered_ = false;
    Button removeButton_;
};

} // namespace tesvara
