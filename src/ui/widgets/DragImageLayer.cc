/*
 * Draws a drag's bitmap over a shadow of the same fitted rectangle and stays out of hit testing.
 */
#include "ui/widgets/DragImageLayer.h"

#include "render/Window.h"
#include "ui/widgets/SliceFrame.h"

namespace tesvara {

DragImageLayer::DragImageLayer(const BitmapRef& bitmap) : bitmap_(bitmap)
{
    anchor = Vec2(0.5f, 0.5f);
    bounds = Rect(0.0f, 0.0f, 120.0f, 120.0f);
}

DragImageLayer::~DragImageLayer() {}

Layer* DragImageLayer::hitTest(const Vec2&, const Matrix4&)
{
    return nullptr;
}

void DragImageLayer::draw(Window* window_)
{
    // The fit needs the bitmap's size, so until it has loaded not even the shadow is drawn.
    if (!bitmap_ || bitmap_->state() != Bitmap::Loaded)
        return;
    const Rect r = Rect::aspectFit(bounds, bitmap_->width(), bitmap_->height());
    thumbShadowFrame()->drawShadow(window_, r.x, r.y, r.width, r.height);
    window_->drawBitmap(Quad::fromRect(r, 0.0f), bitmap_);
}

} // namespace tesvara
