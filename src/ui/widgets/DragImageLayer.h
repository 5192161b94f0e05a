#pragma once

#include "render/Bitmap.h"
#include "render/Layer2D.h"

namespace tesvara {

// The image that follows the pointer during a drag: the bitmap fitted into
// the bounds over the thumbnail shadow, centred on its position. It is never
// hit, so the layers under the pointer stay the hover layer. Program's
// thread only.
class DragImageLayer : public Layer2D {
public:
    // Anchor (0.5, 0.5), bounds 120 by 120.
    explicit DragImageLayer(const BitmapRef& bitmap);
    ~DragImageLayer() override;

    const BitmapRef& bitmap() const { return bitmap_; }

    Layer* hitTest(const Vec2& point, const Matrix4& base) override;
    // Nothing until the bitmap has loaded.
    void draw(Window* window) override;

private:
    BitmapRef bitmap_;
};

} // namespace tesvara
