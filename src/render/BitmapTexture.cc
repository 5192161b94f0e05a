/*
 * Keeps a bitmap in its window's texture set from the texture's construction until its
 * destruction.
 */
#include "render/BitmapTexture.h"

#include "render/Window.h"

namespace tesvara {

BitmapTexture::BitmapTexture(Window* window_, Bitmap* bitmap_) : window(window_), bitmap(bitmap_)
{
    if (window)
        window->addTexture(bitmap);
}

BitmapTexture::~BitmapTexture()
{
    if (window)
        window->removeTexture(bitmap);
}

} // namespace tesvara
