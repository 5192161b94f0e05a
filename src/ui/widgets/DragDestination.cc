/*
 * Do-nothing defaults, so that a subclass overrides just the hooks it needs: entering is treated
 * as an update, an update answers DragNone and a drop is refused.
 */
#include "ui/widgets/DragDestination.h"

#include <boost/make_shared.hpp>

namespace tesvara {

DragDestination::DragDestination() : life_(boost::make_shared<bool>(true)) {}

DragDestination::~DragDestination() {}

int DragDestination::dragEntered(const DragInfo& info)
{
    return dragUpdated(info);
}

int DragDestination::dragUpdated(const DragInfo&)
{
    return DragNone;
}

void DragDestination::dragExited(const DragInfo&) {}

void DragDestination::dragEnded() {}

bool DragDestination::performDrop(const DragInfo&)
{
    return false;
}

} // namespace tesvara
