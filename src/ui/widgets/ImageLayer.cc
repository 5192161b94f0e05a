/*
 * Draws one slice over the layer's bounds, which the constructor takes from the first slice;
 * setImage later swaps just the picture.
 */
#include "ui/widgets/ImageLayer.h"

#include "render/Window.h"

namespace tesvara {

ImageLayer::ImageLayer(const BitmapSlice& image) : image_(image)
{
    setBounds(0.0f, 0.0f, image.width, image.height);
}

void ImageLayer::setImage(const BitmapSlice& image)
{
    image_ = image;
    requestRedraw();
}

void ImageLayer::draw(Window* window_)
{
    window_->setAlpha(alpha);
    window_->drawSliceQuad(Quad::fromRect(bounds, 0.0f), image_);
}

} // namespace tesvara
