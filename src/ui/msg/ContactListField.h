#pragma once

#include "render/Bitmap.h"
#include "render/Layer2D.h"
#include "ui/msg/ContactListFieldCell.h"
#include "ui/widgets/TextLayer.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tesvara {

// The recipients of a message being written: a flowing row of chips, one
// per contact or typed address, followed by a text field. A typed address
// becomes a chip at a space, comma, semicolon, Enter or when the field loses
// the keyboard; Backspace in the empty field turns the last chip back into
// text. The field grows by whole lines of 23 pixels. Program's thread only.
class ContactListField : public Layer2D, public TextLayer::Listener, public ContactListFieldCell::Listener {
public:
    ContactListField();
    ~ContactListField() override;

    // A chip for the contact; a contact already there gets a second one.
    bool addContact(const TQInt64& contactId);
    // A chip for the address in the text; a text without one adds nothing.
    // True either way.
    bool addAddress(const std::wstring& text);
    // The pending text, without its last character when asked, through
    // addAddress; false when there was none.
    bool commitText(bool dropLastCharacter);

    void setWraps(bool wraps);
    void setDropHighlight(bool on);
    bool dropHighlight() const { return dropHighlight_; }
    TextLayer& textField() { return textField_; }
    size_t cellCount() const { return cells_.size(); }
    ContactListFieldCell* cellAt(size_t index) const { return cells_[index].get(); }
    // Shown while there is neither text nor a chip.
    bool showsPlaceholder();
    const BitmapRef& placeholderBitmap() const { return placeholderBitmap_; }

    // Deferred: the chip goes after the click on its cross has returned.
    void removeRequested(ContactListFieldCell* cell) override;
    void textChanged(TextLayer* field) override;
    // Losing the focus commits the pending text when it is an address.
    void focusChanged(TextLayer* field, bool hasFocus) override;

    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    bool keyDown(LayerEvent& event) override;

private:
    void append(std::unique_ptr<ContactListFieldCell> cell);
    void removeCell(ContactListFieldCell* cell);

    std::vector<std::unique_ptr<ContactListFieldCell>> cells_;
    bool wraps_ = true;
    TextLayer textField_;
    BitmapRef placeholderBitmap_;
    bool dropHighlight_ = false;
    // Expires with the field, so that a posted removal then does nothing.
    boost::shared_ptr<bool> life_;
};

} // namespace tesvara
