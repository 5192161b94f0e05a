#pragma once

#include "core/utils/sigslot.h"
#include "ui/viewer/MediaCell.h"

namespace tesvara {

// A media cell of a bitmap that exists already (a thumbnail, or the wall's
// placeholder). Made from a bitmap that has finished loading it is ready at
// once and sends no notification: its owner asks it.
class ImageMediaCell : public MediaCell, public sigslot::has_slots<> {
public:
    // `bitmap` must not be null.
    explicit ImageMediaCell(const BitmapRef& bitmap);
    ~ImageMediaCell() override;

    void draw(Window* window) override;

    int mediaKind() override { return image; }
    int loadState() override;
    float loadProgress() override;
    Vec2 contentSize() override;
    BitmapRef bitmap() override { return bitmap_; }

private:
    void bitmapLoaded(Bitmap* bitmap);

    BitmapRef bitmap_;
};

} // namespace tesvara
