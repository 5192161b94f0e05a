#pragma once

#include "platform/win/BaseWin.h"
#include "render/Screen.h"
#include "render/Window.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace tesvara {

// The viewer window: one full-screen popup over a monitor that carries the
// portable Window, turns window messages into its input entry points and
// paints one frame per tick of its render timer. The back ends derive from it.
class WindowWin : public virtual Window, public BaseWin {
public:
    // Identifier of the render timer.
    static constexpr shim::UINT_PTR renderTimer = 3;

    boost::shared_ptr<Screen> screen;
    // The device context of the paint in progress, null outside it.
    shim::HDC paintDC = nullptr;
    shim::UINT_PTR renderTimerId = 0;
    // A double-click message came: the next button message reports two
    // clicks as well.
    bool doubleClickPending = false;

    // The window covers the screen's monitor.
    explicit WindowWin(const boost::shared_ptr<Screen>& screen);

    // The back end's projection for the viewport just set.
    virtual void applyViewport() = 0;

    void close() override;
    void show() override;
    void hide() override;
    bool isVisible() override;
    bool isShown() override;
    Rect frame() override;
    ~WindowWin() override;

    void fillWindowClass(shim::WNDCLASSEXW& windowClass) override;
    void fillCreateParams(CreateParams& params) override;
    const wchar_t* className() override;
    shim::LRESULT handleMessage(shim::HWND window, shim::UINT message, shim::WPARAM wParam,
                                shim::LPARAM lParam) override;

    // For tests: a window that ticks at every period, resting never.
    void setRestForTesting(bool allowed) { restAllowed_ = allowed; }

protected:
    void restEnded() override;

private:
    // The timer sleeps until the window's next pass due anyway.
    void restIfQuiet();

    bool restAllowed_ = true;
    // The time of the last tick (or of the wake that stood for one), and the
    // time between the last two ticks that were not the end of a rest.
    double lastTickTime_ = 0.0;
    double tickStep_ = 0.0;
};

// The job the window's close command posts: the viewer was left through the
// window, and the controller closes it.
void closeViewerFromWindow();

// The key code the portable window receives for a virtual key with the
// modifiers held (LayerEvent bits).
uint32_t translateKeyCode(uint32_t virtualKey, int modifiers);

} // namespace tesvara
