#pragma once

// Widgets in a recording window under the test clock, driven by synthetic
// mouse and keys given in window pixels.
//
//   WidgetHarness h;                      // 400 x 300, root in pixels
//   h.root.addChild(&button);
//   h.press(20, 10); h.dragTo(300, 10); h.release();
//   h.frame(0.1);                         // the clock moves, one frame runs

#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "render/BitmapManager.h"
#include "render/ProbeLayer.h"
#include "support/PinnedFonts.h"
#include "support/PlatformTesting.h"
#include "support/RecordingWindow.h"

#include <string>
#include <vector>

namespace tesvara::test {

class WidgetHarness {
public:
    explicit WidgetHarness(int width = 400, int height = 300)
        : window(width, height), root("root", &log, 0, 0, static_cast<float>(width), static_cast<float>(height))
    {
        BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
        usePinnedFonts();
        coverWindowInPixels(root, width, height);
        window.setRootLayer(&root);
        window.renderFrame();
    }
    ~WidgetHarness()
    {
        window.setRootLayer(nullptr);
        queue.runUntilIdle();
    }

    // The pointer moves (a drag while a layer holds the mouse).
    void moveTo(float px, float py, int modifiers = 0)
    {
        const Vec2 world = window.pixelsToWorld(px, py);
        window.mouseMove(world.x, world.y, modifiers);
    }
    // Moves, lets a frame find the layer under the pointer, then presses.
    void press(float px, float py, int clickCount = 1, int modifiers = 0, int button = 0)
    {
        moveTo(px, py, modifiers);
        window.renderFrame();
        window.mouseButton(button, true, clickCount, modifiers);
    }
    // A drag as a back end delivers it: the pointer moves, a frame refreshes
    // the hover layer, and the next movement reports the drag.
    void dragTo(float px, float py)
    {
        moveTo(px, py);
        window.renderFrame();
        moveTo(px, py);
    }
    void release(int button = 0) { window.mouseButton(button, false, 1, 0); }
    void click(float px, float py, int clickCount = 1, int modifiers = 0)
    {
        press(px, py, clickCount, modifiers);
        release();
    }
    void key(uint32_t code, int modifiers = 0)
    {
        window.keyEvent(code, true, modifiers);
        window.keyEvent(code, false, modifiers);
    }
    void type(const std::wstring& text)
    {
        for (wchar_t c : text)
            window.charEvent(static_cast<uint32_t>(c));
    }
    void frame(double seconds = 0.01)
    {
        clock.step(seconds);
        window.renderFrame();
    }

    TestClock clock;
    ManualThreadQueue queue;
    RecordingWindow window;
    std::vector<std::string> log;
    ProbeLayer root;
};

} // namespace tesvara::test
