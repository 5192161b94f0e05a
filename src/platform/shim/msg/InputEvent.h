#pragma once

// Input as a display reports it, before it becomes window messages. The X11
// display makes these from its events; tests and headless runs feed them to
// the null display through routeInput. Either way the same rules turn them
// into messages (InputRouter.cc).

#include "platform/shim/msg/Messages.h"

#include <string>

namespace tesvara::shim {

// Keys and buttons held, as the display reports them with an event.
enum InputStateBit : unsigned {
    inputShift = 1,
    inputControl = 2,
    inputAlt = 4,
    inputLeftButton = 8,
    inputMiddleButton = 16,
    inputRightButton = 32,
};

// Buttons in the display's numbering.
enum InputButton : int {
    buttonLeft = 1,
    buttonMiddle = 2,
    buttonRight = 3,
    buttonWheelUp = 4,
    buttonWheelDown = 5,
    buttonWheelLeft = 6,
    buttonWheelRight = 7,
};

struct InputEvent {
    enum Type { buttonPress, buttonRelease, motion, keyPress, keyRelease };

    Type type = motion;
    // The window the display delivers to; for keys, null means the focus.
    HWND window = nullptr;
    // Pointer position in the window and on the screen.
    int x = 0;
    int y = 0;
    int screenX = 0;
    int screenY = 0;
    int button = 0;
    // Keys: the virtual-key code (0 for a key without one), the hardware code,
    // whether it is one of the keys Windows marks as extended (the cursor
    // block, right Control and Alt, keypad Enter and Divide) and whether the
    // press repeats a key already down.
    UINT virtualKey = 0;
    UINT scanCode = 0;
    bool extendedKey = false;
    bool autoRepeat = false;
    // What a key press types.
    std::wstring text;
    // Keys and buttons held before the event (InputStateBit).
    unsigned state = 0;
    // Milliseconds on the display's own clock.
    DWORD time = 0;
};

// Turns the event into the messages of its window's thread: mouse buttons
// (with double-clicks where the window class asks for them), moves, wheel
// notches of WHEEL_DELTA, keys (WM_SYSKEYDOWN while Alt is held without
// Control, and for F10). Events for a disabled or missing window are
// dropped. Any thread.
void routeInput(const InputEvent& event);

} // namespace tesvara::shim
