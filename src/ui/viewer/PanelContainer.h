#pragma once

#include "render/Layer2D.h"
#include "ui/widgets/AdPanel.h"
#include "ui/widgets/LoginPanelHost.h"
#include "ui/widgets/NotificationPanel.h"
#include "ui/widgets/PanelLayer.h"
#include "ui/widgets/RegistrationPanel.h"

namespace tesvara {

class SendPanel;

// The heads-up display's container of panels, in its least form: the login
// panel is a plain panel, no send panel opens, and nothing places the
// panels. Showing the login or the registration panel hides the other.
// Program's thread only.
class PanelContainer : public Layer2D, public LoginPanelHost {
public:
    PanelContainer();
    ~PanelContainer() override;

    // Only the panels take the mouse.
    bool ignoresHits() override { return true; }

    // While disabled the login and registration panels are not shown.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // Moves the panel to the point and shows it; hides the other one.
    void showLoginPanel(const Vec2& point) override;
    void showRegistrationPanel(const Vec2& point);
    // None: send panels come with the mail views. The request is counted.
    SendPanel* openSendPanel(const Vec2& point);
    int sendPanelRequests() const { return sendPanelRequests_; }
    const Vec2& lastSendPanelPoint() const { return lastSendPanelPoint_; }

    PanelLayer loginPanel;
    RegistrationPanel registrationPanel;
    NotificationPanel notificationPanel;
    AdPanel adPanel;

private:
    bool enabled_ = true;
    int sendPanelRequests_ = 0;
    Vec2 lastSendPanelPoint_;
};

} // namespace tesvara
