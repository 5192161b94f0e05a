#pragma once

#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "render/Layer2D.h"
#include "render/LayerEvent.h"

namespace tesvara {

// The detail view's thumbnail strip, in its least form: it keeps the feed
// and the selection it is given and takes the wheel, counting the turns;
// draws, fetches and selects nothing. Program's thread only.
class ThumbstripLayer : public Layer2D {
public:
    void setFeed(const ContentFeed::Ptr& feed) { feed_ = feed; }
    void selectItem(const ContentFeed::ItemPtr& item) { selection_ = item; }
    bool scrollWheel(LayerEvent&) override
    {
        ++wheelEvents_;
        return true;
    }

    const ContentFeed::Ptr& feed() const { return feed_; }
    const ContentFeed::ItemPtr& selection() const { return selection_; }
    int wheelEvents() const { return wheelEvents_; }

private:
    ContentFeed::Ptr feed_;
    ContentFeed::ItemPtr selection_;
    int wheelEvents_ = 0;
};

} // namespace tesvara
