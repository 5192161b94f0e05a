#pragma once

#include "render/Geometry.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

namespace tesvara {

class Bitmap;
class ContentFeed;
class ContentItem;
class ContentLayer;
class Layer;
class MediaCell;

typedef boost::intrusive_ptr<Bitmap> BitmapRef;

// A way of showing a feed (the wall or the detail view), switched by its
// ContentLayer. In a switch the display being left and the one being entered
// are each asked to join the cross-fade, handing the selected item's image,
// its window quad, its media cell and its content size from one to the other.
// Program's thread only.
class ContentDisplayLayer {
public:
    typedef boost::shared_ptr<ContentFeed> FeedPtr;
    typedef boost::shared_ptr<ContentItem> ItemPtr;
    typedef boost::shared_ptr<MediaCell> MediaCellPtr;

    explicit ContentDisplayLayer(ContentLayer* contentLayer) : contentLayer_(contentLayer) {}
    virtual ~ContentDisplayLayer() {}

    // The current feed, possibly empty.
    virtual void setFeed(const FeedPtr& feed) = 0;
    // The selected item changed; possibly empty.
    virtual void setSelection(const ItemPtr& item) = 0;
    // incoming is false for the display being left, true for the one being
    // entered. True when the display takes part in the cross-fade; the
    // display being left then gives image, quad, cell and size, the one being
    // entered gives its quad and may read the others. The default declines.
    virtual bool beginTransition(bool incoming, BitmapRef& image, Quad& quad, MediaCellPtr& cell,
                                 Vec2& size);
    // The cross-fade ended; the display being entered may keep the cell.
    virtual void endTransition(bool incoming, BitmapRef& image, Quad& quad, MediaCellPtr& cell,
                               Vec2& size);
    // The layer that draws this display.
    virtual Layer* layer() = 0;
    // Fills the heads-up display's metadata slots for the item shown by the
    // media cell; nothing without either.
    virtual void buildMetadataCells(const ItemPtr& item, const MediaCellPtr& mediaCell);

    // The content layer runs a cross-fade: displays then ignore clicks and keys.
    bool isTransitioning() const;

protected:
    ContentLayer* contentLayer_; // owns this display
};

} // namespace tesvara
