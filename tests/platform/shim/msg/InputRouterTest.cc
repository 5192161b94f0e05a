// test-labels: platform-window threads
// Display input turned into window messages, on the null display.
#include "platform/shim/msg/InputEvent.h"
#include "platform/shim/msg/VirtualKeys.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace tesvara::shim;
using tesvara::test::MessageRecorder;

namespace {

// Feeds hand-made input events to routeInput and checks the window messages they become once the
// queue is pumped. The helpers build button, motion and key events, and a MessageRecorder keeps
// what the window receives. An event's state names the buttons and modifiers held just before it,
// so a press doesn't include itself and a release still does. Key events name no window and go to
// the one with the focus, so the key tests call SetFocus first. Event times are plain numbers,
// which lets the double-click limits be tested without waiting.
const RECT kRect{100, 50, 500, 350};

// x and y are relative to the window; the screen position is worked out from the corner of kRect,
// so the window must have been created there. The default (10, 20) becomes (110, 70) on the
// screen.
InputEvent button(InputEvent::Type type, HWND window, int button, DWORD time, int x = 10, int y = 20,
                  unsigned state = 0)
{
    InputEvent e;
    e.type = type;
    e.window = window;
    e.button = button;
    e.x = x;
    e.y = y;
    e.screenX = kRect.left + x;
    e.screenY = kRect.top + y;
    e.time = time;
    e.state = state;
    return e;
}

// A press and release of one button at the time given.
void click(HWND window, int which, DWORD time, int x = 10, int y = 20)
{
    routeInput(button(InputEvent::buttonPress, window, which, time, x, y));
    // The state of a release still holds the button being let go. Anything but left or right is
    // taken for the middle button here.
    routeInput(button(InputEvent::buttonRelease, window, which, time + 30, x, y,
                      which == buttonLeft ? inputLeftButton : which == buttonRight ? inputRightButton
                                                                                   : inputMiddleButton));
}

// The window is left unset, so the focus decides who gets the key. The text is what the key types,
// empty for none, and the fixed scan code of 40 is looked for again in lParam.
InputEvent key(InputEvent::Type type, UINT virtualKey, unsigned state, const std::wstring& text = L"")
{
    InputEvent e;
    e.type = type;
    e.virtualKey = virtualKey;
    e.scanCode = 40;
    e.state = state;
    e.text = text;
    return e;
}

// The amount is the signed high word; without the cast a notch of -120 would read as 65416.
int wheelDelta(WPARAM wParam)
{
    return static_cast<SHORT>(HIWORD(wParam));
}

} // namespace

TEST(InputRouter, LeftDoubleClickGivesDownUpDoubleClickUp)
{
    MessageRecorder recorder;
    HWND window = recorder.create(WS_POPUP, kRect);
    click(window, buttonLeft, 1000);
    click(window, buttonLeft, 1200);
    // This press is also 200 ms after the one before, but that one already completed a
    // double-click and can't begin another.
    click(window, buttonLeft, 1400); // a third press starts a new count
    recorder.pumpPending();
    EXPECT_EQ(recorder.messages(WM_LBUTTONDOWN, WM_MBUTTONDBLCLK),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN,
                                 WM_LBUTTONUP}));
    const auto& records = recorder.records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].wParam, MK_LBUTTON) << "the button is held with its press";
    EXPECT_EQ(records[0].lParam, static_cast<LPARAM>(MAKELONG(10, 20)));
    EXPECT_EQ(records[1].wParam, 0u) << "and no longer with its release";
}

TEST(InputRouter, DoubleClickRules)
{
    // Each case is a full click followed by a lone second press; secondPress is the message that
    // press must become. The gap runs from press to press: at 501 the second press comes only 471
    // ms after the release, yet it is too late.
    struct Case {
        const char* name;
        int secondButton;
        DWORD gap;
        int dx, dy;
        bool classWantsDoubleClicks;
        bool otherWindow;
        UINT secondPress;
    };
    // Both limits are inclusive: 500 ms and two pixels still make a double-click, 501 ms or three
    // pixels don't.
    const Case cases[] = {
        {"right button", buttonRight, 200, 0, 0, true, false, WM_RBUTTONDBLCLK},
        {"middle button", buttonMiddle, 200, 0, 0, true, false, WM_MBUTTONDBLCLK},
        {"at the time limit", buttonLeft, 500, 0, 0, true, false, WM_LBUTTONDBLCLK},
        {"too late", buttonLeft, 501, 0, 0, true, false, WM_LBUTTONDOWN},
        {"two pixels off", buttonLeft, 100, 2, -2, true, false, WM_LBUTTONDBLCLK},
        {"three pixels off", buttonLeft, 100, 3, 0, true, false, WM_LBUTTONDOWN},
        {"class without double-clicks", buttonLeft, 100, 0, 0, false, false, WM_LBUTTONDOWN},
        {"another window", buttonLeft, 100, 0, 0, true, true, WM_LBUTTONDOWN},
    };
    DWORD time = 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRecorder recorder(c.classWantsDoubleClicks);
        HWND window = recorder.create(WS_POPUP, kRect);
        MessageRecorder other;
        HWND otherWindow = other.create(WS_POPUP, kRect);
        int first = c.secondButton == buttonLeft ? buttonLeft : c.secondButton;
        // The other window has the same rectangle, so in its case nothing but the window differs
        // between the presses.
        click(c.otherWindow ? otherWindow : window, first, time);
        recorder.pumpPending();
        // Drops the first click, so that the count below covers the second press alone.
        recorder.clear();
        routeInput(button(InputEvent::buttonPress, window, c.secondButton, time + c.gap, 10 + c.dx, 20 + c.dy));
        recorder.pumpPending();
        ASSERT_EQ(recorder.records().size(), 1u);
        EXPECT_EQ(recorder.records()[0].message, c.secondPress);
        // Ten seconds between cases keep a press from pairing with one of the case before.
        time += 10000;
    }
}

TEST(InputRouter, WheelNotchesAre120WithKeysAndScreenPosition)
{
    MessageRecorder recorder;
    HWND window = recorder.create(WS_POPUP, kRect);
    struct Case {
        int button;
        UINT message;
        int delta;
    };
    const Case cases[] = {
        {buttonWheelUp, WM_MOUSEWHEEL, 120},
        {buttonWheelDown, WM_MOUSEWHEEL, -120},
        {buttonWheelLeft, WM_MOUSEHWHEEL, -120},
        {buttonWheelRight, WM_MOUSEHWHEEL, 120},
    };
    for (const Case& c : cases) {
        recorder.clear();
        // A notch arrives as a press and release of a wheel button; the release must add no second
        // message.
        routeInput(button(InputEvent::buttonPress, window, c.button, 5000, 30, 40, inputShift));
        routeInput(button(InputEvent::buttonRelease, window, c.button, 5001, 30, 40, inputShift));
        recorder.pumpPending();
        ASSERT_EQ(recorder.records().size(), 1u) << "a notch is whole at its press";
        const auto& record = recorder.records()[0];
        EXPECT_EQ(record.message, c.message);
        EXPECT_EQ(wheelDelta(record.wParam), c.delta);
        EXPECT_EQ(LOWORD(record.wParam), MK_SHIFT);
        // Wheel messages carry the screen position, here (130, 90), where button messages carry
        // the one in the window.
        EXPECT_EQ(record.lParam, static_cast<LPARAM>(MAKELONG(kRect.left + 30, kRect.top + 40)));
    }
}

TEST(InputRouter, MovesWaitingInARowBecomeTheLatest)
{
    MessageRecorder recorder;
    HWND window = recorder.create(WS_POPUP, kRect);
    // The first two moves have nothing between them and merge into one at (2, 2). The press ends
    // that run: merging across it would put later movement before the click, so the last two moves
    // make a message of their own.
    routeInput(button(InputEvent::motion, window, 0, 1, 1, 1));
    routeInput(button(InputEvent::motion, window, 0, 2, 2, 2));
    routeInput(button(InputEvent::buttonPress, window, buttonLeft, 3, 3, 3));
    routeInput(button(InputEvent::motion, window, 0, 4, 4, 4, inputLeftButton));
    routeInput(button(InputEvent::motion, window, 0, 5, 5, 6, inputLeftButton | inputControl));
    recorder.pumpPending();
    ASSERT_EQ(recorder.messages(), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE}));
    EXPECT_EQ(recorder.records()[0].lParam, static_cast<LPARAM>(MAKELONG(2, 2)));
    EXPECT_EQ(recorder.records()[2].lParam, static_cast<LPARAM>(MAKELONG(5, 6)));
    // Control was held only with the last move, so the keys too come from the latest one.
    EXPECT_EQ(recorder.records()[2].wParam, MK_LBUTTON | MK_CONTROL);
}

TEST(InputRouter, ControlLeftAndTheEditingKeys)
{
    MessageRecorder recorder;
    HWND window = recorder.create(WS_POPUP, kRect);
    SetFocus(window);
    // Control isn't in the state of its own press, but is in that of its release below.
    routeInput(key(InputEvent::keyPress, VK_CONTROL, 0));
    routeInput(key(InputEvent::keyPress, VK_LEFT, inputControl));
    routeInput(key(InputEvent::keyRelease, VK_LEFT, inputControl));
    routeInput(key(InputEvent::keyRelease, VK_CONTROL, inputControl));
    // Shift is named only in the state here, with no press of its own before it.
    for (UINT editing : {VK_INSERT, VK_DELETE, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_BACK, VK_RETURN}) {
        routeInput(key(InputEvent::keyPress, editing, inputShift));
        routeInput(key(InputEvent::keyRelease, editing, inputShift));
    }
    recorder.pumpPending();
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const auto& r : recorder.records()) {
        if (r.message == WM_KEYDOWN)
            keys.push_back({r.message, r.wParam});
    }
    EXPECT_EQ(keys, (std::vector<std::pair<UINT, WPARAM>>{
                        {WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, VK_LEFT}, {WM_KEYDOWN, VK_INSERT},
                        {WM_KEYDOWN, VK_DELETE}, {WM_KEYDOWN, VK_HOME}, {WM_KEYDOWN, VK_END},
                        {WM_KEYDOWN, VK_PRIOR}, {WM_KEYDOWN, VK_NEXT}, {WM_KEYDOWN, VK_BACK},
                        {WM_KEYDOWN, VK_RETURN}}));
    const auto& records = recorder.records();
    // The first four records are Control down, Left down, Left up and Control up, which the checks
    // below pick by index.
    ASSERT_GE(records.size(), 4u);
    EXPECT_TRUE(records[1].controlDown) << "Control is held with the Left key";
    EXPECT_EQ(records[3].message, static_cast<UINT>(WM_KEYUP));
    EXPECT_FALSE(records[3].controlDown) << "and no longer once it is released";
    // A release reports both that the key was down before and that it is going up.
    EXPECT_EQ(records[2].lParam & (KF_REPEAT_BIT | KF_UP_BIT), KF_REPEAT_BIT | KF_UP_BIT);
    // Bits 16 to 23 of lParam hold the scan code that key() sets.
    EXPECT_EQ((records[0].lParam >> 16) & 0xFF, 40) << "the hardware code";
}

// The modifiers of a key are the keys held with that key, whatever happened
// to them since and whether or not they were asked for before.
TEST(InputRouter, ModifiersAreThoseHeldWithTheMessage)
{
    MessageRecorder recorder;
    HWND window = recorder.create(WS_POPUP, kRect);
    SetFocus(window);
    // All four events are routed before the first is read, so Shift is already up again when the
    // window gets 'A'. Its shiftDown can be right only if the modifiers travel with the message
    // instead of being read from the keyboard as it is now.
    routeInput(key(InputEvent::keyPress, VK_SHIFT, 0));
    routeInput(key(InputEvent::keyPress, 'A', inputShift, L"A"));
    routeInput(key(InputEvent::keyRelease, VK_SHIFT, inputShift));
    routeInput(key(InputEvent::keyPress, 'B', 0, L"b"));
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0) << "Shift is up now, and no press is remembered";
    recorder.pumpPending();
    std::vector<std::pair<WPARAM, bool>> downs;
    for (const auto& r : recorder.records()) {
        if (r.message == WM_KEYDOWN && r.wParam != VK_SHIFT)
            downs.push_back({r.wParam, r.shiftDown});
    }
    EXPECT_EQ(downs, (std::vector<std::pair<WPARAM, bool>>{{'A', true}, {'B', false}}));
    // Reading the queue has taken this thread's key state past the release of Shift, so it now
    // agrees with the keyboard.
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

TEST(InputRouter, KeysTypeCharactersThroughTranslateMessage)
{
    MessageRecorder recorder;
    HWND window = recorder.create(WS_POPUP, kRect);
    SetFocus(window);
    routeInput(key(InputEvent::keyPress, 'E', 0, L"\u00e9"));
    // Text without a key code is sent as VK_PACKET, and the character comes whole in one WM_CHAR,
    // not as two surrogates.
    routeInput(key(InputEvent::keyPress, 0, 0, L"\U0001F600")); // no key code of its own
    // Delete brings a control character as its text, but no WM_CHAR may come of it.
    routeInput(key(InputEvent::keyPress, VK_DELETE, 0, L"\x7f"));
    routeInput(key(InputEvent::keyPress, 0, 0)); // types nothing, has no code: dropped
    // Posted after the keys and still read first, as the expected list shows.
    PostMessageW(window, WM_TIMER, 99, 0);
    recorder.pumpPending();
    std::vector<std::pair<UINT, WPARAM>> seen;
    for (const auto& r : recorder.records())
        seen.push_back({r.message, r.wParam});
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_TIMER, 99},
                                                           {WM_KEYDOWN, 'E'},
                                                           {WM_CHAR, 0xE9},
                                                           {WM_KEYDOWN, VK_PACKET},
                                                           {WM_CHAR, 0x1F600},
                                                           {WM_KEYDOWN, VK_DELETE}}))
        << "posted messages come before input; a character right after its key";
}

TEST(InputRouter, AltMakesSystemKeysAndAltF4Closes)
{
    MessageRecorder recorder;
    HWND window = recorder.create(WS_POPUP, kRect);
    SetFocus(window);
    routeInput(key(InputEvent::keyPress, VK_CONTROL, 0));
    routeInput(key(InputEvent::keyPress, VK_MENU, inputControl));
    // Typed with Control and Alt both held, then again below with Alt alone: the first gives
    // WM_KEYDOWN and WM_CHAR, the second WM_SYSKEYDOWN and WM_SYSCHAR.
    routeInput(key(InputEvent::keyPress, 'X', inputControl | inputAlt, L"x"));
    routeInput(key(InputEvent::keyRelease, VK_CONTROL, inputControl | inputAlt));
    routeInput(key(InputEvent::keyPress, 'X', inputAlt, L"x"));
    recorder.pumpPending();
    std::vector<std::pair<UINT, WPARAM>> seen;
    for (const auto& r : recorder.records())
        seen.push_back({r.message, r.wParam});
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_CONTROL},
                                                           {WM_KEYDOWN, VK_MENU},
                                                           {WM_KEYDOWN, 'X'},
                                                           {WM_CHAR, 'x'},
                                                           {WM_KEYUP, VK_CONTROL},
                                                           {WM_SYSKEYDOWN, 'X'},
                                                           {WM_SYSCHAR, 'x'}}))
        << "Control with Alt makes ordinary keys";

    recorder.clear();
    routeInput(key(InputEvent::keyPress, VK_F4, inputAlt));
    recorder.pumpPending();
    // Each message follows from the default handling of the one before: the system key becomes the
    // close command, and that becomes WM_CLOSE. No WM_SYSCHAR appears, as the event has no text.
    EXPECT_EQ(recorder.messages(), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}));
    EXPECT_EQ(recorder.records()[1].wParam, SC_CLOSE);
    EXPECT_FALSE(IsWindow(window)) << "the default close destroys the window";
}

TEST(InputRouter, DisabledWindowsGetNoInput)
{
    MessageRecorder recorder;
    HWND window = recorder.create(WS_POPUP, kRect);
    // The result tells whether the window was disabled before, so false means it was enabled.
    EXPECT_FALSE(EnableWindow(window, FALSE)) << "it was enabled";
    click(window, buttonLeft, 7000);
    recorder.pumpPending();
    // WM_ENABLE comes from the disabling itself; the click leaves no trace.
    EXPECT_EQ(recorder.messages(), (std::vector<UINT>{WM_ENABLE}));
    EXPECT_EQ(recorder.records()[0].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_TRUE(EnableWindow(window, TRUE)) << "it was disabled";
    EXPECT_FALSE(EnableWindow(window, TRUE));
    // Drops the WM_ENABLE of the enabling above. The list checked below then also shows that the
    // click made while disabled isn't delivered late.
    recorder.clear();
    click(window, buttonLeft, 9000);
    recorder.pumpPending();
    EXPECT_EQ(recorder.messages(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST(InputRouter, InputWaitsInTheWindowsOwnThread)
{
    MessageRecorder recorder;
    HWND window = recorder.create(WS_POPUP, kRect);
    // The click is routed on a thread that has ended by the time join returns; its messages must
    // be waiting with the thread that created the window.
    std::thread([window] { click(window, buttonRight, 1); }).join();
    // A timeout of zero only looks. With no handles passed, WAIT_OBJECT_0 means that input of the
    // kind asked for is there, and MWMO_INPUTAVAILABLE counts input already in the queue.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_MOUSEBUTTON, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
    // The waiting clicks don't match a mask for keys, so the same look times out.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_KEY, MWMO_INPUTAVAILABLE), WAIT_TIMEOUT);
    recorder.pumpPending();
    EXPECT_EQ(recorder.messages(), (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP}));
}
