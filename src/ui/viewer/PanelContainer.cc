/*
 * Holds the floating panels and decides which may be open together. The four fixed panels are
 * members added once, while send panels are made on demand and owned by a list kept in the order
 * of opening. Send panels get this container as their host; raiseSendPanel() and closeSendPanel()
 * look them up in the list first. Login state changes arrive through a signal connected from
 * construction to destruction.
 */
#include "ui/viewer/PanelContainer.h"

#include "core/msg/login/LoginManager.h"
#include "render/Window.h"

#include <algorithm>

namespace tesvara {

namespace {

// A panel is hidden, or hiding, once its fade heads for 0.
bool isHiding(const PanelLayer& panel)
{
    return panel.fadeTarget() == 0.0f;
}

std::vector<std::unique_ptr<SendPanel>>::iterator findPanel(std::vector<std::unique_ptr<SendPanel>>& panels,
                                                            SendPanel* panel)
{
    return std::find_if(panels.begin(), panels.end(),
                        [panel](const std::unique_ptr<SendPanel>& p) { return p.get() == panel; });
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
    loginStateChanged.connect(this, &PanelContainer::onLoginState);
}

PanelContainer::~PanelContainer()
{
    // Disconnected first, so no login change arrives while the panels are being destroyed; they go
    // here while their host is still whole.
    loginStateChanged.disconnect(this);
    closeAllSendPanels();
}

void PanelContainer::showLoginPanel(const Vec2& point)
{
    // A panel still fading out counts as hidden, so it can be shown again at a new point.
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
    if (sendPanels_.size() >= kMaxSendPanels)
        return nullptr;
    sendPanels_.emplace_back(new SendPanel(this));
    SendPanel* panel = sendPanels_.back().get();
    const Vec2 size = panel->size();
    // The list already holds the new panel: the first opens 5 lower than the point, the tenth 50.
    panel->setFrame(point.x, point.y + 5.0f * static_cast<float>(sendPanels_.size()), size.x, size.y);
    panel->show();
    addChild(panel);
    return panel;
}

void PanelContainer::raiseSendPanel(SendPanel* panel)
{
    // The pointer is only compared until it is found, so one that has left the list is not
    // followed.
    const auto found = findPanel(sendPanels_, panel);
    if (found == sendPanels_.end())
        return;
    panel->bringToFront();
    if (window && !window->focusLayer())
        panel->composeField().textField().setFocused(true);
}

void PanelContainer::closeSendPanel(SendPanel* panel)
{
    const auto found = findPanel(sendPanels_, panel);
    if (found == sendPanels_.end())
        return;
    // Out of the list first, so that nothing the destruction sets off finds
    // it there.
    std::unique_ptr<SendPanel> closing = std::move(*found);
    sendPanels_.erase(found);
    closing.reset();
    // The last entry is the one opened latest; raising a panel does not change the list's order.
    if (!sendPanels_.empty())
        sendPanels_.back()->composeField().textField().setFocused(true);
}

void PanelContainer::closeAllSendPanels()
{
    // Swapped out first, so a closeSendPanel() call during the destruction would find an empty
    // list and leave this vector alone.
    std::vector<std::unique_ptr<SendPanel>> closing;
    closing.swap(sendPanels_);
    closing.clear();
}

void PanelContainer::showMessageSent(const Vec2& point)
{
    notificationPanel.showMessageSent(point);
}

void PanelContainer::showMessageNotSent(const std::wstring& text)
{
    notificationPanel.showMessage(text, getUiPart("icon.servererr"));
}

void PanelContainer::onLoginState(const std::wstring& state)
{
    if (state == LoginManager::kLoggedIn)
        loginPanel.hide();
    else
        closeAllSendPanels();
}

} // namespace tesvara
