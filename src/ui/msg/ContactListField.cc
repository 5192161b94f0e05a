/*
 * Turns typed text and contacts into a row of chips, and chips back into text. Text reaches
 * commitText from a separator in textChanged, from Enter and from a loss of focus; addAddress then
 * builds the chip, and append makes it a child layer and hands it to cells_, which owns it. Adding
 * or removing a chip asks for layout, which flows the chips, places the text field after them and
 * sets the height of the whole field.
 */
#include "ui/msg/ContactListField.h"

#include "core/utils/ThreadQueue.h"
#include "render/FtFont.h"
#include "render/LayerEvent.h"
#include "render/Window.h"
#include "ui/msg/FocusBorder.h"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace tesvara {

namespace {

const float kPlaceholderColour[4] = {1.0f, 1.0f, 1.0f, 0.3f};
const float kLineHeight = 23.0f;
const float kMargin = 5.0f;

} // namespace

ContactListField::ContactListField() : textField_(13), life_(boost::make_shared<bool>(true))
{
    textField_.setFont(13, true);
    textField_.setListener(this);
    addChild(&textField_);
    setNeedsLayout();
}

ContactListField::~ContactListField()
{
    life_.reset();
    textField_.setListener(nullptr);
    // The chips go before the text field they are laid out with.
    cells_.clear();
}

void ContactListField::append(std::unique_ptr<ContactListFieldCell> cell)
{
    addChild(cell.get());
    cells_.push_back(std::move(cell));
    setNeedsLayoutAndRedraw();
}

bool ContactListField::addContact(const TQInt64& contactId)
{
    append(std::unique_ptr<ContactListFieldCell>(new ContactListFieldCell(contactId, this)));
    return true;
}

bool ContactListField::addAddress(const std::wstring& text)
{
    std::unique_ptr<ContactListFieldCell> cell(new ContactListFieldCell(text, this));
    if (!cell->text().empty())
        append(std::move(cell));
    return true;
}

bool ContactListField::commitText(bool dropLastCharacter)
{
    std::wstring text = textField_.getText();
    if (text.empty())
        return false;
    // The last character is the separator that set off the commit: "abc;" becomes "abc". A lone
    // separator passes on an empty text, and the field is cleared all the same.
    if (dropLastCharacter)
        text.pop_back();
    addAddress(text);
    textField_.setText(std::wstring());
    setNeedsLayoutAndRedraw();
    return true;
}

void ContactListField::setWraps(bool wraps)
{
    wraps_ = wraps;
    setNeedsLayoutAndRedraw();
}

void ContactListField::setDropHighlight(bool on)
{
    if (dropHighlight_ == on)
        return;
    dropHighlight_ = on;
    requestRedraw();
}

bool ContactListField::showsPlaceholder()
{
    return cells_.empty() && textField_.getText().empty();
}

void ContactListField::removeRequested(ContactListFieldCell* cell)
{
    const boost::weak_ptr<bool> life = life_;
    ThreadQueue::getInstance()->post([this, life, cell] {
        if (!life.expired())
            removeCell(cell);
    });
}

void ContactListField::removeCell(ContactListFieldCell* cell)
{
    // The pointer is only compared, never followed: the chip may have gone since the request,
    // through Backspace or an earlier request for the same chip.
    const auto found = std::find_if(cells_.begin(), cells_.end(),
                                    [cell](const std::unique_ptr<ContactListFieldCell>& c) { return c.get() == cell; });
    if (found == cells_.end())
        return;
    cells_.erase(found);
    setNeedsLayoutAndRedraw();
}

void ContactListField::textChanged(TextLayer* field)
{
    const std::wstring& text = field->getText();
    // Also ends the call here if the setText in commitText reports the emptied field.
    if (text.empty())
        return;
    const wchar_t last = text.back();
    // Only the end of the text is tested, so a separator in the middle of pasted text commits
    // nothing.
    if (last == L' ' || last == L',' || last == L';')
        commitText(true);
    setNeedsLayoutAndRedraw();
}

void ContactListField::focusChanged(TextLayer*, bool hasFocus)
{
    // Text that is no address stays to be seen and mended: committed, it
    // would vanish, and a message sent later would silently leave it out.
    if (!hasFocus && EmailRoute(textField_.getText()).isValid())
        commitText(false);
}

void ContactListField::layout()
{
    const float maxWidth = bounds.width - 20.0f;
    float x = kMargin;
    float y = kMargin;
    for (const std::unique_ptr<ContactListFieldCell>& cell : cells_) {
        const Vec2 size = cell->size();
        // With a width of 220, maxWidth is 200. Chips 60 wide sit at x = 5, 70 and 135, where 135
        // + 60 = 195 still fits; a fourth would reach 200 + 60 = 260, so it goes to x = 5 on the
        // next line, at y = 28.
        if (wraps_ && x + size.x > maxWidth) {
            x = kMargin;
            y += kLineHeight;
        }
        cell->setFrame(x, y, size.x, size.y);
        x += kMargin + size.x;
    }

    const Vec2 text = textField_.preferredSize();
    // The text field can drop to a new line even when wraps_ is off.
    if (x + text.x > maxWidth) {
        x = kMargin;
        y += kLineHeight;
    }
    const float lineHeight = textField_.font() ? std::trunc(textField_.font()->lineHeight()) : 0.0f;
    // Centres the text in a row 18 high: a text 15 high moves down by 1.5, rounded to 2.
    textField_.setFrame(x + 7.0f, y + roundHalfAway((18.0f - text.y) / 2.0f), maxWidth, lineHeight);

    // maxWidth + 20 gives back the width the layout started from, so only the height follows the
    // lines: 5 + 27 = 32 for one, 28 + 27 = 55 for two. The parent then has to arrange itself
    // around the new height.
    setBounds(0.0f, 0.0f, maxWidth + 20.0f, y + kLineHeight + 4.0f);
    if (parent)
        parent->setNeedsLayout();

    placeholderBitmap_ = FtFont::get(0, 13, 0, FT_ENCODING_UNICODE)
                             ->renderTextInWidth(L"Type recipient email addresses here ",
                                                 static_cast<int>(bounds.width - 20.0f), kPlaceholderColour, 0);
}

void ContactListField::draw(Window* window_)
{
    if (showsPlaceholder() && placeholderBitmap_) {
        const Rect text = textField_.frame();
        window_->drawBitmapAt(text.x, text.y, placeholderBitmap_);
    }
    if (dropHighlight_)
        drawFocusBorder(window_, bounds);
}

bool ContactListField::mouseDown(LayerEvent&)
{
    textField_.setFocused(true);
    return true;
}

bool ContactListField::keyDown(LayerEvent& event)
{
    switch (event.keyCode) {
    case keyBackspace:
    case keyDelete: {
        if (cells_.empty())
            return false;
        // A copy, since pop_back destroys the chip that holds the text. A contact's chip comes
        // back as its display name.
        const std::wstring label = cells_.back()->text();
        cells_.pop_back();
        textField_.setText(label);
        setNeedsLayoutAndRedraw();
        return true;
    }
    case keyEnter:
        // False when nothing was typed, so Enter then counts as not handled.
        return commitText(false);
    default:
        return false;
    }
}

} // namespace tesvara
