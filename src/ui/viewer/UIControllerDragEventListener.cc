/*
 * Closes the account view that a drag opened: whatever event the drag pane sends, the handler
 * tests the controller's flag, clears it and puts the account menu back to view 0.
 */
#include "ui/viewer/UIControllerDragEventListener.h"

#include "ui/viewer/HudLayer.h"
#include "ui/viewer/UIController.h"

namespace tesvara {

UIControllerDragEventListener::UIControllerDragEventListener(UIController* controller, DragPane& pane)
    : controller_(controller)
{
    pane.dragEvent.connect(this, &UIControllerDragEventListener::onDragEvent);
}

void UIControllerDragEventListener::onDragEvent(const DragInfo&, DragPane::Event)
{
    if (!controller_->dragOpenedPeople_)
        return;
    // Cleared at once, so later events of the same drag return early.
    controller_->dragOpenedPeople_ = false;
    controller_->hudLayer()->accountMenu.showView(0);
}

} // namespace tesvara
