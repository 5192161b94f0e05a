#include "ui/viewer/PanelContainer.h"

namespace tesvara {

PanelContainer::PanelContainer()
{
    addChild(&loginPanel);
    addChild(&registrationPanel);
    addChild(&notificationPanel);
    addChild(&adPanel);
}

PanelContainer::~PanelContainer() {}

void PanelContainer::showLoginPanel(const Vec2& point)
{
    if (!enabled_)
        return;
    loginPanel.position = Vec3(point.x, point.y, loginPanel.position.z);
    loginPanel.show();
    registrationPanel.hide();
}

void PanelContainer::showRegistrationPanel(const Vec2& point)
{
    if (!enabled_)
        return;
    registrationPanel.position = Vec3(point.x, point.y, registrationPanel.position.z);
    registrationPanel.show();
    loginPanel.hide();
}

SendPanel* PanelContainer::openSendPanel(const Vec2& point)
{
    ++sendPanelRequests_;
    lastSendPanelPoint_ = point;
    return nullptr;
}

} // namespace tesvara
