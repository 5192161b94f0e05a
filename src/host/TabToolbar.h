#pragma once

// The strip across the top of a tab's window, above its page, that holds the
// window's toolbar buttons. Each button is drawn with its registered icon,
// in colour while its command target reports it enabled and greyed while it
// reports it disabled; a click on an enabled button presses it. On the tab's
// thread, as every call here is.

#include "host/ToolbarButton.h"
#include "platform/shim/com/ComResults.h"
#include "platform/shim/msg/Messages.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tesvara::shim {
class Image;
}

namespace tesvara::host {

class TabToolbar {
public:
    static constexpr int kHeight = 32;
    // Each button's square, from the strip's left edge, with its icon in
    // the middle.
    static constexpr int kButtonSize = 28;
    static constexpr int kButtonGap = 4;

    explicit TabToolbar(std::vector<std::unique_ptr<ToolbarButton>> buttons);
    // Takes the buttons' site away.
    ~TabToolbar();
    TabToolbar(const TabToolbar&) = delete;
    TabToolbar& operator=(const TabToolbar&) = delete;

    // The tab's browser, handed to every button.
    void setSite(shim::IUnknown* site);
    // Draws the strip across the top kHeight rows of the window's pixels
    // (width × height), each button in the state its target reports now.
    void draw(std::vector<uint32_t>& pixels, int width, int height);
    // The left button going down and up at a point of the window: a press
    // and a release on one enabled button press it.
    void buttonDown(int x, int y);
    void buttonUp(int x, int y);

    size_t buttonCount() const { return buttons_.size(); }
    // Presses the index-th button as a click does: E_FAIL when it is
    // disabled, E_INVALIDARG when there is none.
    shim::HRESULT press(size_t index);

    // The button's square in the strip.
    static shim::RECT buttonRect(size_t index);

    // Draws an icon (premultiplied, size × size) into the strip's pixels at
    // the button's square: as it is when enabled, in grey and half
    // transparent when not.
    static void drawButton(const std::vector<uint32_t>& icon, int size, bool enabled, size_t index,
                           std::vector<uint32_t>& strip, int stripWidth, int stripHeight);

private:
    // The button under a point of the strip, or -1.
    int buttonAt(int x, int y) const;

    std::vector<std::unique_ptr<ToolbarButton>> buttons_;
    std::vector<std::unique_ptr<shim::Image>> icons_;
    int pressed_ = -1;
};

} // namespace tesvara::host
