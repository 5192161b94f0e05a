/*
 * Turns one display event at a time into the message a window expects and posts it to that
 * window's queue. route first works out the keys and buttons held after the event, then under one
 * lock redirects pointer input to the capture, notes keys and cursor, and judges double-clicks;
 * the message is built and posted after the lock is released. The static helpers translate between
 * the event's state bits and the message's flag words. The remaining methods read or set the state
 * that route consults, under the same mutex.
 */
#include "platform/shim/msg/InputRouter.h"

#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/Monitors.h"
#include "platform/shim/msg/ThreadMessageQueue.h"
#include "platform/shim/msg/VirtualKeys.h"
#include "platform/shim/msg/WindowTable.h"
#include "platform/shim/time/SystemClock.h"

#include <cstdlib>

namespace tesvara::shim {

namespace {

// Wheel notches arrive as button numbers too. This test keeps them away from double-click counting
// and from the down and up messages.
bool isPointerButton(int button)
{
    return button == buttonLeft || button == buttonMiddle || button == buttonRight;
}

// A wheel or unknown button gives 0, so stateAfterEvent leaves the state as it was for it.
unsigned buttonBit(int button)
{
    switch (button) {
    case buttonLeft: return inputLeftButton;
    case buttonMiddle: return inputMiddleButton;
    case buttonRight: return inputRightButton;
    default: return 0;
    }
}

// Takes the general codes for Shift, Control and Alt; any other key gives 0 and changes no
// modifier.
unsigned modifierBit(UINT virtualKey)
{
    switch (virtualKey) {
    case VK_SHIFT: return inputShift;
    case VK_CONTROL: return inputControl;
    case VK_MENU: return inputAlt;
    default: return 0;
    }
}

// Alt has no MK_ flag, so a held Alt is left out of the result.
WPARAM mouseKeys(unsigned state)
{
    WPARAM keys = 0;
    if (state & inputLeftButton)
        keys |= MK_LBUTTON;
    if (state & inputRightButton)
        keys |= MK_RBUTTON;
    if (state & inputShift)
        keys |= MK_SHIFT;
    if (state & inputControl)
        keys |= MK_CONTROL;
    if (state & inputMiddleButton)
        keys |= MK_MBUTTON;
    return keys;
}

// Each coordinate keeps its low 16 bits, so a negative one survives only if the reader
// sign-extends it: (-5, 10) packs as 0xFFFB in the low word and 0x000A in the high word.
LPARAM packPoint(int x, int y)
{
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN; up and double-click
// follow each at +1 and +2.
UINT downMessage(int button)
{
    switch (button) {
    case buttonLeft: return WM_LBUTTONDOWN;
    case buttonRight: return WM_RBUTTONDOWN;
    default: return WM_MBUTTONDOWN;
    }
}

} // namespace

// event.state holds what was down before the event, so the event's own key or button is added or
// removed here. With only the left button held, a right press gives left and right, and the left
// release gives nothing held.
unsigned stateAfterEvent(const InputEvent& event)
{
    unsigned state = event.state;
    switch (event.type) {
    case InputEvent::buttonPress:
        state |= buttonBit(event.button);
        break;
    case InputEvent::buttonRelease:
        state &= ~buttonBit(event.button);
        break;
    case InputEvent::keyPress:
        state |= modifierBit(event.virtualKey);
        break;
    case InputEvent::keyRelease:
        state &= ~modifierBit(event.virtualKey);
        break;
    case InputEvent::motion:
        break;
    }
    return state;
}

// The router is allocated once and never deleted, so it can still be used while static objects are
// being destroyed at exit.
InputRouter& InputRouter::instance()
{
    static InputRouter* router = new InputRouter;
    return *router;
}

// Changes the click record, so route calls it once for each pointer button press, holding mutex_.
// Times are unsigned, so the difference stays right when the tick counter wraps: a first click at
// 0xFFFFFFF0 and a second at 0x10 are 32 ms apart.
bool InputRouter::isSecondClick(const InputEvent& event)
{
    // The second press of the same button on the same window, soon enough and
    // within the double-click rectangle centred on the first; a completed
    // double-click starts the count again.
    bool second = haveClick_ && lastClick_.window == event.window && lastClick_.button == event.button
        && event.time - lastClick_.time <= GetDoubleClickTime()
        && std::abs(event.screenX - lastClick_.screenX) <= kDoubleClickWidth / 2
        && std::abs(event.screenY - lastClick_.screenY) <= kDoubleClickHeight / 2;
    if (second) {
        // lastClick_ keeps its old values; haveClick_ alone says whether they count.
        haveClick_ = false;
    } else {
        haveClick_ = true;
        lastClick_ = Click{event.window, event.button, event.time, event.screenX, event.screenY};
    }
    return second;
}

// The caller holds mutex_. The modifiers and buttons are rewritten from the full state on every
// event, after the event's own key, so one whose release never arrived is corrected by the next
// event.
void InputRouter::noteKeys(const InputEvent& event, unsigned stateAfter)
{
    auto set = [this](UINT key, bool down) { keysDown_[key] = down ? 1 : 0; };
    if ((event.type == InputEvent::keyPress || event.type == InputEvent::keyRelease) && event.virtualKey
        && event.virtualKey < 256)
        set(event.virtualKey, event.type == InputEvent::keyPress);
    set(VK_SHIFT, stateAfter & inputShift);
    set(VK_CONTROL, stateAfter & inputControl);
    set(VK_MENU, stateAfter & inputAlt);
    set(VK_LBUTTON, stateAfter & inputLeftButton);
    set(VK_MBUTTON, stateAfter & inputMiddleButton);
    set(VK_RBUTTON, stateAfter & inputRightButton);
}

SHORT InputRouter::asyncKeyState(UINT virtualKey)
{
    // keysDown_ has 256 entries, so a larger code must not reach the index.
    if (virtualKey >= 256)
        return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    // Just the top bit is reported, which makes the SHORT negative while the key is down; the low
    // bit stays clear.
    return keysDown_[virtualKey] ? static_cast<SHORT>(0x8000) : 0;
}

POINT InputRouter::cursorPosition()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cursor_;
}

void InputRouter::setCursorPosition(const POINT& position)
{
    std::lock_guard<std::mutex> lock(mutex_);
    cursor_ = position;
}

// A null window ends the capture. The display is told after the lock is released, so the grab does
// not run while mutex_ is held.
HWND InputRouter::setCapture(HWND window)
{
    HWND before;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        before = capture_;
        capture_ = window;
    }
    if (DisplayLayer* display = DisplayLayer::existing())
        display->grabPointer(window);
    return before;
}

HWND InputRouter::capture()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The captured window may have been destroyed since, so a handle that the table no longer
    // knows is forgotten here and null is returned.
    if (capture_ && !WindowTable::instance().find(capture_))
        capture_ = nullptr;
    return capture_;
}

// One window is tracked at a time; a later call replaces the earlier one, and null stops tracking.
void InputRouter::trackLeave(HWND window)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tracked_ = window;
}

void InputRouter::route(const InputEvent& original)
{
    InputEvent event = original;
    bool isKey = event.type == InputEvent::keyPress || event.type == InputEvent::keyRelease;
    // Keys that name no window go to the focus window. If there is no focus either, the lookup
    // below fails and the event ends there, with the key state already noted.
    if (isKey && !event.window)
        event.window = WindowTable::instance().focus();
    unsigned after = stateAfterEvent(event);
    bool second = false;
    HWND left = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Keys skip this block, so neither the capture nor leave tracking affects them.
        if (!isKey) {
            // The capture takes the pointer wherever it is, in its own
            // client coordinates.
            if (capture_) {
                if (std::shared_ptr<WindowRecord> holder = WindowTable::instance().find(capture_)) {
                    const RECT r = holder->rect();
                    event.window = capture_;
                    // With the holder's left edge at 100, a pointer at screen x 90 becomes client
                    // x -10, which is how a drag outside the window shows up.
                    event.x = event.screenX - r.left;
                    event.y = event.screenY - r.top;
                } else {
                    capture_ = nullptr;
                }
            }
            // Compared after the capture has had its say, so a captured pointer counts as being
            // over the capturing window. Clearing tracked_ makes this one message per trackLeave
            // call.
            if (tracked_ && tracked_ != event.window) {
                left = tracked_;
                tracked_ = nullptr;
            }
        }
        // Noted before the window is looked up, so the key state and cursor stay current even when
        // the event goes to no window or a disabled one.
        noteKeys(event, after);
        if (event.type == InputEvent::motion || event.type == InputEvent::buttonPress
            || event.type == InputEvent::buttonRelease)
            cursor_ = POINT{event.screenX, event.screenY};
        if (event.type == InputEvent::buttonPress && isPointerButton(event.button))
            second = isSecondClick(event);
    }
    if (left)
        PostMessageW(left, WM_MOUSELEAVE, 0, 0);
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(event.window);
    // A disabled window gets no input message, though WM_MOUSELEAVE has already been posted above.
    if (!record || !record->enabled)
        return;

    InputMessage input;
    input.stateAfter = after;
    MSG& m = input.message;
    m.hwnd = event.window;
    // The message is stamped with the time of routing; event.time serves the double-click test.
    m.time = GetTickCount();
    switch (event.type) {
    case InputEvent::buttonPress:
        if (isPointerButton(event.button)) {
            // Without CS_DBLCLKS the second press is an ordinary down message, but it has still
            // used up the pair, so the third press counts as a first.
            bool doubleClick = second && (record->classStyle & CS_DBLCLKS);
            m.message = downMessage(event.button) + (doubleClick ? 2 : 0);
            m.wParam = mouseKeys(after);
            m.lParam = packPoint(event.x, event.y);
        } else if (event.button >= buttonWheelUp && event.button <= buttonWheelRight) {
            // The range tests depend on the wheel constants being consecutive, with the two
            // vertical ones first.
            bool vertical = event.button <= buttonWheelDown;
            int delta = (event.button == buttonWheelUp || event.button == buttonWheelRight) ? WHEEL_DELTA
                                                                                            : -WHEEL_DELTA;
            m.message = vertical ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL;
            // The held keys go in the low word and the signed distance in the high word: one notch
            // down is -120, stored as 0xFF88.
            m.wParam = MAKELONG(static_cast<WORD>(mouseKeys(after)), static_cast<WORD>(delta));
            // Wheel messages carry the screen position.
            m.lParam = packPoint(event.screenX, event.screenY);
        } else {
            return;
        }
        break;
    case InputEvent::buttonRelease:
        if (!isPointerButton(event.button))
            return; // wheel notches are whole at the press
        m.message = downMessage(event.button) + 1;
        m.wParam = mouseKeys(after);
        m.lParam = packPoint(event.x, event.y);
        break;
    case InputEvent::motion:
        m.message = WM_MOUSEMOVE;
        m.wParam = mouseKeys(after);
        m.lParam = packPoint(event.x, event.y);
        break;
    case InputEvent::keyPress:
    case InputEvent::keyRelease: {
        bool down = event.type == InputEvent::keyPress;
        UINT key = event.virtualKey;
        // A press with neither key code nor text has nothing to tell. With text it travels as
        // VK_PACKET, so the text still reaches the window.
        if (!key) {
            if (down && event.text.empty())
                return;
            key = VK_PACKET;
        }
        // The system's rule: Alt without Control (as held after a press, or
        // before a release) and F10 make system keys.
        unsigned held = down ? after : event.state;
        bool alt = (held & inputAlt) != 0;
        // Control with Alt stays an ordinary key, as AltGr is often reported that way and must
        // still type.
        bool system = (alt && !(held & inputControl)) || key == VK_F10;
        m.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        m.wParam = key;
        // Repeat count 1 in the low word and the scan code in bits 16 to 23: scan code 0x1E gives
        // 0x001E0001 before the flags are added.
        LPARAM bits = 1 | (static_cast<LPARAM>(event.scanCode & 0xFF) << 16);
        if (event.extendedKey)
            bits |= KF_EXTENDED_BIT;
        // F10 alone is a system key without Alt, so the Alt flag needs its own test.
        if (system && alt)
            bits |= KF_ALTDOWN_BIT;
        if (!down)
            bits |= KF_REPEAT_BIT | KF_UP_BIT;
        else if (event.autoRepeat)
            bits |= KF_REPEAT_BIT;
        m.lParam = bits;
        input.virtualKey = key;
        input.keyDown = down;
        // Delete types nothing here, whatever the display says.
        if (down && key != VK_DELETE)
            input.text = event.text;
        break;
    }
    }
    // The queue belongs to the window's thread, which may be another one than this. The shared
    // record keeps it reachable even if the window is destroyed meanwhile.
    record->queue->postInput(std::move(input));
}

void routeInput(const InputEvent& event)
{
    InputRouter::instance().route(event);
}

// Negative codes are turned away before the cast to unsigned; asyncKeyState checks the upper end.
SHORT GetAsyncKeyState(int virtualKey)
{
    if (virtualKey < 0)
        return 0;
    return InputRouter::instance().asyncKeyState(static_cast<UINT>(virtualKey));
}

} // namespace tesvara::shim
