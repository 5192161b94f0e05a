/*
 * Turns clicks on the three buttons into calls to the controller and its slideshow, and keeps the
 * buttons' looks in step through their signals. No click changes a button's state here: the
 * selection or the slideshow changes first, and the signal that follows enables the arrows or
 * swaps the play icon. Changes made by keys or by the timer therefore show in the same way.
 */
#include "ui/viewer/DetailControlsLayer.h"

#include "stats/Stats.h"
#include "ui/viewer/SlideshowController.h"

namespace tesvara {

DetailControlsLayer::DetailControlsLayer()
{
    setBounds(0.0f, 0.0f, 400.0f, 44.0f);
    anchor = Vec2(0.5f, 0.5f);

    previousButton.setImages(getUiPart("ln.prev"), getUiPart("ln.prev.dn"));
    previousButton.position = Vec3(0.0f, 3.0f, 0.0f);
    previousButton.setClickCallback([] {
        // The method is noted before the selection changes, so that it is already set when the new
        // slide is recorded.
        Stats::instance()->setContentChangeMethod(3);
        UIController::instance()->selectPrevious(false);
    });

    nextButton.setImages(getUiPart("ln.next"), getUiPart("ln.next.dn"));
    nextButton.position = Vec3(79.0f, 3.0f, 0.0f);
    nextButton.setClickCallback([] {
        Stats::instance()->setContentChangeMethod(3);
        UIController::instance()->selectNext(false);
    });

    playButton.setImages(getUiPart("ln.play"), getUiPart("ln.play.dn"));
    playButton.position = Vec3(33.0f, 0.0f, 0.0f);
    playButton.setClickCallback([] { UIController::instance()->slideshow()->togglePlaying(); });

    addChild(&previousButton);
    addChild(&nextButton);
    addChild(&playButton);

    UIController* controller = UIController::instance();
    controller->navEvent.connect(this, &DetailControlsLayer::onNavEvent);
    controller->slideshow()->changed.connect(this, &DetailControlsLayer::onSlideshowChanged);
}

void DetailControlsLayer::onNavEvent(UIController* controller, NavEvent event)
{
    // Only a new selection updates the arrows; other events leave them as they are.
    if (event != NavSelectionChanged)
        return;
    previousButton.setEnabled(controller->hasPrevious());
    nextButton.setEnabled(controller->hasNext());
}

void DetailControlsLayer::onSlideshowChanged(SlideshowController* slideshow)
{
    if (slideshow->isPlaying())
        playButton.setImages(getUiPart("ln.pause"), getUiPart("ln.pause.dn"));
    else
        playButton.setImages(getUiPart("ln.play"), getUiPart("ln.play.dn"));
}

} // namespace tesvara
