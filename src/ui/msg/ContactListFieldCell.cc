/*
 * Builds and draws a single chip: background, label and cross. Both constructors settle the label
 * text once and end in setUp, which wires the cross to the listener and takes the first size. The
 * label bitmap is rendered when first needed and then kept, and the chip's width follows from it.
 */
#include "ui/msg/ContactListFieldCell.h"

#include "core/msg/contact/ContactManager.h"
#include "render/BitmapSlice.h"
#include "render/FtFont.h"
#include "render/Window.h"

namespace tesvara {

namespace {

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

const BitmapSlice3& background(bool hover)
{
    // Both slices are created on the first call and shared by the chips.
    static const BitmapSlice3 normal(getUiPart("msg.recipient.bg"), 5.0f, false);
    static const BitmapSlice3 hovered(getUiPart("msg.recipient.bg.hover"), 5.0f, false);
    return hover ? hovered : normal;
}

std::wstring contactName(const TQInt64& contactId)
{
    const boost::shared_ptr<Contact> contact = ContactManager::getInstance()->get(contactId);
    // An id that the address book lacks gives an empty label; the chip still keeps the id.
    return contact ? contact->displayName() : std::wstring();
}

} // namespace

ContactListFieldCell::ContactListFieldCell(const TQInt64& contactId, Listener* listener)
    : contactId_(contactId), text_(contactName(contactId)), listener_(listener)
{
    setUp();
}

// route_ has to stay declared before text_: members are initialised in declaration order, and
// text_ is read from route_.
ContactListFieldCell::ContactListFieldCell(const std::wstring& text, Listener* listener)
    : route_(text), text_(route_.address()), listener_(listener)
{
    setUp();
}

ContactListFieldCell::~ContactListFieldCell() {}

void ContactListFieldCell::setUp()
{
    removeButton_.setImages(getUiPart("msg.recipient.x"), getUiPart("icon.close.dn"));
    removeButton_.setBounds(0.0f, 0.0f, 27.0f, 25.0f);
    removeButton_.setClickCallback([this] { listener_->removeRequested(this); });
    addChild(&removeButton_);
    // size adds the button's width, so the button's bounds have to be set before this.
    setBounds(0.0f, 0.0f, size().x, size().y);
}

const BitmapRef& ContactListFieldCell::textBitmap()
{
    if (!textRendered_) {
        // Marks the attempt, not the result, so that an empty label is not tried again.
        textRendered_ = true;
        if (!text_.empty())
            textBitmap_ = FtFont::get(0, 13, 0, FT_ENCODING_UNICODE)
                              ->renderTextInWidth(text_, 200, kWhite, FtFont::Ellipsis);
    }
    return textBitmap_;
}

Vec2 ContactListFieldCell::size()
{
    const BitmapRef& label = textBitmap();
    const float labelWidth = label ? label->width() : 0.0f;
    const BitmapSlice slice = getUiPart("msg.recipient.bg");
    // A background 11 wide, a label of 60 and the 27 wide button make 11 + 60 + 27 - 5 = 93.
    return Vec2(slice.width + labelWidth + removeButton_.bounds.width - 5.0f, slice.height);
}

void ContactListFieldCell::layout()
{
    removeButton_.setFrame(size().x - removeButton_.bounds.width, bounds.y - 4.0f, removeButton_.bounds.width,
                           removeButton_.bounds.height);
}

void ContactListFieldCell::draw(Window* window_)
{
    window_->drawSlice3(bounds.x, bounds.y, bounds.width, bounds.height, background(containsHoverLayer(window_)));
    if (const BitmapRef& label = textBitmap())
        window_->drawBitmapAt(7.0f, -2.0f, label);
}

} // namespace tesvara
