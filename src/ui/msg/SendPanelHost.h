#pragma once

#include "render/Geometry.h"

#include <string>

namespace tesvara {

class SendPanel;

// The container of the send panels, as a panel sees it: it raises a panel
// that is pressed, closes one whose fade-out has ended and shows the notice
// of a sent message or of one that was not sent. The viewer's panel container implements it. Program's
// thread only.
class SendPanelHost {
public:
    virtual void raiseSendPanel(SendPanel* panel) = 0;
    // Destroys the panel.
    virtual void closeSendPanel(SendPanel* panel) = 0;
    virtual void showMessageSent(const Vec2& point) = 0;
    // Tells the user that a message did not go out, and why.
    virtual void showMessageNotSent(const std::wstring& text) = 0;

protected:
    virtual ~SendPanelHost() {}
};

} // namespace tesvara
