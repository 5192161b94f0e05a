#pragma once

#include "render/Bitmap.h"
#include "render/Layer2D.h"

#include <boost/shared_ptr.hpp>

namespace tesvara {

// The layer that shows one medium of an item: a bitmap, an image fetched
// from candidate URLs, or a video. It fills its own bounds, which its owner
// sets; its position is its top-left corner. One owner holds it at a time by
// shared pointer and makes itself the listener. Program's thread only.
class MediaCell : public Layer2D {
public:
    enum Kind { image = 0, video = 1 };
    enum LoadState { loading = 0, ready = 1, failed = 2 };

    class Listener {
    public:
        // The cell's load state may have changed.
        virtual void mediaCellStateChanged(MediaCell* cell) = 0;
        // The cell reached its end for a slideshow: an image is ready
        // (advanceNow false: the slide's time starts now), or an image or
        // video failed or a video played to its end (advanceNow true).
        virtual void mediaCellFinished(MediaCell* cell, bool advanceNow) = 0;

    protected:
        virtual ~Listener() {}
    };

    // Not owned; none until the owner sets it.
    Listener* listener = nullptr;

    MediaCell() { anchor = Vec2(0.0f, 0.0f); }

    // The owner lets go of the cell: off the owner's layer and, when the
    // owner listens, without a listener; then the pointer is empty.
    static void release(boost::shared_ptr<MediaCell>& cell, Layer* owner, Listener* ownerListener)
    {
        if (!cell)
            return;
        if (cell->parent == owner)
            cell->removeFromParent();
        if (cell->listener == ownerListener)
            cell->listener = nullptr;
        cell.reset();
    }

    virtual int mediaKind() = 0;
    virtual int loadState() = 0;
    // 0 to 1; -1 for a video, under which owners draw no progress bar.
    virtual float loadProgress() = 0;
    // In pixels; (0, 0) while unknown.
    virtual Vec2 contentSize() = 0;
    // The bitmap shown; null when there is none.
    virtual BitmapRef bitmap() = 0;

protected:
    // An image's loading ended: the listener hears of the new state, and a
    // ready image starts a slide's time while a failed one moves on.
    void imageLoadEnded()
    {
        if (!listener)
            return;
        listener->mediaCellStateChanged(this);
        // The listener may have handed this cell on or let go of it.
        if (!listener)
            return;
        const int state = loadState();
        if (state == ready)
            listener->mediaCellFinished(this, false);
        else if (state == failed)
            listener->mediaCellFinished(this, true);
    }
};

} // namespace tesvara
