/*
 * Switches between the wall and the detail display, cross-fades them and plays the feed's
 * background audio. setDisplay() asks the display being left and then the one being entered to
 * join; if both agree, update() drives the fade each time it is called and finishTransition()
 * cleans up, otherwise the switch is immediate. The image, quads and cell gathered for a fade are
 * shared members, so they are reset after each fade or refusal. Navigation events pass feed and
 * selection on to the shown display alone; the other holds an empty feed.
 */
#include "ui/viewer/ContentLayer.h"

#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "render/MoviePlayer.h"
#include "render/MoviePlayerAVC.h"
#include "render/Window.h"
#include "stats/Stats.h"
#include "stats/StatsStream.h"
#include "ui/viewer/SlideshowController.h"

namespace tesvara {

namespace {

const float kTransitionSeconds = 0.75f;

// Background audio comes from the feed's documents: only web addresses are
// played.
bool isPlayableAudioUrl(const std::wstring& url)
{
    return startsWithIgnoreCase(url, L"http://") || startsWithIgnoreCase(url, L"https://");
}

void setHidden(Layer* layer, bool hidden)
{
    if (hidden)
        layer->flags |= Layer::hidden;
    else
        layer->flags &= ~Layer::hidden;
}

} // namespace

ContentLayer::ContentLayer()
    : wall(this), detail(this), transitionLayer_(new ContentTransitionLayer(this))
{
    // Both displays start hidden, and setDisplay() shows the one it enters.
    setHidden(&wall, true);
    setHidden(&detail, true);
    addChild(&wall);
    addChild(&detail);
    addChild(transitionLayer_.get());
    UIController::instance()->navEvent.connect(this, &ContentLayer::onNavEvent);
}

ContentLayer::~ContentLayer()
{
    closeBackgroundAudio();
}

void ContentLayer::update(Window*)
{
    if (transitioning_)
        updateTransition();
}

void ContentLayer::setDisplay(ContentDisplayLayer* display, bool animate)
{
    // During a cross-fade a request for another display is dropped, not queued. A null display
    // still gets through, so the layer can be emptied at any moment.
    if (display && transitioning_)
        return;
    if (display == display_)
        return;

    UIController* controller = UIController::instance();
    const ContentDisplayLayer::ItemPtr selected = controller->selectedItem();
    if (display == &wall) {
        Stats::instance()->setMode(1);
        if (display_ == &detail && selected)
            StatsStream::instance()->logReturnToWall(selected->getString(L"id"));
    } else if (display == &detail) {
        Stats::instance()->setMode(3);
        if (display_ == &wall && selected)
            StatsStream::instance()->logFullScreen(selected->getString(L"id"));
    }

    // Reached only with a null display. It must run before display_ changes, because
    // finishTransition() treats display_ as the one being entered.
    if (transitioning_)
        finishTransition();
    controller->slideshow()->setPlaying(false);
    // Keys bubble from the shown display up to the main layer while no
    // layer has the focus.
    if (window)
        window->setKeyTarget(display ? display->layer() : nullptr);

    bool animating = false;
    // The display being left has to supply a media cell as well as agree; without a cell there is
    // no cross-fade. The first display ever shown has nothing to fade from and appears at once.
    if (animate && display_) {
        animating = display_->beginTransition(false, transitionImage_, fromQuad_, transitionCell_,
                                              transitionSize_) &&
                    transitionCell_;
    }
    // The new display has the feed before it is asked to join the cross-fade.
    if (display)
        display->setFeed(controller->currentFeed());

    if (animating && display &&
        display->beginTransition(true, transitionImage_, toQuad_, transitionCell_, transitionSize_)) {
        // The new display starts fully transparent and is unhidden further down, while the old one
        // stays visible with its feed until finishTransition().
        display->layer()->alpha = 0.0f;
        transitioning_ = true;
        transitionProgress_ = AnimatedFloat();
        transitionProgress_.animateTo(1.0f, true, kTransitionSeconds);
        previousDisplay_ = display_;
        transitionLayer_->active = true;
    } else {
        // With no cross-fade the old display is hidden and gives up its feed right away.
        if (display_) {
            setHidden(display_->layer(), true);
            display_->setFeed(ContentDisplayLayer::FeedPtr());
        }
        // What a declined cross-fade gathered must not fly in the next one.
        transitionImage_.reset();
        transitionCell_.reset();
    }

    display_ = display;
    if (display)
        setHidden(display->layer(), false);
    else
        transitionCell_.reset();
    displayChanged(display);
}

void ContentLayer::updateTransition()
{
    const float a = transitionProgress_.value();
    // The two alphas add up to 1: at progress 0.25 the old display has 0.75 and the new one 0.25.
    // Both pointers are set here, since transitioning_ is set only when there is a display on each
    // side.
    previousDisplay_->layer()->alpha = 1.0f - a;
    display_->layer()->alpha = a;
    // finishTransition() clears previousDisplay_, so the old display must not be used after this
    // point.
    if (!transitionProgress_.isAnimating())
        finishTransition();
    if (window)
        window->requestRedraw();
}

void ContentLayer::drawTransitionImage(Window* window_)
{
    if (!transitioning_)
        return;
    // The image moves from the quad given by the old display to that of the new one, on the same
    // progress as the alphas.
    const float a = transitionProgress_.value();
    window_->drawBitmap(Quad::lerp(a, fromQuad_, toQuad_), transitionImage_);
}

void ContentLayer::finishTransition()
{
    if (ContentDisplayLayer* previous = previousDisplay_) {
        Layer* layer = previous->layer();
        // Hidden before its alpha goes back to 1, so the old display is ready for its next use
        // without showing again.
        setHidden(layer, true);
        layer->alpha = 1.0f;
        // Each display hears of the end while image and cell are still held, so the one being
        // entered can keep the cell. The shared references are dropped only after both calls.
        previous->endTransition(false, transitionImage_, toQuad_, transitionCell_, transitionSize_);
        previous->setFeed(ContentDisplayLayer::FeedPtr());
    }
    if (display_) {
        display_->layer()->alpha = 1.0f;
        display_->endTransition(true, transitionImage_, toQuad_, transitionCell_, transitionSize_);
    }
    transitioning_ = false;
    previousDisplay_ = nullptr;
    transitionImage_.reset();
    transitionCell_.reset();
    transitionProgress_ = AnimatedFloat();
    transitionLayer_->active = false;
}

void ContentLayer::onNavEvent(UIController* controller, NavEvent event)
{
    // Audio of the old feed stops even if the new feed has none. An update of the same feed leaves
    // playing audio alone.
    if (event == NavFeedReplaced)
        closeBackgroundAudio();
    if (event == NavFeedReplaced || event == NavFeedUpdated) {
        const ContentDisplayLayer::FeedPtr& feed = controller->currentFeed();
        if (display_)
            display_->setFeed(feed);
        // A feed may learn its audio only with a later page.
        if (feed && !backgroundAudio_ && isPlayableAudioUrl(feed->backgroundAudioUrl())) {
            backgroundAudio_ = MoviePlayerAVC::create(feed->backgroundAudioUrl());
            // create() can yield nothing; the pointer then stays null and the next feed event
            // tries again.
            if (backgroundAudio_)
                backgroundAudio_->play();
        }
    } else if (event == NavSelectionChanged) {
        if (display_)
            display_->setSelection(controller->selectedItem());
    }
}

void ContentLayer::closeBackgroundAudio()
{
    // Does nothing when no audio is open, so the destructor and a replaced feed can both call it
    // freely. Clearing the pointer lets onNavEvent() start the next feed's audio.
    if (backgroundAudio_) {
        backgroundAudio_->close();
        backgroundAudio_ = nullptr;
    }
}

} // namespace tesvara
