#pragma once

#include "core/utils/sigslot.h"
#include "render/ImageLoader.h"
#include "render/Layer2D.h"
#include "ui/widgets/AnimatedFloat.h"

#include <string>
#include <vector>

namespace tesvara {

// A small thumbnail: loads its image from candidate URLs, shows a faint grey
// placeholder until the image is there, fades the image in (at once when it
// was there before the first drawing) and draws it fitted into the bounds
// with a decoration around it, a thin border unless a subclass draws
// another. Program's thread only.
class MiniImageCell : public Layer2D, public sigslot::has_slots<> {
public:
    MiniImageCell();
    ~MiniImageCell() override;

    // Candidates most preferred first. An image already in the cache shows
    // at once.
    void loadImage(const std::vector<std::wstring>& urls);
    // Follows one bitmap; one already loaded shows at once.
    void setImage(const BitmapRef& bitmap);

    // The image's rectangle inside the bounds, fitted once the image is
    // there and kept from then on; all zero before.
    Rect fittedImageRect();

    void setPlaceholder(bool shown) { placeholder_ = shown; }
    bool placeholder() const { return placeholder_; }
    ImageLoader& loader() { return loader_; }
    const ImageLoader& loader() const { return loader_; }
    // 0 while the image is hidden, 1 once it is fully shown.
    float fadeValue() { return fade_.value(); }
    bool isFading() const { return fade_.isAnimating(); }

    void update(Window* window) override;
    void draw(Window* window) override;

    // The loader reached Loaded or Failed. A loaded image fades in over
    // 0.2 s, or shows at once when the cell has not been drawn yet.
    virtual void imageLoaderChanged(ImageLoader* loader);
    // The decoration around a rectangle: the border nine-slice, 5 pixels
    // beyond the sides, 3 above and 7 below.
    virtual void drawDecoration(Window* window, float x, float y, float width, float height);

private:
    // The bitmap drawn: the one of the loaded bitmap's URL, or the loaded
    // bitmap itself when it has no URL (one given to setImage).
    BitmapRef shownBitmap();
    void showAtOnceWhenLoaded();

    ImageLoader loader_;
    AnimatedFloat fade_;
    bool placeholder_ = true;
    bool drawnOnce_ = false;
    Rect fitted_;
};

} // namespace tesvara
