#pragma once

#include "render/BitmapSlice.h"
#include "render/Layer2D.h"

namespace tesvara {

class WallLayer;

// The wall's overview in the lower bar: one small dot per wall cell at its
// place on the wall, the cells on screen highlighted and boxed, and a line
// at an end of the feed that has no more items. A press centres the wall on
// the pressed place (or moves nothing inside the highlighted box), a drag
// moves the wall, and after the release the dots glide to their new place.
// Draws nothing and takes no press while the wall has no laid-out content.
// Program's thread only.
class WallScroller : public Layer2D {
public:
    // How far right of its bounds the scroller draws: a dot standing at its
    // right edge, the box around the dots on screen and the line after the
    // last dot. Whoever places it keeps that much room free.
    static constexpr float kOverhang = 20.0f;

    WallScroller();

    // Not owned; set by the owner of the layer tree.
    void setWall(WallLayer* wall) { wall_ = wall; }
    WallLayer* wall() const { return wall_; }

    // As of the last draw.
    float centreX() const { return centreX_; }
    float scale() const { return scale_; }
    const Rect& visibleBox() const { return visibleBox_; }
    // The drawn centre minus the wall's scrollX; decays to 0.
    float offset() const { return offset_; }

    void update(Window* window) override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;

private:
    // Sets centreX and scale from the size and the wall; false while the
    // wall has no laid-out content (the scale would be infinite) or the
    // scroller no room for the dots.
    bool measure();

    WallLayer* wall_ = nullptr;
    BitmapSlice dot_;
    float centreX_ = 0.0f;
    float scale_ = 0.0f;
    Rect visibleBox_;
    float pressTarget_ = 0.0f;
    float pressCentre_ = 0.0f;
    float offset_ = 0.0f;
    // A press that did not map onto the wall: its drag and release move
    // nothing.
    bool pressMapped_ = false;
};

} // namespace tesvara
