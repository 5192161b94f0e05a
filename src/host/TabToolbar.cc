/*
 * Paints a row of buttons into a window's pixels and turns mouse clicks on that row into button
 * presses. The constructor fills icons_ in step with buttons_, so one index serves both. Painting
 * and hit testing take their geometry from buttonRect, which keeps the clickable area on the drawn
 * one. A click is held in pressed_ between buttonDown and buttonUp, and the enabled state is asked
 * of the button at each draw and press, not stored here.
 */
#include "host/TabToolbar.h"

#include "host/ModuleImages.h"
#include "platform/shim/image/Image.h"
#include "platform/shim/msg/LayeredWindow.h"

#include <algorithm>

namespace tesvara::host {

using namespace shim;

namespace {

constexpr int kIconSize = 24;

// The strip's face: a light grey band with a darker line under it.
constexpr uint32_t kStripColour = 0xFFE8E8E8u;
constexpr uint32_t kStripEdgeColour = 0xFFA0A0A0u;

} // namespace

TabToolbar::TabToolbar(std::vector<std::unique_ptr<ToolbarButton>> buttons) : buttons_(std::move(buttons))
{
    for (const std::unique_ptr<ToolbarButton>& button : buttons_) {
        const std::string file = ModuleImages::iconFile(button->entry().icon);
        // A button without an icon file still gets a null entry, or later icons would move to the
        // wrong buttons.
        icons_.push_back(file.empty() ? nullptr : Image::fromFile(file));
    }
}

TabToolbar::~TabToolbar()
{
    setSite(nullptr);
}

void TabToolbar::setSite(IUnknown* site)
{
    for (const std::unique_ptr<ToolbarButton>& button : buttons_)
        button->setSite(site);
}

HRESULT TabToolbar::press(size_t index)
{
    if (index >= buttons_.size())
        return E_INVALIDARG;
    return buttons_[index]->press();
}

RECT TabToolbar::buttonRect(size_t index)
{
    // Index 1 gives left 4 + 1 * 32 = 36 and top (32 - 28) / 2 = 2, so the square is {36, 2, 64,
    // 30}.
    const LONG left = kButtonGap + static_cast<LONG>(index) * (kButtonSize + kButtonGap);
    const LONG top = (kHeight - kButtonSize) / 2;
    return RECT{left, top, left + kButtonSize, top + kButtonSize};
}

int TabToolbar::buttonAt(int x, int y) const
{
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const RECT r = buttonRect(i);
        // Right and bottom are exclusive: x from 32 to 35, the gap after button 0, hits nothing.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void TabToolbar::drawButton(const std::vector<uint32_t>& icon, int size, bool enabled, size_t index,
                            std::vector<uint32_t>& strip, int stripWidth, int stripHeight)
{
    if (size <= 0 || icon.size() != static_cast<size_t>(size) * size)
        return;
    const RECT square = buttonRect(index);
    const int left = square.left + (kButtonSize - size) / 2, top = square.top + (kButtonSize - size) / 2;
    std::vector<uint32_t> face = icon;
    if (!enabled) {
        for (uint32_t& pixel : face) {
            const uint32_t b = pixel & 0xFF, g = (pixel >> 8) & 0xFF, r = (pixel >> 16) & 0xFF, a = pixel >> 24;
            // Luma of the premultiplied colour, then half of it and of alpha.
            const uint32_t grey = (r * 77 + g * 150 + b * 29) >> 9;
            // The weights add up to 256, so the shift by 9 yields half the luma. Opaque white
            // becomes grey 127 with alpha 127: no channel exceeds alpha, as premultiplied pixels
            // require.
            pixel = ((a / 2) << 24) | (grey << 16) | (grey << 8) | grey;
        }
    }
    for (int y = 0; y < size; ++y) {
        const int row = top + y;
        // Rows are clipped one by one, but an icon crossing a side edge is left out whole, since
        // its row would run into the neighbouring one.
        if (row < 0 || row >= stripHeight || left < 0 || left + size > stripWidth)
            continue;
        blendPremultipliedOver(&face[static_cast<size_t>(y) * size],
                               &strip[static_cast<size_t>(row) * stripWidth + left], static_cast<size_t>(size));
    }
}

void TabToolbar::draw(std::vector<uint32_t>& pixels, int width, int height)
{
    const int rows = std::min(height, kHeight);
    if (width <= 0 || rows <= 0 || pixels.size() < static_cast<size_t>(width) * height)
        return;
    std::fill(pixels.begin(), pixels.begin() + static_cast<size_t>(width) * rows, kStripColour);
    // In a window lower than the strip, the edge line moves up to the last row there is.
    std::fill(pixels.begin() + static_cast<size_t>(width) * (rows - 1),
              pixels.begin() + static_cast<size_t>(width) * rows, kStripEdgeColour);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        std::vector<uint32_t> icon(static_cast<size_t>(kIconSize) * kIconSize, 0);
        // A button whose icon is null or fails to draw shows bare strip, yet still answers clicks.
        if (icons_[i] && icons_[i]->draw(icon.data(), kIconSize, kIconSize, kIconSize))
            drawButton(icon, kIconSize, buttons_[i]->isEnabled(), i, pixels, width, rows);
    }
}

void TabToolbar::buttonDown(int x, int y)
{
    pressed_ = buttonAt(x, y);
}

void TabToolbar::buttonUp(int x, int y)
{
    const int released = buttonAt(x, y);
    const int pressed = pressed_;
    // Forgotten before the command runs, and also when the release lands elsewhere, so no later
    // release can pair with this press.
    pressed_ = -1;
    if (released >= 0 && released == pressed)
        press(static_cast<size_t>(released));
}

} // namespace tesvara::host
