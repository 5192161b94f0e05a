/*
 * Blends two images into one button and turns pointer events into clicks. What is drawn follows
 * one eased value: setPressed() snaps it to 0 on a press and lets it climb to 1 on a release, and
 * draw() reads it as the normal image's weight. The pointer handlers and performClick() change the
 * pressed state only through setPressed(), so the flag and the fade stay in step.
 */
#include "ui/widgets/Button.h"

#include "render/Window.h"

namespace tesvara {

namespace {

const float kReleaseFadeSeconds = 0.21f;
const float kDisabledAlpha = 0.3f;

} // namespace

Button::Button() {}

Button::~Button() {}

void Button::setImages(const BitmapSlice& normal, const BitmapSlice& pressed)
{
    normalImage_ = normal;
    pressedImage_ = pressed;
    setBounds(0.0f, 0.0f, normal.width, normal.height);
    requestRedraw();
}

void Button::setPressed(bool pressed)
{
    // Repeats are dropped, so drag events that keep the state request no redraw.
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    if (!pressed)
        fade_.animateTo(1.0f, true, kReleaseFadeSeconds);
    else
        fade_.animateTo(0.0f, false, 0.0f);
    requestRedraw();
}

void Button::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    requestRedraw();
}

Rect Button::centredRect(const BitmapSlice& image) const
{
    return Rect(bounds.x + (bounds.width - image.width) / 2.0f,
                bounds.y + (bounds.height - image.height) / 2.0f, image.width, image.height)
        .rounded();
}

void Button::draw(Window* window_)
{
    const Rect normalRect = centredRect(normalImage_);
    if (!enabled_) {
        window_->setAlpha(kDisabledAlpha);
        window_->drawSliceQuad(Quad::fromRect(normalRect, 0.0f), normalImage_);
        return;
    }
    const float v = fade_.value();
    window_->setAlpha(v);
    window_->drawSliceQuad(Quad::fromRect(normalRect, 0.0f), normalImage_);
    if (v < 1.0f) {
        window_->setAlpha(1.0f - v);
        window_->drawSliceQuad(Quad::fromRect(centredRect(pressedImage_), 0.0f), pressedImage_);
    }
    if (fade_.isAnimating())
        window_->requestRedraw();
}

bool Button::mouseDown(LayerEvent&)
{
    if (!enabled_)
        return false;
    setPressed(true);
    return true;
}

void Button::mouseDragged(LayerEvent&)
{
    // Sliding off the button releases it, so a later mouseUp() finds pressed_ false and runs no
    // callback; sliding back presses it again.
    setPressed(window && window->hoverLayer() == this);
}

void Button::mouseUp(LayerEvent&)
{
    if (pressed_ && clickCallback_)
        clickCallback_();
    // The button is still used after the callback returns, so a callback must not delete it
    // directly.
    setPressed(false);
}

void Button::performClick(bool callCallback)
{
    setPressed(true);
    setPressed(false);
    if (callCallback && clickCallback_)
        clickCallback_();
}

} // namespace tesvara
