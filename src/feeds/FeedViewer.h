#pragma once

#include <boost/shared_ptr.hpp>

namespace tesvara {

class ContentFeed;
class ContentItem;

// What a feed asks of the viewer: the feed it shows, and selecting an item.
// The viewer's controller implements it; instance() is the controller, made
// on first use. Program's thread only.
class FeedViewer {
public:
    static FeedViewer* instance();

    virtual const boost::shared_ptr<ContentFeed>& currentFeed() const = 0;
    // With add false the item replaces the selection.
    virtual void selectItem(const boost::shared_ptr<ContentItem>& item, bool add) = 0;

protected:
    virtual ~FeedViewer() {}
};

} // namespace tesvara
