#pragma once

#include "render/Layer2D.h"
#include "ui/msg/LoginPanel.h"
#include "ui/widgets/AdPanel.h"
#include "ui/widgets/LoginPanelHost.h"
#include "ui/widgets/NotificationPanel.h"
#include "ui/widgets/PanelLayer.h"
#include "ui/widgets/RegistrationPanel.h"

namespace tesvara {

class SendPanel;

// The heads-up display's floating panels: sign-in at (8, 56), the sign-up
// invitation at (100, 150), the notices and the about panel over the whole
// window. Showing the sign-in or the sign-up panel hides the other. In its
// least form no send panel opens. Program's thread only.
class PanelContainer : public Layer2D, public LoginPanelHost {
public:
    PanelContainer();
    ~PanelContainer() override;

    // Only the panels take the mouse.
    bool ignoresHits() override { return true; }

    // While disabled the login and registration panels are not shown.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // Only while enabled and the panel is hidden: moves it to the point, shows it and
    // hides the other one.
    void showLoginPanel(const Vec2& point) override;
    void showRegistrationPanel(const Vec2& point);
    // None: send panels come with the mail views. The request is counted.
    SendPanel* openSendPanel(const Vec2& point);
    int sendPanelRequests() const { return sendPanelRequests_; }
    const Vec2& lastSendPanelPoint() const { return lastSendPanelPoint_; }

    LoginPanel loginPanel;
    RegistrationPanel registrationPanel;
    NotificationPanel notificationPanel;
    AdPanel adPanel;

private:
    bool enabled_ = true;
    int sendPanelRequests_ = 0;
    Vec2 lastSendPanelPoint_;
};

} // namespace tesvara
