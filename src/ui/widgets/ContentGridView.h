#pragma once

#include "render/Layer2D.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

namespace tesvara {

class ContentGridCell;
class ContentItem;

// A grid of small thumbnails of media items: the attachments of a message
// being written (removable: each cell has a cross, and a cell dragged out
// leaves the grid) or of a received one (read-only). Full rows spread their
// cells with equal gaps; a short single row stays at the left. Program's
// thread only.
class ContentGridView : public Layer2D {
public:
    typedef boost::shared_ptr<ContentItem> ItemPtr;

    class Listener {
    public:
        virtual ~Listener() {}
        // The grid has placed its cells.
        virtual void contentGridViewLaidOut(ContentGridView* grid);
        virtual void contentGridViewItemClicked(ContentGridView* grid, const ItemPtr& item);
    };

    explicit ContentGridView(bool removable);
    ~ContentGridView() override;

    bool isRemovable() const { return removable_; }
    // Not owned.
    void setListener(Listener* listener) { listener_ = listener; }
    // 80 by 60 at first; followed at the next layout.
    void setCellSize(float width, float height);

    // A cell for the item, unless none of its thumbnail URLs can be had
    // (known already from the cache): then nothing is added.
    void addItem(const ItemPtr& item);
    // Deferred, on the next turn of the task queue; otherwise at once. A
    // cell that is not in the grid is ignored.
    void removeCell(ContentGridCell* cell, bool deferred);
    void clear();
    // The items of the cells in grid order.
    std::vector<ItemPtr> contentItems() const;
    size_t cellCount() const { return cells_.size(); }
    ContentGridCell* cellAt(size_t index) const { return cells_[index].get(); }

    // Called by the cells.
    void cellClicked(ContentGridCell* cell);
    // Drags the cell's item; a removable grid lets the cell go.
    void beginCellDrag(ContentGridCell* cell);
    // Takes a cell out of the grid at once (hidden, out of the layout and of
    // the items) and deletes it on the next turn of the task queue: for
    // removals from inside the cell's own handlers.
    void withdrawCell(ContentGridCell* cell);

    // Width 0; the height reaches the bottom of the last cell.
    Vec2 size() override;
    void layout() override;

private:
    void removeNow(ContentGridCell* cell);
    void deleteWithdrawn(ContentGridCell* cell);
    void cellsChanged();

    bool removable_;
    Listener* listener_ = nullptr;
    float cellWidth_ = 80.0f;
    float cellHeight_ = 60.0f;
    std::vector<std::unique_ptr<ContentGridCell>> cells_;
    // Out of the grid, waiting for their deletion.
    std::vector<std::unique_ptr<ContentGridCell>> withdrawn_;
    // Expires with the grid, so that a posted removal then does nothing.
    boost::shared_ptr<bool> life_;
};

} // namespace tesvara
