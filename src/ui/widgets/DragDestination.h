#pragma once

#include "ui/widgets/DragInfo.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

namespace tesvara {

// Implemented beside their layer class by the layers that take drops. The
// drag pane finds the first one among the hovered layer and its parents and
// tells it how the drag goes; the answers of dragEntered and dragUpdated are
// for the target's own highlighting. Program's thread only.
class DragDestination {
public:
    // Answers of dragEntered and dragUpdated.
    enum Operation { DragNone = 0, DragAccept = 3 };

    DragDestination();
    DragDestination(const DragDestination&) = delete;
    DragDestination& operator=(const DragDestination&) = delete;
    virtual ~DragDestination();

    // dragUpdated by default.
    virtual int dragEntered(const DragInfo& info);
    virtual int dragUpdated(const DragInfo& info);
    virtual void dragExited(const DragInfo& info);
    // The pane does not call it.
    virtual void dragEnded();
    virtual bool performDrop(const DragInfo& info);

    // Expires when the destination is destroyed, so that a drag that
    // remembers it never calls it afterwards.
    boost::weak_ptr<bool> lifeToken() const { return life_; }

private:
    boost::shared_ptr<bool> life_;
};

} // namespace tesvara
