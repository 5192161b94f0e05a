#pragma once

// Turns display input into window messages (see routeInput in InputEvent.h)
// and keeps what the rules need across events: the last click for
// double-clicks and the keys down for GetAsyncKeyState.

#include "platform/shim/msg/InputEvent.h"

#include <cstdint>
#include <mutex>

namespace tesvara::shim {

class InputRouter {
public:
    static InputRouter& instance();

    void route(const InputEvent& event);
    SHORT asyncKeyState(UINT virtualKey);
    // The pointer's screen position as the latest pointer input left it, or
    // as setCursorPosition put it.
    POINT cursorPosition();
    void setCursorPosition(const POINT& position);
    // The window that takes all pointer input; returns the one before.
    HWND setCapture(HWND window);
    HWND capture();
    // Posts WM_MOUSELEAVE to the window once pointer input goes elsewhere.
    void trackLeave(HWND window);

private:
    struct Click {
        HWND window = nullptr;
        int button = 0;
        DWORD time = 0;
        int screenX = 0;
        int screenY = 0;
    };

    // True when this press completes a double-click with the one before.
    bool isSecondClick(const InputEvent& event);
    void noteKeys(const InputEvent& event, unsigned stateAfter);

    std::mutex mutex_;
    bool haveClick_ = false;
    Click lastClick_;
    uint8_t keysDown_[256] = {};
    POINT cursor_{0, 0};
    HWND capture_ = nullptr;
    HWND tracked_ = nullptr;
};

// Keys and buttons held once the event has happened.
unsigned stateAfterEvent(const InputEvent& event);

} // namespace tesvara::shim
