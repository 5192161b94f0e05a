#include "ui/viewer/PanelContainer.h"

namespace tesvara {

PanelContainer::PanelContainer()
{
    addChild(&notificationPanel);
}

} // namespace tesvara
