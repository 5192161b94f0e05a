/*
 * Connects one thumbnail to its grid: clicks, sideways drags, the cross and a failed image load
 * all end in calls on the grid, which owns the cell. Those calls come from inside handlers of the
 * cell or its button, so the grid must not delete the cell during them. The cross is placed by the
 * fitted image, not by the cell's edge, each time the grid sets the rectangle.
 */
#include "ui/widgets/ContentGridCell.h"

#include "feeds/ContentItem.h"
#include "render/Window.h"
#include "ui/widgets/ContentGridView.h"
#include "ui/widgets/SliceFrame.h"
#include "ui/widgets/ViewerServices.h"

#include <boost/make_shared.hpp>

#include <cmath>

namespace tesvara {

namespace {

// A drag of the item starts beyond this many pixels to either side.
const float kDragStartPixels = 9.0f;

} // namespace

ContentGridCell::ContentGridCell(ContentGridView* grid, const boost::shared_ptr<ContentItem>& item)
    : grid_(grid), item_(item), life_(boost::make_shared<bool>(true))
{
    loadImage(item->getStringList(L"thumbnailUrls"));
    if (!grid->isRemovable())
        return;
    removeButton_.reset(new Button);
    const BitmapSlice cross = getUiPart("media.remove.x");
    removeButton_->setImages(cross, cross);
    // Deferred, since removing the cell at once would delete this button while its mouseUp() is
    // still running.
    removeButton_->setClickCallback([this] { grid_->removeCell(this, true); });
    removeButton_->setBounds(0.0f, 0.0f, 27.0f, 25.0f);
    addChild(removeButton_.get());
}

ContentGridCell::~ContentGridCell()
{
    life_.reset();
    removeButton_.reset();
}

void ContentGridCell::setCellRect(const Rect& rect)
{
    cellRect_ = rect;
    setFrame(rect.x, rect.y, rect.width, rect.height);
    if (!removeButton_)
        return;
    const Rect image = fittedImageRect();
    // The image counts as centred, so its right edge is at (cell + image) / 2: for a cell 100 wide
    // and an image 80 wide that is 90. The button then starts at 75 and, being 27 wide, reaches
    // across the edge to 102.
    removeButton_->position = Vec3((rect.width + image.width) / 2.0f - 15.0f,
                                   (rect.height - image.height) / 2.0f - 13.0f, removeButton_->position.z);
}

void ContentGridCell::update(Window* window_)
{
    MiniImageCell::update(window_);
    if (!removeButton_)
        return;
    if (containsHoverLayer(window_))
        removeButton_->flags &= ~hidden;
    else
        removeButton_->flags |= hidden;
}

bool ContentGridCell::mouseDown(LayerEvent&)
{
    grid_->cellClicked(this);
    return true;
}

void ContentGridCell::mouseDragged(LayerEvent& event)
{
    // The delta is turned into pixels first: at 2 pixels per unit, 5 units make 10 and start the
    // drag. Vertical movement does not count.
    if (window && std::fabs(event.dragDelta.x * window->pixelsPerUnit()) > kDragStartPixels)
        grid_->beginCellDrag(this);
}

void ContentGridCell::imageLoaderChanged(ImageLoader* changedLoader)
{
    MiniImageCell::imageLoaderChanged(changedLoader);
    // Inside the loader's signal: the cell leaves the grid now and is
    // deleted on the next turn.
    if (changedLoader->state == ImageLoader::Failed)
        grid_->withdrawCell(this);
}

void ContentGridCell::drawDecoration(Window* window_, float x, float y, float width, float height)
{
    if (ViewerServices::instance()->selectedItem() == item_)
        selectionFrame()->drawSelection(window_, x, y, width, height);
    else
        thumbShadowFrame()->drawShadow(window_, x, y, width, height);
}

} // namespace tesvara
