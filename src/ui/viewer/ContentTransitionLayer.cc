#include "ui/viewer/ContentTransitionLayer.h"

#include "ui/viewer/ContentLayer.h"

namespace tesvara {

bool ContentTransitionLayer::containsPoint(float, float)
{
    return active;
}

void ContentTransitionLayer::draw(Window* window)
{
    contentLayer_->drawTransitionImage(window);
}

bool ContentTransitionLayer::mouseDown(LayerEvent&)
{
    return true;
}

bool ContentTransitionLayer::scrollWheel(LayerEvent&)
{
    return true;
}

} // namespace tesvara
