/*
 * Leaves the drawing to the content layer that owns it, and shields the displays by claiming every
 * point while its flag is set.
 */
#include "ui/viewer/ContentTransitionLayer.h"

#include "ui/viewer/ContentLayer.h"

namespace tesvara {

bool ContentTransitionLayer::containsPoint(float, float)
{
    return active;
}

void ContentTransitionLayer::draw(Window* window_)
{
    contentLayer_->drawTransitionImage(window_);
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
