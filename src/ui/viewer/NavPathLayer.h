#pragma once

#include "render/BitmapSlice.h"
#include "render/Layer2D.h"

namespace tesvara {

// The current feed's icon in the top bar: at the left edge of its bounds,
// centred vertically and scaled down to at most 27 pixels high. Program's
// thread only.
class NavPathLayer : public Layer2D {
public:
    // Stores a copy; an empty slice shows nothing.
    void setIcon(const BitmapSlice& icon);
    const BitmapSlice& icon() const { return icon_; }
    const Rect& iconRect() const { return iconRect_; }

    void layout() override;
    void draw(Window* window) override;

private:
    Rect iconRect_;
    BitmapSlice icon_;
};

} // namespace tesvara
