#pragma once

#include "core/utils/sigslot.h"
#include "render/Layer.h"
#include "ui/widgets/AnimatedFloat.h"
#include "ui/widgets/DragInfo.h"

#include <boost/weak_ptr.hpp>

#include <memory>

namespace tesvara {

class DragDestination;
class Layer2D;

// The topmost layer of the viewer, which carries a drag: while one runs it
// holds the mouse capture, moves the dragged image to the pointer every
// frame, tells the drop target under the pointer that the drag entered,
// moved over or left it, and on release hands it the payloads. Hidden and
// inert between drags; the pane itself is never hit. Works in window
// pixels. Program's thread only.
class DragPane : public Layer {
public:
    enum Event { Began = 0, Ended = 1 };

    // Began from beginDrag; Ended on release, before the drag's data goes.
    // endDrag ends a drag silently.
    sigslot::signal2<const DragInfo&, Event> dragEvent;

    // Hidden.
    DragPane();
    // Ends a running drag silently.
    ~DragPane() override;

    // Takes both (a null info becomes an empty one). Any running drag ends
    // first, silently.
    void beginDrag(Layer2D* image, DragInfo* info);
    // Drops the running drag without a signal; nothing when none runs.
    void endDrag();

    bool isDragging() const { return info_ != nullptr; }
    const DragInfo* dragInfo() const { return info_.get(); }
    Layer2D* imageLayer() const { return image_.get(); }
    // The drop target under the pointer at the last frame; null when none,
    // or when it has gone or left the window since.
    DragDestination* destination();

    void applyTransform(Matrix4& matrix) override;
    void update(Window* window) override;
    void mouseUp(LayerEvent& event) override;

private:
    // The first drop target among the hovered layer and its parents.
    static DragDestination* destinationUnder(Window* window);
    void setDestination(DragDestination* destination);

    std::unique_ptr<Layer2D> image_;
    std::unique_ptr<DragInfo> info_;
    AnimatedFloat fade_;
    // Not owned; its token tells whether it still lives, its layer whether
    // it is still in this window.
    DragDestination* destination_ = nullptr;
    Layer* destinationLayer_ = nullptr;
    boost::weak_ptr<bool> destinationLife_;
};

} // namespace tesvara
