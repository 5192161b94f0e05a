/*
 * Makes a clickable text out of one bitmap. setText drops the bitmap and asks for a layout, layout
 * renders it again and takes the bounds from it, and draw only picks one of two tints. The mouse
 * methods share pressed_, which chooses the tint and decides whether a release counts as a click.
 */
#include "ui/widgets/TextLinkButton.h"

#include "render/FtFont.h"
#include "render/Window.h"

namespace tesvara {

TextLinkButton::TextLinkButton() {}

TextLinkButton::~TextLinkButton() {}

void TextLinkButton::setText(const std::wstring& text)
{
    if (text == text_)
        return;
    text_ = text;
    renderedText_.reset();
    requestRedraw();
    setNeedsLayout();
}

// The bitmap is white, so a new tint needs a redraw but no layout.
void TextLinkButton::setColor(float r, float g, float b, float a)
{
    normalColor_[0] = r;
    normalColor_[1] = g;
    normalColor_[2] = b;
    normalColor_[3] = a;
    requestRedraw();
}

Vec2 TextLinkButton::size()
{
    if (!renderedText_)
        return Vec2(0.0f, 0.0f);
    return Vec2(renderedText_->width(), renderedText_->height());
}

void TextLinkButton::layout()
{
    if (text_.empty()) {
        renderedText_.reset();
        setBounds(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    FtFont* font = FtFont::get(0, fontSize_, 0, FT_ENCODING_UNICODE);
    renderedText_ = font->renderText(text_, white, 0);
    const Vec2 extent = size();
    setBounds(0.0f, 0.0f, extent.x, extent.y);
}

void TextLinkButton::draw(Window* window_)
{
    const float* colour = pressed_ ? pressedColor_ : normalColor_;
    window_->setColor(colour[0], colour[1], colour[2], colour[3]);
    window_->drawBitmapAt(0.0f, 0.0f, renderedText_);
}

void TextLinkButton::setPressedFlag(bool pressed)
{
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    requestRedraw();
}

bool TextLinkButton::mouseDown(LayerEvent&)
{
    setPressedFlag(true);
    return true;
}

void TextLinkButton::mouseDragged(LayerEvent&)
{
    // Leaving the link clears the flag and coming back sets it again, so a release outside runs no
    // callback.
    setPressedFlag(window && window->hoverLayer() == this);
}

void TextLinkButton::mouseUp(LayerEvent&)
{
    if (!pressed_)
        return;
    if (clickCallback_)
        clickCallback_();
    if (pressed_)
        setPressedFlag(false);
}

} // namespace tesvara
