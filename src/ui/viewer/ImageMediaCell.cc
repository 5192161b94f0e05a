/*
 * Presents a shared bitmap as a media cell, translating the bitmap's own state and passing its
 * loaded signal on.
 */
#include "ui/viewer/ImageMediaCell.h"

#include "render/Window.h"

namespace tesvara {

ImageMediaCell::ImageMediaCell(const BitmapRef& bitmap) : bitmap_(bitmap)
{
    // Dereferenced without a test, hence the rule against null.
    bitmap_->loaded.connect(this, &ImageMediaCell::bitmapLoaded);
}

ImageMediaCell::~ImageMediaCell()
{
    // Others may hold the bitmap longer than this cell lives, so its signal must not keep pointing
    // here.
    bitmap_->loaded.disconnect(this);
}

void ImageMediaCell::draw(Window* window_)
{
    window_->drawBitmap(Quad::fromRect(bounds, 0.0f), bitmap_);
}

int ImageMediaCell::loadState()
{
    switch (bitmap_->state()) {
    case Bitmap::Loaded: return ready;
    case Bitmap::Failed: return failed;
    default: return loading;
    }
}

float ImageMediaCell::loadProgress()
{
    return bitmap_->downloadProgress();
}

Vec2 ImageMediaCell::contentSize()
{
    return Vec2(bitmap_->width(), bitmap_->height());
}

void ImageMediaCell::bitmapLoaded(Bitmap*)
{
    imageLoadEnded();
}

} // namespace tesvara
