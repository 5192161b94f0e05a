/*
 * Loads the first usable picture from an ordered list of URLs, or follows one given bitmap. Each
 * request starts with a reset, then subscribes to a bitmap whose outcome arrives in bitmapLoaded,
 * which finishes or moves to the next URL. Listeners hear of the final success or failure, not of
 * candidates skipped on the way.
 */
#include "render/ImageLoader.h"

#include <algorithm>

namespace tesvara {

void ImageLoader::loadUrls(const std::vector<std::wstring>& candidates)
{
    loadUrls(candidates, 0, 0);
}

void ImageLoader::loadUrls(const std::vector<std::wstring>& candidates, int fitWidth, int fitHeight)
{
    reset();
    fitWidth_ = fitWidth;
    fitHeight_ = fitHeight;
    if (candidates.empty()) {
        state = Failed;
        changed(this);
        return;
    }
    // Set before starting, since a cached bitmap can finish inside this call and its final state
    // must not be overwritten.
    state = Loading;
    urls.assign(candidates.begin(), candidates.end());
    startNextCandidate();
}

void ImageLoader::loadBitmap(const BitmapRef& newBitmap)
{
    reset();
    if (!newBitmap)
        return;
    state = Loading;
    follow(newBitmap);
}

void ImageLoader::reset()
{
    if (state != Idle) {
        urls.clear();
        if (bitmap) {
            bitmap->loaded.disconnect(this);
            bitmap.reset();
        }
    }
    state = Idle;
    progress_ = 0.0f;
}

float ImageLoader::progress()
{
    // The maximum keeps progress from falling between candidates: after one fails at 0.6, another
    // at 0.1 still reports 0.6.
    if (state == Loading && bitmap)
        progress_ = std::max(progress_, bitmap->downloadProgress());
    return progress_;
}

void ImageLoader::startNextCandidate()
{
    // Copied because pop_front destroys the element; the queue must not be empty here.
    const std::wstring url = urls.front();
    urls.pop_front();
    follow(Bitmap::load(url, fitWidth_, fitHeight_));
}

void ImageLoader::follow(const BitmapRef& newBitmap)
{
    if (bitmap)
        bitmap->loaded.disconnect(this);
    bitmap = newBitmap;
    bitmap->loaded.connect(this, &ImageLoader::bitmapLoaded);
    // A bitmap already loaded or failed in the cache is handled now.
    bitmapLoaded(bitmap.get());
}

void ImageLoader::bitmapLoaded(Bitmap* loadedBitmap)
{
    if (loadedBitmap != bitmap.get())
        return;
    if (loadedBitmap->state() == Bitmap::Loaded) {
        urls.clear();
        loadedBitmap->loaded.disconnect(this);
        progress_ = 1.0f;
        state = Loaded;
        changed(this);
    } else if (loadedBitmap->state() == Bitmap::Failed) {
        if (!urls.empty()) {
            startNextCandidate();
            return;
        }
        // Drops the failed bitmap and its subscription; this also sets Idle, so Failed must come
        // afterwards.
        reset();
        progress_ = 0.0f;
        state = Failed;
        changed(this);
    }
}

} // namespace tesvara
