#pragma once

#include "core/utils/sigslot.h"
#include "render/Layer2D.h"
#include "ui/msg/LoginPanel.h"
#include "ui/msg/SendPanel.h"
#include "ui/msg/SendPanelHost.h"
#include "ui/widgets/AdPanel.h"
#include "ui/widgets/LoginPanelHost.h"
#include "ui/widgets/NotificationPanel.h"
#include "ui/widgets/PanelLayer.h"
#include "ui/widgets/RegistrationPanel.h"

#include <memory>
#include <string>
#include <vector>

namespace tesvara {

// The heads-up display's floating panels: sign-in at (8, 56), the sign-up
// invitation at (100, 150), the notices and the about panel over the whole
// window, and up to 10 send panels above them, the newest on top. Showing
// the sign-in or the sign-up panel hides the other. Leaving the logged-in
// state closes every send panel. Program's thread only.
class PanelContainer : public Layer2D,
                       public LoginPanelHost,
                       public SendPanelHost,
                       public sigslot::has_slots<> {
public:
    static const size_t kMaxSendPanels = 10;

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

    // A new send panel fading in at the point, 5 pixels lower for each open
    // panel (itself included); none when 10 are open.
    SendPanel* openSendPanel(const Vec2& point);
    // An open panel comes to the front; its text takes the keyboard when
    // nothing has it.
    void raiseSendPanel(SendPanel* panel) override;
    // The panel leaves the list and is destroyed; the newest remaining one
    // takes the keyboard in its text.
    void closeSendPanel(SendPanel* panel) override;
    void closeAllSendPanels();
    void showMessageSent(const Vec2& point) override;
    void showMessageNotSent(const std::wstring& text) override;
    size_t sendPanelCount() const { return sendPanels_.size(); }
    // In the order opened.
    SendPanel* sendPanelAt(size_t index) const { return sendPanels_[index].get(); }

    // Any state but "Logged In" closes every send panel; "Logged In" hides
    // the sign-in panel.
    void onLoginState(const std::wstring& state);

    LoginPanel loginPanel;
    RegistrationPanel registrationPanel;
    NotificationPanel notificationPanel;
    AdPanel adPanel;

private:
    bool enabled_ = true;
    std::vector<std::unique_ptr<SendPanel>> sendPanels_;
};

} // namespace tesvara
