/*
 * Drives a panel's life from one fade: show and hide only set its target, and update carries the
 * value into the alpha each frame and calls the did-hook when the fade ends. The hidden flag is
 * cleared at the start of a fade in but set only at the end of a fade out, so the panel is drawn
 * throughout both. Dragging is a small state machine: mouseDown picks the mode and stores the
 * frame, mouseDragged works from that frame, and mouseUp ends it.
 */
#include "ui/widgets/PanelLayer.h"

#include "render/Window.h"
#include "ui/widgets/NumericUtils.h"

#include <algorithm>

namespace tesvara {

namespace {

const float kFadeSeconds = 0.25f;
const float kTitleButtonStep = 26.0f;
const float kTitleButtonSize = 24.0f;
// The grip square's top-left corner lies this far inside the bottom-right one.
const float kGripInset = 12.0f;
const float kMinimumWidth = 200.0f;
const float kMinimumHeight = 120.0f;
const float kGripAlpha = 0.4f;

} // namespace

PanelLayer::PanelLayer()
    : dividerImage_(getUiPart("panel.divider")), gripImage_(getUiPart("panel.resize"))
{
    addChild(&grip_);
    flags |= hidden;
    alpha = 0.0f;
}

PanelLayer::~PanelLayer()
{
    // The buttons and the grip leave the children before the list goes.
    titleButtons_.clear();
    grip_.removeFromParent();
}

void PanelLayer::setStyle(int style)
{
    if (style == StyleWindow)
        background_ = BitmapSlice9(getUiPart("panel.bg.window"), 41, 106, 41, 41);
    else if (style == StylePopup)
        background_ = BitmapSlice9(getUiPart("panel.bg.popup"), 50, 59, 50, 55);
    style_ = style;
}

void PanelLayer::setResizable(bool resizable)
{
    resizable_ = resizable;
    if (resizable)
        grip_.flags &= ~hidden;
    else
        grip_.flags |= hidden;
    requestRedraw();
}

Button* PanelLayer::addTitleButton(const BitmapSlice& normal, const BitmapSlice& pressed,
                                   const Button::Callback& callback)
{
    Button* button = new Button;
    // The list owns the button from here on, so the returned pointer is good until the panel is
    // destroyed.
    titleButtons_.push_back(button);
    button->setImages(normal, pressed);
    button->setClickCallback(callback);
    addChild(button);
    return button;
}

void PanelLayer::show()
{
    willShow();
    flags &= ~hidden;
    // Already shown or on its way: willShow has run, but the fade is not restarted and no further
    // didShow follows from this call.
    if (fade_.target() == 1.0f)
        return;
    fade_.animateTo(1.0f, true, kFadeSeconds);
}

void PanelLayer::hide()
{
    willHide();
    if (fade_.target() == 0.0f)
        return;
    fade_.animateTo(0.0f, true, kFadeSeconds);
}

void PanelLayer::hideIf(bool condition)
{
    if (condition)
        hide();
}

Rect PanelLayer::resizeGripRect()
{
    // For a panel of 400 by 300 the square starts at 388, 288.
    return Rect(bounds.width - kGripInset, bounds.height - kGripInset, gripImage_.width,
                gripImage_.height);
}

void PanelLayer::update(Window* window_)
{
    if (!fade_.isAnimating())
        return;
    setPanelAlpha(fade_.value());
    window_->requestRedraw();
    // Asked again after the value is applied: if the fade has ended by now, this is the frame that
    // runs the did-hook, and later frames leave at the first test.
    if (fade_.isAnimating())
        return;
    if (fade_.target() == 1.0f) {
        didShow();
    } else {
        // Set before the hook, so that a didHide that calls show again is not undone.
        flags |= hidden;
        didHide();
    }
}

void PanelLayer::layout()
{
    // Buttons step leftwards from the right edge: at width 400 the first is at 374 and the second
    // at 348, each 24 wide with a gap of 2.
    float x = bounds.width;
    for (Button& button : titleButtons_) {
        x -= kTitleButtonStep;
        button.setFrame(x, 0.0f, kTitleButtonSize, kTitleButtonSize);
    }
    // Children added later would cover the grip; the test avoids reordering when it is already
    // last.
    if (children.empty() || children.back() != &grip_)
        grip_.bringToFront();
    const Rect grip = resizeGripRect();
    grip_.setFrame(grip.x, grip.y, grip.width, grip.height);
}

void PanelLayer::draw(Window* window_)
{
    if (style_ == StyleNone)
        return;
    const Rect& b = bounds;
    // The margins are the transparent shadow around the body in the images.
    if (style_ == StyleWindow)
        window_->drawSlice9(b.x - 20, b.y - 18, b.width + 40, b.height + 42, background_);
    else if (style_ == StylePopup)
        window_->drawSlice9(b.x - 27, b.y - 23, b.width + 54, b.height + 54, background_);
    // The line lies at y 24, directly below the 24 high title buttons.
    if (style_ == StyleWindow)
        window_->drawSliceQuad(Quad::fromRect(Rect(0, 24, b.width, 1), 0.0f), dividerImage_);
    if (resizable_) {
        window_->setAlpha(kGripAlpha);
        window_->drawSliceAt(b.width - kGripInset, b.height - kGripInset, gripImage_);
    }
    window_->setAlpha(1.0f);
}

bool PanelLayer::mouseDown(LayerEvent& event)
{
    frameAtPress_ = frame();
    const Vec2 local = windowToLocal(event.position.x, event.position.y);
    if (resizeGripRect().contains(local.x, local.y)) {
        if (resizable_)
            dragMode_ = DragResizing;
    } else if (movable_) {
        dragMode_ = DragMoving;
    }
    // Every press on the body is taken, so clicks never fall through a panel.
    return true;
}

void PanelLayer::mouseDragged(LayerEvent& event)
{
    if (dragMode_ == DragNone || !window)
        return;
    const float scale = window->pixelsPerUnit();
    const Vec2 d = roundPoint(Vec2(event.dragDelta.x * scale, event.dragDelta.y * scale));
    // Each step starts from the frame at the press, so rounding and the minimum size do not add up
    // over a drag. A 300 wide panel dragged by -150 stops at 200, and back at -50 it is 250 again.
    Rect next = frameAtPress_;
    if (dragMode_ == DragMoving) {
        next.x += d.x;
        next.y += d.y;
    } else {
        next.width += d.x;
        next.height += d.y;
    }
    next.width = std::max(next.width, kMinimumWidth);
    next.height = std::max(next.height, kMinimumHeight);
    setFrame(next.x, next.y, next.width, next.height);
    requestRedraw();
}

void PanelLayer::mouseUp(LayerEvent&)
{
    dragMode_ = DragNone;
}

bool PanelLayer::keyDown(LayerEvent& event)
{
    // A hidden panel leaves Escape to others; one still fading out is not hidden yet and takes it.
    if (event.keyCode != keyEscape || (flags & hidden))
        return false;
    hide();
    return true;
}

void PanelLayer::willShow() {}

void PanelLayer::didShow() {}

void PanelLayer::willHide() {}

void PanelLayer::didHide() {}

void PanelLayer::setPanelAlpha(float value)
{
    alpha = value;
}

} // namespace tesvara
