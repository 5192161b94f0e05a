#pragma once

#include "core/utils/sigslot.h"
#include "render/Layer.h"
#include "ui/widgets/DragInfo.h"

#include <memory>

namespace tesvara {

class Layer2D;

// The layer that carries a drag over the viewer, in its least form: it owns
// the dragged image and payload until the drag ends and tells when a drag
// begins and ends. Program's thread only.
class DragPane : public Layer {
public:
    enum Event { Began = 0, Ended = 1 };

    sigslot::signal2<const DragInfo&, Event> dragEvent;

    DragPane();
    ~DragPane() override;

    // Takes both.
    void beginDrag(Layer2D* image, DragInfo* info);
    // Nothing when no drag runs.
    void endDrag();
    bool isDragging() const { return info_ != nullptr; }

private:
    std::unique_ptr<Layer2D> image_;
    std::unique_ptr<DragInfo> info_;
};

} // namespace tesvara
