/*
 * Draws a thumbnail whose whole look follows one fade value. A load call or the loader's changed
 * signal aims that value at 1, update asks for further frames while it moves, and draw fades the
 * placeholder out and the image in by it.
 */
#include "ui/widgets/MiniImageCell.h"

#include "render/BitmapSlice.h"
#include "render/Window.h"

#include <limits>

namespace tesvara {

namespace {

const float kFadeSeconds = 0.2f;
// Below this a layer of the fade is not drawn.
const float kVisibleAlpha = 0.004f;
const float kTiny = std::numeric_limits<float>::epsilon();

const BitmapSlice9& borderSlice()
{
    // Built on the first call, so the part is looked up when it is first needed and not during
    // static initialisation.
    static const BitmapSlice9 border(getUiPart("mail.thread.preview.border"), 8.0f, 9.0f, 8.0f, 9.0f);
    return border;
}

} // namespace

MiniImageCell::MiniImageCell()
{
    loader_.changed.connect(this, &MiniImageCell::imageLoaderChanged);
}

MiniImageCell::~MiniImageCell() {}

void MiniImageCell::loadImage(const std::vector<std::wstring>& urls)
{
    loader_.loadUrls(urls);
    showAtOnceWhenLoaded();
}

void MiniImageCell::setImage(const BitmapRef& bitmap)
{
    loader_.loadBitmap(bitmap);
    showAtOnceWhenLoaded();
}

void MiniImageCell::showAtOnceWhenLoaded()
{
    // A fade that the loader's signal has already aimed at 1 is left to run.
    if (loader_.state == ImageLoader::Loaded && fade_.target() != 1.0f)
        fade_.animateTo(1.0f, false, 0.0f);
}

BitmapRef MiniImageCell::shownBitmap()
{
    if (!loader_.bitmap)
        return BitmapRef();
    BitmapRef shown = loader_.bitmap->urlBitmap();
    return shown ? shown : loader_.bitmap;
}

Rect MiniImageCell::fittedImageRect()
{
    if (fitted_.width < kTiny || fitted_.height < kTiny) {
        const BitmapRef bitmap = shownBitmap();
        if (bitmap)
            fitted_ = Rect::aspectFit(bounds, bitmap->width(), bitmap->height());
    }
    return fitted_;
}

void MiniImageCell::imageLoaderChanged(ImageLoader* loader)
{
    requestRedraw();
    if (loader->state == ImageLoader::Loaded)
        fade_.animateTo(1.0f, drawnOnce_, kFadeSeconds);
}

void MiniImageCell::drawDecoration(Window* window_, float x, float y, float width, float height)
{
    window_->drawSlice9(x - 5.0f, y - 3.0f, width + 10.0f, height + 10.0f, borderSlice());
}

void MiniImageCell::update(Window* window_)
{
    if (fade_.isAnimating())
        window_->requestRedraw();
}

void MiniImageCell::draw(Window* window_)
{
    const float v = fade_.value();
    // At v = 0.25 the placeholder's border is drawn at alpha 0.75 and the grey fill gets 0.075.
    if (placeholder_ && 1.0f - v > kVisibleAlpha) {
        window_->setAlpha(1.0f - v);
        drawDecoration(window_, bounds.x, bounds.y, bounds.width, bounds.height);
        window_->setColor(0.5f, 0.5f, 0.5f, (1.0f - v) * 0.1f);
        window_->drawQuad(Quad::fromRect(bounds, 0.0f));
        window_->setAlpha(1.0f);
    }
    const BitmapRef bitmap = shownBitmap();
    // The bitmap may be the URL's and not the loader's own, so its state is checked here again.
    if (v > kVisibleAlpha && bitmap && bitmap->state() == Bitmap::Loaded) {
        window_->setAlpha(v);
        const Rect r = fittedImageRect();
        drawDecoration(window_, r.x, r.y, r.width, r.height);
        window_->drawBitmap(Quad::fromRect(r, 0.0f), bitmap);
    }
    // Set even when no image was drawn, so that one arriving later fades in.
    drawnOnce_ = true;
}

} // namespace tesvara
