#pragma once

#include "core/utils/sigslot.h"
#include "render/Layer2D.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/Button.h"

namespace tesvara {

class SlideshowController;

// The detail view's previous, play and next buttons in the lower bar. The
// arrows are disabled at the ends of the feed; the play button shows pause
// while the slideshow plays, whoever started it. The detail view flashes the
// buttons for the same keys. Program's thread only.
class DetailControlsLayer : public Layer2D, public sigslot::has_slots<> {
public:
    // Connected to the controller's navigation events and its slideshow.
    DetailControlsLayer();

    Button previousButton;
    Button nextButton;
    Button playButton;

private:
    void onNavEvent(UIController* controller, NavEvent event);
    void onSlideshowChanged(SlideshowController* slideshow);
};

} // namespace tesvara
