/*
 * Cross-fades the bottom bar between its wall and detail looks. A display change picks the mode
 * button's images and target and starts modeFade_; update() then turns the fade's value into the
 * bar's height and the children's alphas and lays them out again. The mode button leads back
 * through the content layer or the wall, so the bar changes its look only once the display has
 * changed.
 */
#include "ui/viewer/LowerNavLayer.h"

#include "core/utils/ThreadQueue.h"
#include "render/Window.h"
#include "stats/Stats.h"
#include "ui/viewer/ContentLayer.h"
#include "ui/viewer/PanelContainer.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/NumericUtils.h"
#include "ui/widgets/SliceFrame.h"

#include <boost/make_shared.hpp>

namespace tesvara {

namespace {

const float kAboutWidth = 151.0f;
const float kStripX = 190.0f;
const float kControlsX = 60.0f;

} // namespace

LowerNavLayer::LowerNavLayer() : background_(getUiPart("ln.bg")), alive_(boost::make_shared<bool>(true))
{
    // Starts in the wall look, at the wall's height and with the detail children transparent, in
    // agreement with modeValue_ being 0.
    setBounds(0.0f, 0.0f, 0.0f, wallHeight);
    for (Layer2D* child : {static_cast<Layer2D*>(&detailControls), static_cast<Layer2D*>(&thumbstrip),
                           static_cast<Layer2D*>(&aboutThumb)}) {
        child->anchor = Vec2(0.0f, 0.0f);
        child->alpha = 0.0f;
    }
    aboutThumb.setBounds(0.0f, 0.0f, kAboutWidth, detailHeight);
    logoButton.anchor = Vec2(0.0f, 0.0f);
    modeButton.anchor = Vec2(0.0f, 0.0f);
    logoButton.setImages(getUiPart("ln.halvoran"), getUiPart("ln.halvoran.dn"));
    modeButton.setBounds(0.0f, 0.0f, 44.0f, 37.0f);
    modeButton.setClickCallback([this] { onModeButton(); });
    logoButton.setClickCallback([this] { onLogoButton(); });
    addChild(&modeButton);
    addChild(&aboutThumb);
    addChild(&scroller);
    addChild(&detailControls);
    addChild(&thumbstrip);
    addChild(&logoButton);

    // The content layer is still being built.
    const boost::weak_ptr<bool> alive = alive_;
    // The weak pointer is tested before any member is touched, as the bar may be destroyed while
    // this waits in the queue.
    ThreadQueue::getInstance()->post([this, alive] {
        if (!alive.lock())
            return;
        if (ContentLayer* content = UIController::instance()->contentLayer()) {
            content->displayChanged.connect(this, &LowerNavLayer::onDisplayChanged);
            // Picks up a display that was set before the connection existed and so sent no signal
            // here.
            onDisplayChanged(content->display());
        }
    });
}

LowerNavLayer::~LowerNavLayer()
{
    alive_.reset();
}

void LowerNavLayer::onDisplayChanged(const ContentDisplayLayer* display)
{
    ContentLayer* content = UIController::instance()->contentLayer();
    // With nothing on display the button loses its images and its target, and onModeButton() then
    // switches nothing. The size is set again so that the button keeps its 44 by 37 pixels.
    if (!content || !display) {
        modeButton.setImages(BitmapSlice(), BitmapSlice());
        modeButton.setBounds(0.0f, 0.0f, 44.0f, 37.0f);
        modeTarget_ = nullptr;
        return;
    }
    const bool wall = display == &content->wall;
    // The image shows where the button leads, not the current view: on the wall it is the detail
    // one.
    modeButton.setImages(getUiPart(wall ? "ln.mode.detail" : "ln.mode.wall"),
                         getUiPart(wall ? "ln.mode.detail.dn" : "ln.mode.wall.dn"));
    // The cast gives both branches a common type, which two different layer pointers would lack.
    modeTarget_ = wall ? static_cast<ContentDisplayLayer*>(&content->detail) : &content->wall;
    modeFade_.animateTo(wall ? 0.0f : 1.0f, true, fadeSeconds);
    setNeedsLayout();
    modeButton.performClick(false);
}

void LowerNavLayer::onModeButton()
{
    Stats::instance()->setModeTransitionMethod(3);
    ContentLayer* content = UIController::instance()->contentLayer();
    if (!content || !modeTarget_)
        return;
    // The detail view is entered through the wall's focused cell rather than by setDisplay(); the
    // way back to the wall is a direct switch.
    if (modeTarget_ == &content->detail) {
        content->wall.moveFocus(0);
        content->wall.activateFocusedCell(false);
    } else {
        content->setDisplay(modeTarget_, true);
    }
}

void LowerNavLayer::onLogoButton()
{
    if (PanelContainer* panels = UIController::instance()->panelContainer())
        panels->adPanel.setVisible(true);
}

void LowerNavLayer::update(Window* window_)
{
    Layer2D::update(window_);
    // Asked before value() is read, so the frame whose read ends the fade still applies the final
    // height and alphas.
    if (!modeFade_.isAnimating())
        return;
    const float e = modeFade_.value();
    // Halfway, at 0.5, the height is 43 + 58 * 0.5 = 72.
    setBounds(bounds.x, bounds.y, bounds.width, wallHeight + (detailHeight - wallHeight) * e);
    detailControls.alpha = e;
    thumbstrip.alpha = e;
    aboutThumb.alpha = e;
    scroller.alpha = 1.0f - e;
    logoButton.alpha = 1.0f - e;
    modeValue_ = e;
    // Children stand where this frame's height puts them.
    layout();
    requestRedraw();
}

// Everything is derived from the current bounds, so it can run on each frame of a fade. At height
// 72 the centre line c is 36 - 2 = 34, which puts the detail controls at y 12 and the scroller at
// y 17.
void LowerNavLayer::layout()
{
    const float w = bounds.width;
    const float h = bounds.height;
    const float c = roundToInt(h * 0.5f) - 2.0f;
    detailControls.position = Vec3(kControlsX, c - 22.0f, detailControls.position.z);
    modeButton.position = Vec3(2.0f, roundToInt(c - modeButton.bounds.height * 0.5f), modeButton.position.z);
    // The dots end short of the logo: the scroller draws past its right edge.
    scroller.setBounds(0.0f, 0.0f, w - kControlsX - logoButton.bounds.width - WallScroller::kOverhang, 35.0f);
    scroller.position = Vec3(kControlsX, c - 17.0f, scroller.position.z);
    // Fills the space between the controls and the about thumbnail: in a bar 1000 pixels wide it
    // is 1000 - 190 - 151 = 659 wide and ends at 849, where the thumbnail begins.
    thumbstrip.setBounds(0.0f, 0.0f, w - kStripX - kAboutWidth, h);
    thumbstrip.position = Vec3(kStripX, 0.0f, thumbstrip.position.z);
    aboutThumb.position = Vec3(w - kAboutWidth, 0.0f, aboutThumb.position.z);
    logoButton.position = Vec3(w - logoButton.bounds.width, 0.0f, logoButton.position.z);
}

// The frame's corner is worked out from position and anchor because this draws in the parent's
// coordinates. The window's alpha is put back to 1 afterwards, or whatever is drawn next would be
// faded as well.
void LowerNavLayer::drawBackground(Window* window_)
{
    const bool faded = alpha < 0.9999999f;
    if (faded)
        window_->setAlpha(alpha);
    drawSliceIn(window_, background_, position.x - anchor.x * bounds.width, position.y - anchor.y * bounds.height,
                bounds.width, bounds.height);
    if (faded)
        window_->setAlpha(1.0f);
}

} // namespace tesvara
