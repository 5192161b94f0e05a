#pragma once

#include "render/BitmapSlice.h"
#include "render/Layer2D.h"
#include "ui/widgets/AnimatedFloat.h"

#include <boost/function.hpp>

namespace tesvara {

// The image push button: a normal and a pressed atlas image, a click callback
// run on a release over the button, and a cross-fade from the pressed image
// back to the normal one after each release. Disabled buttons draw faintly
// and pass presses on to their parents. Program's thread only.
class Button : public Layer2D {
public:
    typedef boost::function<void()> Callback;

    Button();
    ~Button() override;

    // Copies both slices and sizes the button to the normal image.
    void setImages(const BitmapSlice& normal, const BitmapSlice& pressed);
    void setClickCallback(const Callback& callback) { clickCallback_ = callback; }
    // Pressing shows the pressed image at once; releasing fades it out.
    void setPressed(bool pressed);
    bool isPressed() const { return pressed_; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // The weight of the normal image: 1 at rest, 0 while held.
    float fadeValue() { return fade_.value(); }
    const BitmapSlice& normalImage() const { return normalImage_; }
    const BitmapSlice& pressedImage() const { return pressedImage_; }

    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;

    // A flash of the pressed image (keyboard shortcuts), then the callback
    // when asked and set.
    virtual void performClick(bool callCallback);

protected:
    const Callback& clickCallback() const { return clickCallback_; }

private:
    // The rectangle of an image of that size centred in the bounds, rounded.
    Rect centredRect(const BitmapSlice& image) const;

    BitmapSlice normalImage_;
    BitmapSlice pressedImage_;
    Callback clickCallback_;
    bool pressed_ = false;
    bool enabled_ = true;
    AnimatedFloat fade_{1.0f};
};

} // namespace tesvara
