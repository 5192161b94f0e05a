#include "ui/widgets/DragPane.h"

#include "render/Layer2D.h"

namespace tesvara {

DragPane::DragPane() {}

DragPane::~DragPane() {}

void DragPane::beginDrag(Layer2D* image, DragInfo* info)
{
    endDrag();
    image_.reset(image);
    info_.reset(info ? info : new DragInfo);
    dragEvent.emit(*info_, Began);
}

void DragPane::endDrag()
{
    if (!info_)
        return;
    std::unique_ptr<DragInfo> info(std::move(info_));
    image_.reset();
    dragEvent.emit(*info, Ended);
}

} // namespace tesvara
