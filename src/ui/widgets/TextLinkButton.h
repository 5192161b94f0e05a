#pragma once

#include "render/Bitmap.h"
#include "render/Layer2D.h"

#include <boost/function.hpp>

#include <string>

namespace tesvara {

// A text drawn in link colours that runs a callback when clicked. The text
// is rendered white once and tinted when drawn. Program's thread only.
class TextLinkButton : public Layer2D {
public:
    typedef boost::function<void()> Callback;

    TextLinkButton();
    ~TextLinkButton() override;

    // Equal text changes nothing; otherwise the link is rendered again at
    // the next layout.
    void setText(const std::wstring& text);
    const std::wstring& text() const { return text_; }
    // The normal colour.
    void setColor(float r, float g, float b, float a);
    void setClickCallback(const Callback& callback) { clickCallback_ = callback; }
    bool isPressed() const { return pressed_; }
    // The rendered text; null before the layout or for an empty text.
    const BitmapRef& renderedText() const { return renderedText_; }

    // The rendered text's size; (0, 0) without one.
    Vec2 size() override;
    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;

private:
    void setPressedFlag(bool pressed);

    std::wstring text_;
    int fontSize_ = 13;
    float normalColor_[4] = {0.1f, 0.5f, 0.9f, 1.0f};
    float pressedColor_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    BitmapRef renderedText_;
    bool pressed_ = false;
    Callback clickCallback_;
};

} // namespace tesvara
