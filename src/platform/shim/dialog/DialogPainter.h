#pragma once

// Draws a dialog's face: its background, texts, icons and buttons, plainly,
// into 32-bit pixels (memory order blue, green, red, alpha). Texts are set
// in the interface face (Liberation Sans); without that font the boxes are
// drawn and the texts left out.

#include "platform/shim/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesvara::shim {

class DialogPainter {
public:
    enum Kind { Text, Icon, Button };

    struct Item {
        Kind kind;
        RECT rect; // in the dialog's pixels
        std::wstring text;
        bool isDefault = false;
        bool focused = false;
        bool pressed = false;
        bool shield = false;
    };

    DialogPainter(int width, int height, int textPixelHeight);

    void paint(const std::vector<Item>& items);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint32_t>& pixels() const { return pixels_; }

private:
    void fill(const RECT& rect, uint32_t color);
    void frame(const RECT& rect, int thickness, uint32_t color);
    // Draws the text with its baseline placed for a line of the rectangle,
    // starting at its left or centred in it.
    void text(const std::wstring& text, const RECT& rect, bool centred);

    int width_;
    int height_;
    int textPixelHeight_;
    std::vector<uint32_t> pixels_;
};

} // namespace tesvara::shim
