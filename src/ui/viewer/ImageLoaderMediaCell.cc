/*
 * Adapts an ImageLoader to the media cell interface: state, progress, size and bitmap are read
 * from the loader on request, and its change signal is passed on as the end of the load.
 */
#include "ui/viewer/ImageLoaderMediaCell.h"

#include "render/Window.h"

namespace tesvara {

ImageLoaderMediaCell::ImageLoaderMediaCell(const std::vector<std::wstring>& urls)
{
    // Connected before loading starts, so that a load ending inside loadUrls() is still reported.
    loader_.changed.connect(this, &ImageLoaderMediaCell::loaderChanged);
    loader_.loadUrls(urls);
}

void ImageLoaderMediaCell::draw(Window* window_)
{
    window_->drawBitmap(Quad::fromRect(bounds, 0.0f), loader_.bitmap);
}

int ImageLoaderMediaCell::loadState()
{
    switch (loader_.state) {
    case ImageLoader::Loaded: return ready;
    case ImageLoader::Failed: return failed;
    default: return loading;
    }
}

float ImageLoaderMediaCell::loadProgress()
{
    return loader_.progress();
}

Vec2 ImageLoaderMediaCell::contentSize()
{
    // Until the loader has a bitmap the size is zero.
    if (!loader_.bitmap)
        return Vec2(0.0f, 0.0f);
    return Vec2(loader_.bitmap->width(), loader_.bitmap->height());
}

void ImageLoaderMediaCell::loaderChanged(ImageLoader*)
{
    imageLoadEnded();
    if (window)
        window->requestRedraw();
}

} // namespace tesvara
