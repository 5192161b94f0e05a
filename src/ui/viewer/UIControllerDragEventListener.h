#pragma once

#include "core/utils/sigslot.h"
#include "ui/widgets/DragPane.h"

namespace tesvara {

class UIController;

// Ends the views a drag opened: on any event of the drag pane, when the drag
// opened the account menu's People view, the view is closed again.
class UIControllerDragEventListener : public sigslot::has_slots<> {
public:
    UIControllerDragEventListener(UIController* controller, DragPane& pane);

    void onDragEvent(const DragInfo& info, DragPane::Event event);

private:
    UIController* controller_;
};

} // namespace tesvara
