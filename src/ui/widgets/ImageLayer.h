#pragma once

#include "render/BitmapSlice.h"
#include "render/Layer2D.h"

namespace tesvara {

// One picture (an atlas piece or an installed image) stretched over the
// layer's bounds. Its own alpha applies twice: once through the tree and
// once when drawn, so 0.5 shows at 0.25. Program's thread only.
class ImageLayer : public Layer2D {
public:
    // Sized to the slice.
    explicit ImageLayer(const BitmapSlice& image);

    const BitmapSlice& image() const { return image_; }
    // Keeps the bounds; asks for a redraw.
    void setImage(const BitmapSlice& image);

    void draw(Window* window) override;

private:
    BitmapSlice image_;
};

} // namespace tesvara
