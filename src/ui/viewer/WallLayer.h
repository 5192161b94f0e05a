#pragma once

#include "render/Layer.h"
#include "ui/viewer/ContentDisplayLayer.h"

namespace tesvara {

// The wall of thumbnails, in its least form: it keeps the feed and the
// selection it is given, draws nothing and declines cross-fades.
// Program's thread only.
class WallLayer : public Layer, public ContentDisplayLayer {
public:
    explicit WallLayer(ContentLayer* contentLayer) : ContentDisplayLayer(contentLayer) {}

    void setFeed(const FeedPtr& feed) override { feed_ = feed; }
    void setSelection(const ItemPtr& item) override { selection_ = item; }
    Layer* layer() override { return this; }

    const FeedPtr& feed() const { return feed_; }
    const ItemPtr& selection() const { return selection_; }

private:
    FeedPtr feed_;
    ItemPtr selection_;
};

} // namespace tesvara
