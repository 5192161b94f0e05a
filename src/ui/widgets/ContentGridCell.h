#pragma once

#include "ui/widgets/Button.h"
#include "ui/widgets/MiniImageCell.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <memory>

namespace tesvara {

class ContentGridView;
class ContentItem;

// One thumbnail of a ContentGridView: loads the item's thumbnail, draws the
// selection frame when the item is the viewer's selected one and a shadow
// otherwise, reports presses to the grid and starts a drag of the item past
// 9 pixels sideways. In a removable grid its cross, shown while the pointer
// is over the cell, removes it. Program's thread only.
class ContentGridCell : public MiniImageCell {
public:
    ContentGridCell(ContentGridView* grid, const boost::shared_ptr<ContentItem>& item);
    ~ContentGridCell() override;

    const boost::shared_ptr<ContentItem>& item() const { return item_; }
    // The rectangle the grid last gave the cell.
    const Rect& cellRect() const { return cellRect_; }
    // Frames the cell there at once and puts the cross on the image's
    // top-right corner.
    void setCellRect(const Rect& rect);
    // Null in a read-only grid.
    Button* removeButton() const { return removeButton_.get(); }
    // Expires with the cell.
    boost::weak_ptr<bool> lifeToken() const { return life_; }

    void update(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void imageLoaderChanged(ImageLoader* loader) override;
    void drawDecoration(Window* window, float x, float y, float width, float height) override;

private:
    ContentGridView* grid_;
    boost::shared_ptr<ContentItem> item_;
    Rect cellRect_;
    std::unique_ptr<Button> removeButton_;
    boost::shared_ptr<bool> life_;
};

} // namespace tesvara
