#include "ui/viewer/PanelContainer.h"

namespace tesvara {

namespace {

// A panel is hidden, or hiding, once its fade heads for 0.
bool isHiding(const PanelLayer& panel)
{
    return panel.fadeTarget() == 0.0f;
}

void moveTo(PanelLayer& panel, const Vec2& point)
{
    panel.setFrame(point.x, point.y, panel.bounds.width, panel.bounds.height);
}

} // namespace

PanelContainer::PanelContainer()
{
    moveTo(loginPanel, Vec2(8.0f, 56.0f));
    moveTo(registrationPanel, Vec2(100.0f, 150.0f));
    addChild(&loginPanel);
    addChild(&registrationPanel);
    addChild(&notificationPanel);
    addChild(&adPanel);
}

PanelContainer::~PanelContainer() {}

void PanelContainer::showLoginPanel(const Vec2& point)
{
    if (!enabled_ || !isHiding(loginPanel))
        return;
    moveTo(loginPanel, point);
    loginPanel.show();
    registrationPanel.hide();
}

void PanelContainer::showRegistrationPanel(const Vec2& point)
{
    if (!enabled_ || !isHiding(registrationPanel))
        return;
    moveTo(registrationPanel, point);
    loginPanel.hide();
    registrationPanel.show();
}

SendPanel* PanelContainer::openSendPanel(const Vec2& point)
{
    ++sendPanelRequests_;
    lastSendPanelPoint_ = point;
    return nullptr;
}

} // namespace tesvara
