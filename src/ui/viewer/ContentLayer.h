#pragma once

#include "core/utils/sigslot.h"
#include "render/Geometry.h"
#include "render/Layer.h"
#include "ui/widgets/AnimatedFloat.h"
#include "ui/viewer/ContentTransitionLayer.h"
#include "ui/viewer/DetailLayer.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/WallLayer.h"

#include <memory>

namespace tesvara {

class MoviePlayer;

// Shows the current feed on the wall or in the detail view, one at a time,
// and runs the 0.75 s cross-fade between them in which the selected item's
// image flies from one display to the other. Forwards the controller's
// navigation events to the shown display and plays a feed's background
// audio. Program's thread only.
class ContentLayer : public Layer, public sigslot::has_slots<> {
public:
    // The new display, null for none.
    sigslot::signal1<const ContentDisplayLayer*> displayChanged;

    WallLayer wall;
    DetailLayer detail;

    // Both displays hidden, none shown; connected to the controller.
    ContentLayer();
    ~ContentLayer() override;

    void update(Window* window) override;

    // Shows the wall, the detail view or (null) nothing; animated, the two
    // displays cross-fade when both agree to. While a cross-fade runs only a
    // switch to nothing is taken, and it ends the cross-fade first.
    void setDisplay(ContentDisplayLayer* display, bool animate);
    // The shown display; null when none.
    ContentDisplayLayer* display() const { return display_; }
    bool isTransitioning() const { return transitioning_; }

    void onNavEvent(UIController* controller, NavEvent event);

    // Ends a running cross-fade at once: the old display is hidden and
    // emptied, the new one may keep the media cell.
    void finishTransition();
    // One frame of the cross-fade: the displays' alphas follow the eased
    // progress, and the cross-fade ends when it is complete.
    void updateTransition();
    // The flying image in the quad between its place in the old display and
    // its place in the new one.
    void drawTransitionImage(Window* window);

    ContentTransitionLayer* transitionLayer() const { return transitionLayer_.get(); }
    // The player of the feed's background audio; null when none.
    MoviePlayer* backgroundAudio() const { return backgroundAudio_; }

private:
    void closeBackgroundAudio();

    ContentDisplayLayer* display_ = nullptr;
    bool transitioning_ = false;
    AnimatedFloat transitionProgress_;
    ContentDisplayLayer* previousDisplay_ = nullptr;
    BitmapRef transitionImage_;
    ContentDisplayLayer::MediaCellPtr transitionCell_;
    Quad fromQuad_;
    Quad toQuad_;
    Vec2 transitionSize_;
    std::unique_ptr<ContentTransitionLayer> transitionLayer_;
    MoviePlayer* backgroundAudio_ = nullptr;
};

} // namespace tesvara
