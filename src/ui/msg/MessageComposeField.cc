/*
 * Stacks a text editor over an attachment grid, each inside its own scroll layer, and sizes itself
 * to their content. Edits and grid layouts arrive through the listener callbacks and lead to
 * reflow, which measures both parts and requests a layout; layout then places the scroll layers,
 * sets the field's own height and makes the parent lay out again. The content layers keep their
 * full height while the scroll layers get the capped one, and that difference is what can be
 * scrolled.
 */
#include "ui/msg/MessageComposeField.h"

#include "core/msg/message/Attachment.h"
#include "feeds/ContentItem.h"
#include "render/FtFont.h"
#include "render/Window.h"
#include "ui/msg/FocusBorder.h"
#include "ui/widgets/ViewerServices.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tesvara {

namespace {

const float kPlaceholderColour[4] = {1.0f, 1.0f, 1.0f, 0.25f};
const float kCellWidth = 67.0f;
const float kCellHeight = 55.0f;
const float kVisibleLines = 5.0f;
const float kVisibleRows = 3.0f;

} // namespace

const wchar_t* const MessageComposeField::kLocalFileRefused =
    L"Pictures and videos from a folder on this computer cannot be sent in a message.";

MessageComposeField::MessageComposeField()
    : textField_(13), grid_(true), innerShadow_(getUiPart("field.innershadow"))
{
    textField_.setFont(13, true);
    textField_.setMultiline(true);
    textField_.setOption(TextLayer::KeepCaretVisible, true);
    textField_.setListener(this);
    grid_.setCellSize(kCellWidth, kCellHeight);
    grid_.setListener(this);
    textScroll_.setContentLayer(&textField_);
    gridScroll_.setContentLayer(&grid_);
    addChild(&textScroll_);
    addChild(&gridScroll_);
    reflow();
}

MessageComposeField::~MessageComposeField()
{
    textField_.setListener(nullptr);
    grid_.setListener(nullptr);
}

// True means the item was not refused as a local file; it does not tell what the grid did with it.
// A null item skips the test and goes on to the grid.
bool MessageComposeField::addContent(const boost::shared_ptr<ContentItem>& item)
{
    // An item of a folder on this computer would travel as its local path:
    // nothing would reach the recipient, and the path would reach the service.
    if (item && Attachment::carriesLocalFile(*item)) {
        ViewerServices::instance()->showNotice(kLocalFileRefused, "icon.servererr");
        return false;
    }
    scrollToNewContent_ = true;
    grid_.addItem(item);
    return true;
}

void MessageComposeField::clear()
{
    textField_.setText(std::wstring());
    grid_.clear();
    reflow();
}

std::vector<boost::shared_ptr<ContentItem>> MessageComposeField::contentItems() const
{
    return grid_.contentItems();
}

// Measures the full heights, then caps the visible ones. With a line height of 15.8, cut to 15,
// and text 120 high, the text layer becomes 120 and its window min(120, 5 * 15) = 75. The grid is
// at least one cell high, 55, and shows at most 3 * 65 = 195. Empty text still keeps one line.
void MessageComposeField::reflow()
{
    const float lineHeight = textField_.font() ? std::trunc(textField_.font()->lineHeight()) : 0.0f;
    const float textTarget = std::max(lineHeight, textField_.preferredSize().y);
    const float gridTarget = std::max(kCellHeight, grid_.size().y);
    const Rect& t = textField_.bounds;
    textField_.setBounds(t.x, t.y, t.width, textTarget);
    const Rect& g = grid_.bounds;
    grid_.setBounds(g.x, g.y, g.width, gridTarget);
    textHeight_ = std::min(textTarget, kVisibleLines * lineHeight);
    gridHeight_ = std::min(gridTarget, kVisibleRows * (10.0f + kCellHeight));
    setNeedsLayout();
}

void MessageComposeField::setDropHighlight(bool on)
{
    // Drag updates repeat while the pointer moves, so an unchanged state asks for no redraw.
    if (dropHighlight_ == on)
        return;
    dropHighlight_ = on;
    requestRedraw();
}

void MessageComposeField::textChanged(TextLayer*)
{
    reflow();
}

void MessageComposeField::contentGridViewLaidOut(ContentGridView*)
{
    reflow();
}

void MessageComposeField::layout()
{
    const float w = bounds.width;
    textScroll_.setFrame(10.0f, 5.0f, w - 10.0f, textHeight_);
    gridScroll_.setFrame(0.0f, textHeight_ + 10.0f, w, gridHeight_);
    // The 15 units are 5 above the text, 5 between the parts and 5 below the grid: with heights 75
    // and 55 the text spans 5 to 80, the grid 85 to 140, and the field is 145 high.
    setBounds(0.0f, 0.0f, w, gridHeight_ + textHeight_ + 15.0f);
    if (parent)
        parent->setNeedsLayout();
    placeholderBitmap_ = FtFont::get(0, 13, 0, FT_ENCODING_UNICODE)
                             ->renderTextInWidth(L"Type a message and drag content here ",
                                                 static_cast<int>(w - 10.0f), kPlaceholderColour, 0);
    requestRedraw();
    if (scrollToNewContent_) {
        // The grid's new height is known once its scroll layer has laid out.
        gridScroll_.layoutIfNeeded();
        // The largest float asks for the very end of the content. The flag is then cleared so that
        // later layouts leave the user's scroll position alone.
        gridScroll_.scrollTo(FLT_MAX, true);
        scrollToNewContent_ = false;
    }
}

void MessageComposeField::draw(Window* window_)
{
    const float w = bounds.width;
    window_->drawSliceQuad(Quad::fromRect(Rect(0.0f, 0.0f, w, innerShadow_.height), 0.0f), innerShadow_);
    if (showsPlaceholder() && placeholderBitmap_) {
        const Rect text = textScroll_.frame();
        window_->drawBitmapAt(text.x, text.y, placeholderBitmap_);
    }
    window_->setAlpha(0.12f);
    window_->drawQuad(Quad::fromRect(Rect(0.0f, gridScroll_.frame().y, w, 1.0f), 0.0f));
    window_->setAlpha(1.0f);
    if (dropHighlight_)
        drawFocusBorder(window_, bounds);
}

bool MessageComposeField::mouseDown(LayerEvent&)
{
    textField_.setFocused(true);
    return true;
}

} // namespace tesvara
