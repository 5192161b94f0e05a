#pragma once

#include "core/utils/sigslot.h"
#include "render/BitmapSlice.h"
#include "render/Layer2D.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/AnimatedFloat.h"

#include <boost/shared_ptr.hpp>

namespace tesvara {

class MetadataCell;

// The metadata panel above the lower bar: at most two lines about the shown
// item, the lower slot (0) under the upper slot (1), each fading in and out
// over 0.2 s on a background of skin pieces. A line emptied out of its slot
// fades out and is deleted when it is gone; a line replaced is deleted at
// once. Its owner gives it the anchor (0, 1), a width and contentHeight() as
// its height. Program's thread only.
class MetadataLayout : public Layer2D, public sigslot::has_slots<> {
public:
    typedef boost::shared_ptr<MetadataCell> CellPtr;

    MetadataLayout();
    ~MetadataLayout() override;

    // A null cell empties the slot (its line fades out).
    void setUpperCell(const CellPtr& cell);
    void setLowerCell(const CellPtr& cell);
    // Empties the upper slot, then the lower one.
    void clear();

    // Either slot's visibility animated in the last update.
    bool isAnimating() const { return animating_[0] || animating_[1]; }
    // The occupied slots' preferred heights times their visibilities,
    // rounded.
    float contentHeight();

    const CellPtr& upperCell() const { return cells_[1]; }
    const CellPtr& lowerCell() const { return cells_[0]; }
    // The visibility's target of slot 0 (lower) or 1 (upper).
    float visibilityTarget(int slot) const { return visibility_[slot].target(); }

    void onNavEvent(UIController* controller, NavEvent event);

    void update(Window* window) override;
    void layout() override {}
    void draw(Window* window) override;
    // The background takes no presses.
    bool mouseDown(LayerEvent&) override { return false; }

private:
    void setCell(const CellPtr& cell, int slot);
    void removeCell(int slot);

    CellPtr cells_[2];
    AnimatedFloat visibility_[2];
    bool animating_[2] = {false, false};
    float visibilityValue_[2] = {0.0f, 0.0f};
    BitmapSlice fill_;
    BitmapSlice topFill_;
    BitmapSlice topLeft_;
    BitmapSlice topRight_;
    BitmapSlice leftShadow_;
    BitmapSlice rightShadow_;
};

} // namespace tesvara
