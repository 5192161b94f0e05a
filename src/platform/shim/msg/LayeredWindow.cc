/*
 * Keeps the latest picture of each layered window and shows it scaled by a constant alpha.
 * UpdateLayeredWindow stores the picture and alpha, composes them and blits the result; on a real
 * display the result is laid over a saved copy of the screen beneath. layeredWindowsUncovered
 * renews that copy and redraws when another window leaves the area. Both share one map of states,
 * keyed by window handle and guarded by one mutex.
 */
#include "platform/shim/msg/LayeredWindow.h"

#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/WindowTable.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace tesvara::shim {

namespace {

// What must last between updates of one window. The picture is kept unscaled, so a fade can apply
// each new alpha to the original instead of to an already faded result.
struct LayeredState {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> picture;
    BYTE constantAlpha = 255;
    // What the screen showed beneath the window (X11), and where.
    std::vector<uint32_t> background;
    // In screen coordinates; compared with the window's current place to tell whether the copy is
    // out of date.
    RECT backgroundRect{0, 0, 0, 0};
    // Visibility as of the last update, not as of now.
    bool wasVisible = false;
    std::vector<LayeredFrame> frames; // null display only
};

std::mutex& stateMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hold stateMutex() for as long as a reference into the map is in use.
std::map<HWND, LayeredState>& states()
{
    static std::map<HWND, LayeredState> map;
    return map;
}

bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Right and bottom edges are exclusive, so rectangles that merely touch, one ending at x 100 and
// the other starting there, do not overlap.
bool overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Takes the copy of what the screen shows beneath the window, without it.
void takeBackground(HWND window, LayeredState& state, const RECT& screenRect, size_t size)
{
    // If the screen can't be read, opaque black stands in, so the background still has the
    // picture's size and the window can be composed.
    if (!DisplayLayer::instance().captureScreen(screenRect, state.background, window))
        state.background.assign(size, 0xFF000000u);
    state.backgroundRect = screenRect;
}

// The window's picture over its background: what the window shows.
std::vector<uint32_t> composedOverBackground(const LayeredState& state)
{
    std::vector<uint32_t> composed;
    composeLayeredPixels(state.picture.data(), state.picture.size(), state.constantAlpha, composed);
    // A missing background, or one of another size, can't be matched pixel by pixel; the scaled
    // picture is then returned alone.
    if (state.background.size() == composed.size()) {
        std::vector<uint32_t> shown = state.background;
        blendPremultipliedOver(composed.data(), shown.data(), shown.size());
        composed.swap(shown);
    }
    return composed;
}

} // namespace

// Each channel becomes top + under * (255 - top alpha) / 255, rounded. With top alpha 128, a top
// channel of 64 and 200 beneath, that is 64 + 100 = 164. The clamp stops a top channel larger than
// its alpha allows from spilling into the next channel.
void blendPremultipliedOver(const uint32_t* top, uint32_t* under, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const uint32_t source = top[i];
        const uint32_t keep = 255 - (source >> 24);
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t value = ((source >> shift) & 0xFF) + (((under[i] >> shift) & 0xFF) * keep + 127) / 255;
            out |= std::min<uint32_t>(value, 255) << shift;
        }
        under[i] = out;
    }
}

// Alpha is scaled along with the colours, so the result stays premultiplied. A channel of 200 at
// constant alpha 128 becomes (25600 + 127) / 255 = 100; constant alpha 255 changes nothing.
void composeLayeredPixels(const uint32_t* pixels, size_t count, BYTE constantAlpha, std::vector<uint32_t>& out)
{
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        uint32_t composed = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t channel = (p >> shift) & 0xFF;
            composed |= ((channel * constantAlpha + 127) / 255) << shift;
        }
        out[i] = composed;
    }
}

BOOL UpdateLayeredWindow(HWND window, const uint32_t* pixels, int width, int height, const BLENDFUNCTION* blend,
                         DWORD flags)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record || !(record->exStyle & WS_EX_LAYERED) || !blend || flags != ULW_ALPHA)
        return FALSE;
    const RECT rect = record->rect();
    // Checked before anything is stored, so a refused call leaves the earlier picture in place.
    // The size is not looked at when pixels is null.
    if (pixels && (width != rect.right - rect.left || height != rect.bottom - rect.top || width <= 0 || height <= 0))
        return FALSE;
    DisplayLayer& display = DisplayLayer::instance();
    std::vector<uint32_t> composed;
    int w, h;
    {
        std::lock_guard<std::mutex> lock(stateMutex());
        LayeredState& state = states()[window];
        if (pixels) {
            state.width = width;
            state.height = height;
            state.picture.assign(pixels, pixels + static_cast<size_t>(width) * height);
        }
        // An alpha given before any picture has nothing to apply to: the call succeeds, but shows
        // nothing and does not keep the alpha.
        if (state.picture.empty())
            return TRUE;
        w = state.width;
        h = state.height;
        state.constantAlpha = blend->SourceConstantAlpha;
        if (display.isNull()) {
            composeLayeredPixels(state.picture.data(), state.picture.size(), state.constantAlpha, composed);
            state.frames.push_back(LayeredFrame{w, h, state.constantAlpha, composed});
        } else {
            // Without a compositing manager the window shows what lies
            // beneath it, copied when it appeared there or moved and again
            // when a window beneath it went, under the picture.
            const bool visible = record->visible;
            // Uses the stored picture's size, which can differ from the window's present size when
            // no new pixels came with the call.
            const RECT screenRect{rect.left, rect.top, rect.left + w, rect.top + h};
            // The copy is reused while the window stays put, so a fade does not read the screen at
            // each step. An update made while hidden clears wasVisible, which forces a new copy at
            // the first update after showing.
            if (visible && (!state.wasVisible || !sameRect(state.backgroundRect, screenRect) ||
                            state.background.size() != state.picture.size()))
                takeBackground(window, state, screenRect, state.picture.size());
            state.wasVisible = visible;
            composed = composedOverBackground(state);
        }
    }
    // composed is local, so the blit can run after the lock is released. The last argument is the
    // row length in bytes, four for each pixel.
    display.blit(window, 0, 0, w, h, composed.data(), w * 4);
    return TRUE;
}

// Call it after the window has left the display, or the new copy would still contain it. The lock
// is held throughout, blits included, because the loop works on the map's own entries.
void layeredWindowsUncovered(HWND gone, const RECT& area)
{
    DisplayLayer& display = DisplayLayer::instance();
    if (display.isNull())
        return;
    std::lock_guard<std::mutex> lock(stateMutex());
    for (auto& entry : states()) {
        LayeredState& state = entry.second;
        const std::shared_ptr<WindowRecord> record = WindowTable::instance().find(entry.first);
        if (entry.first == gone || !record || !record->visible || !state.wasVisible || state.picture.empty()
            || !overlap(state.backgroundRect, area))
            continue;
        // Copies from the same place as before; a window that has moved gets its new place at its
        // next update.
        takeBackground(entry.first, state, state.backgroundRect, state.picture.size());
        const std::vector<uint32_t> composed = composedOverBackground(state);
        display.blit(entry.first, 0, 0, state.width, state.height, composed.data(), state.width * 4);
    }
}

std::vector<LayeredFrame> layeredFramesForTesting(HWND window)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    // find, unlike the [] operator, adds no entry for a window that was never updated. The frames
    // are returned as a copy, so the caller needs no lock.
    const auto found = states().find(window);
    return found == states().end() ? std::vector<LayeredFrame>() : found->second.frames;
}

// Drops just the recorded frames; the picture and alpha stay, so a later fade step still works.
void clearLayeredFramesForTesting(HWND window)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    const auto found = states().find(window);
    if (found != states().end())
        found->second.frames.clear();
}

} // namespace tesvara::shim
