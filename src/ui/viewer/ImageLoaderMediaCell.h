#pragma once

#include "core/utils/sigslot.h"
#include "render/ImageLoader.h"
#include "ui/viewer/MediaCell.h"

#include <string>
#include <vector>

namespace tesvara {

// A media cell of an image fetched from a list of candidate URLs, the first
// that loads. An empty list fails at once.
class ImageLoaderMediaCell : public MediaCell, public sigslot::has_slots<> {
public:
    explicit ImageLoaderMediaCell(const std::vector<std::wstring>& urls);

    void draw(Window* window) override;

    int mediaKind() override { return image; }
    int loadState() override;
    float loadProgress() override;
    Vec2 contentSize() override;
    BitmapRef bitmap() override { return loader_.bitmap; }

private:
    void loaderChanged(ImageLoader* loader);

    ImageLoader loader_;
};

} // namespace tesvara
