#pragma once

#include "render/Layer2D.h"
#include "ui/widgets/NotificationPanel.h"

namespace tesvara {

// The heads-up display's container of panels, in its least form: only the
// notification panel. Program's thread only.
class PanelContainer : public Layer2D {
public:
    PanelContainer();

    // Only the panels take the mouse.
    bool ignoresHits() override { return true; }

    NotificationPanel notificationPanel;
};

} // namespace tesvara
