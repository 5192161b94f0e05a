/*
 * Turns the mouse and drag events of a row into overridable hooks: a press is claimed, a pull to
 * the right calls beginDragging, and a release calls clicked. As a drop target the row asks
 * canAcceptDrop on entering and on each update to set its highlight, and once more at the drop
 * before acceptDrop. The title is kept as a bitmap, made in layout, or in draw after setTitle has
 * dropped it.
 */
#include "ui/widgets/EndpointListCell.h"

#include "render/FtFont.h"
#include "render/Window.h"

#include <cmath>

namespace tesvara {

namespace {

// A drag starts beyond this many pixels to the right.
const float kDragStartPixels = 5.0f;
const float kTitleColour[4] = {0.9f, 0.9f, 0.9f, 1.0f};

} // namespace

EndpointListCell::EndpointListCell()
{
    avatar_.setPlaceholder(false);
    avatar_.setFrame(2.0f, 2.0f, 36.0f, 36.0f);
    addChild(&avatar_);
}

EndpointListCell::~EndpointListCell()
{
    // The avatar is a member, so it must leave the child list before it is destroyed.
    avatar_.removeFromParent();
}

void EndpointListCell::setTitle(const std::wstring& title)
{
    if (title == title_)
        return;
    title_ = title;
    titleBitmap_.reset();
    requestRedraw();
}

Layer* EndpointListCell::hitTest(const Vec2& point, const Matrix4& base)
{
    return disabled_ ? nullptr : ListViewCell::hitTest(point, base);
}

void EndpointListCell::layout()
{
    renderTitle();
}

void EndpointListCell::renderTitle()
{
    FtFont* font = FtFont::get(0, 13, 0, FT_ENCODING_UNICODE);
    // Of the 80 held back, 43 lie left of the title and 37 right of it: a row 200 wide leaves 120
    // for the text.
    titleBitmap_ = font->renderTextInWidth(title_, static_cast<int>(std::trunc(bounds.width - 80.0f)),
                                           kTitleColour, FtFont::Ellipsis);
}

void EndpointListCell::draw(Window* window_)
{
    if (!titleBitmap_)
        renderTitle();
    if (dropHighlight_) {
        window_->setColor(0.0f, 0.3f, 1.0f, 0.5f);
        window_->drawQuad(Quad::fromRect(bounds, 0.0f));
    }
    window_->setAlpha(0.1f);
    window_->drawQuad(Quad::fromRect(Rect(0.0f, -1.0f, bounds.width + 36.0f, 1.0f), 0.0f));
    window_->setAlpha(1.0f);
    if (titleBitmap_)
        window_->drawBitmapAt(43.0f, 12.0f, titleBitmap_);
}

bool EndpointListCell::mouseDown(LayerEvent&)
{
    return true;
}

void EndpointListCell::mouseDragged(LayerEvent& event)
{
    // The scaled delta is signed, so a pull to the left never starts a drag, and exactly 5 pixels
    // is not enough.
    if (!window || event.dragDelta.x * window->pixelsPerUnit() <= kDragStartPixels)
        return;
    beginDragging();
    // A drag of the row has moved the capture to the pane; without one the
    // row lets this press go.
    if (window && window->captureLayer() == this)
        window->setCaptureLayer(nullptr);
}

void EndpointListCell::mouseUp(LayerEvent&)
{
    clicked();
}

int EndpointListCell::updateHighlight(const DragInfo& info)
{
    const bool accept = canAcceptDrop(info) && !disabled_;
    // The pane sends an update every frame while the pointer stays on the row, so a redraw is
    // requested only when the answer changes.
    if (accept != dropHighlight_) {
        dropHighlight_ = accept;
        requestRedraw();
    }
    return accept ? DragAccept : DragNone;
}

int EndpointListCell::dragEntered(const DragInfo& info)
{
    return updateHighlight(info);
}

int EndpointListCell::dragUpdated(const DragInfo& info)
{
    return updateHighlight(info);
}

void EndpointListCell::dragExited(const DragInfo&)
{
    dropHighlight_ = false;
    requestRedraw();
}

bool EndpointListCell::performDrop(const DragInfo& info)
{
    // The pane sends no dragExited after a drop, so the highlight ends here, whether or not the
    // drop is then accepted.
    dropHighlight_ = false;
    if (!canAcceptDrop(info))
        return false;
    return acceptDrop(info);
}

void EndpointListCell::clicked() {}

void EndpointListCell::beginDragging() {}

bool EndpointListCell::canAcceptDrop(const DragInfo&)
{
    return true;
}

bool EndpointListCell::acceptDrop(const DragInfo&)
{
    return false;
}

} // namespace tesvara
