#pragma once

#include "render/Geometry.h"

namespace tesvara {

class SendPanel;

// The container of the send panels, as a panel and the account menu see it:
// it opens a panel, raises one that is pressed, closes one whose fade-out has
// ended and shows the notice of a sent message. The viewer's panel container
// implements it. Program's thread only.
class SendPanelHost {
public:
    // A new panel at the point, each further open one 5 px lower; none when
    // the most panels allowed are open.
    virtual SendPanel* openSendPanel(const Vec2& point) = 0;
    virtual void raiseSendPanel(SendPanel* panel) = 0;
    // Destroys the panel.
    virtual void closeSendPanel(SendPanel* panel) = 0;
    virtual void showMessageSent(const Vec2& point) = 0;

protected:
    virtual ~SendPanelHost() {}
};

} // namespace tesvara
