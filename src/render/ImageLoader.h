#pragma once

#include "core/utils/sigslot.h"
#include "render/Bitmap.h"

#include <deque>
#include <string>
#include <vector>

namespace tesvara {

// Fetches one image for a view that has several candidate URLs for it, most
// preferred first, and wants the first one that works; or follows one given
// bitmap until it has loaded. Candidates go through the shared bitmap cache,
// so a failed URL stays failed. Program's thread only.
class ImageLoader : public sigslot::has_slots<> {
public:
    enum State { Idle = 0, Loading = 1, Loaded = 2, Failed = 3 };

    // Emitted when the loader reaches Loaded or Failed.
    sigslot::signal1<ImageLoader*> changed;

    // The candidates not tried yet; the first one is tried next.
    std::deque<std::wstring> urls;
    // The candidate being loaded, then the result.
    BitmapRef bitmap;
    int state = Idle;

    ImageLoader() {}
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // Tries the candidates from the first to the last. An empty list fails
    // at once.
    void loadUrls(const std::vector<std::wstring>& candidates);
    // The same with the pictures decoded to fit (fitWidth, fitHeight), for a
    // view that draws them no larger (see Bitmap::load).
    void loadUrls(const std::vector<std::wstring>& candidates, int fitWidth, int fitHeight);
    // Follows one bitmap, without further candidates; null only resets.
    void loadBitmap(const BitmapRef& bitmap);
    // Drops the candidates and the current bitmap; back to Idle.
    void reset();
    // 0 to 1; while loading it follows the current bitmap and never goes back.
    float progress();

private:
    void startNextCandidate();
    void follow(const BitmapRef& bitmap);
    void bitmapLoaded(Bitmap* bitmap);

    float progress_ = 0.0f;
    int fitWidth_ = 0;
    int fitHeight_ = 0;
};

} // namespace tesvara
