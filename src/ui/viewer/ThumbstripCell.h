#pragma once

#include "core/utils/sigslot.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItemRequest.h"
#include "render/BitmapSlice.h"
#include "render/ImageLoader.h"
#include "ui/widgets/AnimatedFloat.h"

namespace tesvara {

class Window;

// One entry of the thumbnail strip: not a layer but a record the strip
// draws. It asks the item's feed for the thumbnail's URLs, loads the
// thumbnail when first drawn and grows from a grey placeholder box to the
// picture's own shape while the picture fades in. Program's thread only.
class ThumbstripCell : public sigslot::has_slots<> {
public:
    explicit ThumbstripCell(const ContentFeed::ItemPtr& item);
    ~ThumbstripCell() override;
    ThumbstripCell(const ThumbstripCell&) = delete;
    ThumbstripCell& operator=(const ThumbstripCell&) = delete;

    // The box the picture fits in. The first size is taken at once, later
    // ones over 0.5 s.
    void setTargetSize(float width, float height);
    // The drawn picture's rectangle, centred on the cell's centre.
    Rect frame();
    const ContentFeed::ItemPtr& item() const { return request_.item(); }
    // Starts the thumbnail's load on the first draw after a reset.
    void draw(Window* window);
    void onThumbnailLoaded(ImageLoader* loader);
    // Gives the thumbnail up: it loads again when next drawn.
    void releaseThumbnail();

    const Vec2& centre() const { return centre_; }
    void setCentre(const Vec2& centre) { centre_ = centre; }
    const Vec2& targetSize() const { return targetSize_; }
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    ImageLoader& loader() { return loader_; }
    AnimatedFloat& fade() { return fade_; }
    AnimatedPoint& size() { return size_; }

    // Shared by every strip: the grey box shown until a thumbnail is in,
    // and the badge of videos.
    static const BitmapRef& placeholder();
    static const BitmapSlice& videoBadge();

private:
    // The picture's size fitted in the target box.
    Vec2 fittedSize() const;

    ContentItemRequest request_;
    Vec2 centre_;
    Vec2 targetSize_;
    AnimatedFloat fade_;
    AnimatedPoint size_;
    ImageLoader loader_;
    int index_ = 0;
};

} // namespace tesvara
