// test-labels: platform-module threads
// Modal dialogs from templates, shown on a thread of their own as a browser
// tab would, found by their title and answered the ways a person or a test
// can: a button pressed by message or by mouse, keys, or the dialog closed.
#include "platform/shim/dialog/Dialog.h"
#include "platform/shim/dialog/MessageBox.h"
#include "platform/shim/msg/InputEvent.h"
#include "platform/shim/msg/VirtualKeys.h"
#include "platform/shim/msg/WindowPixels.h"

#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <tuple>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

// Drives modal dialogs end to end. A worker thread creates an owner window and blocks in
// DialogBoxIndirectParamW, while the test thread finds the dialog by title, answers it with
// messages or routed input, and collects the result through a future. Atomics carry the owner's
// handle and its enabled state between the two threads. A dialog has to be answered before its
// future is read, since the result exists only once the modal loop has ended.
const wchar_t kTitle[] = L"Upgrade Tesvara";
// The three ids must stay consecutive, with this one lowest and kSkip highest, because upgradeProc
// accepts them as a range.
constexpr int kUpdateNow = 2003;
constexpr int kRemindLater = 2004;
constexpr int kSkip = 2005;

// Sizes and places are in dialog units, so the 230 by 72 here becomes 345 by 117 pixels. The click
// tests repeat the button places as literal numbers and must change along with them.
DialogTemplate upgradeTemplate()
{
    DialogTemplate t;
    t.style = DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    t.title = kTitle;
    t.cx = 230;
    t.cy = 72;
    t.fontName = L"MS Shell Dlg";
    t.fontPointSize = 8;
    t.controls = {
        {2001, DialogIcon, L"tesvara", 6, 4, 0, 0},
        {IDC_STATIC, DialogStatic, L"A Tesvara Update is available.", 70, 12, 100, 12},
        {IDC_STATIC, DialogStatic, L"Your browser will restart after the update.", 45, 24, 150, 12},
        {kSkip, DialogPushButton, L"Skip", 6, 52, 30, 14},
        {kRemindLater, DialogPushButton, L"Remind Me Later", 40, 52, 80, 14},
        {kUpdateNow, DialogDefPushButton, L"Update Now", 124, 52, 100, 14},
    };
    return t;
}

// The procedure an update dialog uses: keeps its object, focuses and
// shields the default button, and ends with the button pressed.
INT_PTR upgradeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // During WM_INITDIALOG lParam is the last argument given to DialogBoxIndirectParamW, here
        // 0x5157 when shown by showOnThread.
        SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
        HWND button = GetDlgItem(dialog, kUpdateNow);
        // TRUE in lParam says that wParam is a window handle rather than a direction. Being
        // posted, the change takes effect once the message loop runs, so tests that send keys wait
        // for the focus first.
        PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
        SendMessageW(button, BCM_SETSHIELD, 0, TRUE);
        // FALSE tells the dialog code that the procedure looks after the focus itself.
        return FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // IDCANCEL arrives when the dialog is closed or Escape is pressed, with no such button in
        // the template. Commands from other controls, such as the icon 2001, leave the dialog
        // open.
        if (id == IDCANCEL || (id >= kUpdateNow && id <= kSkip)) {
            EndDialog(dialog, id);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

LRESULT ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// Shows the update dialog on a thread of its own, over an owner window of
// that thread; `owner` tells afterwards whether the owner was enabled again.
std::future<INT_PTR> showOnThread(std::atomic<bool>* ownerEnabledAfter, std::atomic<HWND>* ownerOut)
{
    return std::async(std::launch::async, [ownerEnabledAfter, ownerOut] {
        WNDCLASSW windowClass = {0, ownerProc, nullptr, L"DialogOwner"};
        RegisterClassW(&windowClass);
        // The owner is created on the thread that runs the dialog, so the modal loop also serves
        // the owner's messages. Its handle is published before the dialog exists, so a test that
        // has found the dialog can read it.
        HWND owner = CreateWindowExW(0, L"DialogOwner", L"Browser", 0, 100, 100, 800, 600, nullptr, nullptr,
                                     nullptr, nullptr);
        ShowWindow(owner, SW_SHOW);
        *ownerOut = owner;
        const DialogTemplate t = upgradeTemplate();
        // Blocks until the dialog ends. The owner's enabled state is read next, while the window
        // still exists.
        const INT_PTR result = DialogBoxIndirectParamW(nullptr, &t, owner, upgradeProc, 0x5157);
        *ownerEnabledAfter = IsWindowEnabled(owner) != FALSE;
        DestroyWindow(owner);
        return result;
    });
}

// The dialog once it is shown.
HWND shownDialog(const wchar_t* title)
{
    HWND dialog = nullptr;
    // The title is looked up afresh each round, because the other thread may not have created the
    // window yet.
    test::waitUntil([&] {
        dialog = FindWindowW(nullptr, title);
        return dialog && IsWindowVisible(dialog);
    });
    return dialog;
}

// The centre of a control on the screen and in the dialog, from its place
// in dialog units (6 by 13 pixels per 4 by 8 units at 8 points).
POINT centreOf(short x, short y, short cx, short cy)
{
    // Multiplying before dividing keeps the integer rounding small. For Update Now, (124 + 50) * 6
    // / 4 gives 261 and (52 + 7) * 13 / 8 gives 95.
    return POINT{(x + cx / 2) * 6 / 4, (y + cy / 2) * 13 / 8};
}

// Sends a left press and release to the dialog itself, not to the button's window, so the dialog
// has to work out which control lies under the point. The point is relative to the dialog; the
// screen position adds the window's corner.
void click(HWND dialog, POINT at)
{
    RECT placed;
    GetWindowRect(dialog, &placed);
    for (InputEvent::Type type : {InputEvent::buttonPress, InputEvent::buttonRelease}) {
        InputEvent event;
        event.type = type;
        event.window = dialog;
        event.x = at.x;
        event.y = at.y;
        event.screenX = placed.left + at.x;
        event.screenY = placed.top + at.y;
        event.button = buttonLeft;
        // The state holds the buttons down before the event: none for the press, the left one for
        // its release.
        event.state = type == InputEvent::buttonRelease ? static_cast<unsigned>(inputLeftButton) : 0u;
        event.time = type == InputEvent::buttonPress ? 1000 : 1050;
        routeInput(event);
    }
}

// The events name no window, so they reach whichever control has the focus.
void key(UINT virtualKey)
{
    for (InputEvent::Type type : {InputEvent::keyPress, InputEvent::keyRelease}) {
        InputEvent event;
        event.type = type;
        event.virtualKey = virtualKey;
        routeInput(event);
    }
}

} // namespace

TEST(Dialog, EachWayOfAnsweringGivesItsResult)
{
    struct Case {
        const char* what;
        std::function<void(HWND)> answer;
        INT_PTR result;
    } cases[] = {
        {"Update Now pressed", [](HWND d) { SendMessageW(GetDlgItem(d, kUpdateNow), BM_CLICK, 0, 0); }, kUpdateNow},
        {"Remind Me Later pressed", [](HWND d) { SendMessageW(GetDlgItem(d, kRemindLater), BM_CLICK, 0, 0); },
         kRemindLater},
        {"Skip pressed", [](HWND d) { SendMessageW(GetDlgItem(d, kSkip), BM_CLICK, 0, 0); }, kSkip},
        {"command sent", [](HWND d) { PostMessageW(d, WM_COMMAND, MAKELONG(kSkip, BN_CLICKED), 0); }, kSkip},
        {"closed", [](HWND d) { PostMessageW(d, WM_CLOSE, 0, 0); }, IDCANCEL},
        {"Remind Me Later clicked", [](HWND d) { click(d, centreOf(40, 52, 80, 14)); }, kRemindLater},
        {"click that leaves the button", [](HWND d) {
             // Presses on Skip but lets go at (2, 2), outside it, which must not count as a click.
             // The full click on Update Now then ends the dialog; had Skip fired, the result would
             // be kSkip.
             RECT placed;
             GetWindowRect(d, &placed);
             InputEvent press;
             press.type = InputEvent::buttonPress;
             press.window = d;
             const POINT on = centreOf(6, 52, 30, 14);
             press.x = on.x;
             press.y = on.y;
             press.button = buttonLeft;
             routeInput(press);
             InputEvent release = press;
             release.type = InputEvent::buttonRelease;
             release.x = 2;
             release.y = 2;
             release.state = inputLeftButton;
             routeInput(release);
             click(d, centreOf(124, 52, 100, 14));
         }, kUpdateNow},
        {"Enter on the focused button", [](HWND) { key(VK_RETURN); }, kUpdateNow},
        {"Escape", [](HWND) { key(VK_ESCAPE); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts false, so the later check passes only if the thread saw the owner enabled.
        std::atomic<bool> ownerEnabledAfter{false};
        std::atomic<HWND> owner{nullptr};
        std::future<INT_PTR> result = showOnThread(&ownerEnabledAfter, &owner);
        HWND dialog = shownDialog(kTitle);
        ASSERT_NE(dialog, nullptr);
        // Keys go to the focused control once the posted focus change is in.
        ASSERT_TRUE(test::waitUntil([&] { return GetFocus() == GetDlgItem(dialog, kUpdateNow); }));
        EXPECT_FALSE(IsWindowEnabled(owner));
        c.answer(dialog);
        // Waiting for the result also waits for the thread's last steps, so the flag is set and
        // the dialog gone by the checks below.
        EXPECT_EQ(result.get(), c.result);
        EXPECT_TRUE(ownerEnabledAfter);
        EXPECT_FALSE(IsWindow(dialog));
    }
}

TEST(Dialog, ControlsUserDataShieldAndFace)
{
    std::atomic<bool> ownerEnabledAfter{false};
    std::atomic<HWND> owner{nullptr};
    std::future<INT_PTR> result = showOnThread(&ownerEnabledAfter, &owner);
    HWND dialog = shownDialog(kTitle);
    ASSERT_NE(dialog, nullptr);

    EXPECT_EQ(GetParent(dialog), owner.load());
    EXPECT_EQ(GetWindowLongPtrW(dialog, GWLP_USERDATA), 0x5157);
    for (int id : {2001, kUpdateNow, kRemindLater, kSkip}) {
        HWND control = GetDlgItem(dialog, id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_EQ(GetDlgCtrlID(control), id);
        EXPECT_EQ(GetParent(control), dialog);
        EXPECT_EQ(dialogButtonHasShield(control), id == kUpdateNow) << id;
    }
    EXPECT_EQ(GetDlgItem(dialog, 9999), nullptr);

    // 230 by 72 units, centred on the owner at (100, 100) sized 800 by 600.
    RECT placed;
    ASSERT_TRUE(GetWindowRect(dialog, &placed));
    EXPECT_EQ(placed.right - placed.left, 345);
    EXPECT_EQ(placed.bottom - placed.top, 117);
    // Integer halves: 100 + 227 gives 327 across, and 100 + 241 gives 341 down.
    EXPECT_EQ(placed.left, 100 + (800 - 345) / 2);
    EXPECT_EQ(placed.top, 100 + (600 - 117) / 2);

    // The face shows the buttons: the default button's box differs from the
    // dialog's background, and its label puts darker pixels in it.
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    // Pixels lie row by row; the mask drops the top byte so that only the colour is compared.
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; };
    // Once painted, the background is no longer the empty surface's black.
    ASSERT_TRUE(test::waitUntil([&] {
        // The order matters: at() indexes with width, so it may run only after the capture has
        // filled the pixels and the size has matched.
        return captureWindowPixels(dialog, pixels, &width, &height) && width == 345 && at(2, 2) != 0;
    }));
    const uint32_t background = at(2, 2);
    const POINT centre = centreOf(124, 52, 100, 14);
    EXPECT_NE(at(centre.x - 70, centre.y), background); // inside the box, left of the label
    bool dark = false;
    // Scans the 80 pixels around the centre of the label's row; one whose lowest byte is under
    // 0x60 is enough.
    for (int x = centre.x - 40; x < centre.x + 40; ++x)
        dark = dark || (at(x, centre.y) & 0xFF) < 0x60;
    EXPECT_TRUE(dark);

    SendMessageW(GetDlgItem(dialog, kUpdateNow), BM_CLICK, 0, 0);
    EXPECT_EQ(result.get(), kUpdateNow);
}

TEST(Dialog, AQuitMessageEndsTheDialogAndStaysForTheThreadLoop)
{
    auto outcome = std::async(std::launch::async, [] {
        // The quit is pending before the dialog opens and belongs to this thread, so dialog and
        // GetMessageW must run here too. The dialog's loop meets it, gives up with IDCANCEL and
        // leaves it in place, so GetMessageW returns FALSE with the code 7.
        PostQuitMessage(7);
        const DialogTemplate t = upgradeTemplate();
        const INT_PTR result = DialogBoxIndirectParamW(nullptr, &t, nullptr, upgradeProc, 0);
        MSG message;
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        return std::make_tuple(result, got, message.wParam);
    });
    const auto answer = outcome.get();
    EXPECT_EQ(std::get<0>(answer), IDCANCEL);
    EXPECT_EQ(std::get<1>(answer), FALSE);
    EXPECT_EQ(std::get<2>(answer), 7u);
}

TEST(Dialog, BadTemplatesAreRefused)
{
    DialogTemplate untitled = upgradeTemplate();
    untitled.title.clear();
    // Refused templates return -1 at once instead of entering a modal loop, so these calls can run
    // on the test's own thread.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &untitled, nullptr, upgradeProc, 0), -1);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, nullptr, upgradeProc, 0), -1);
    const DialogTemplate t = upgradeTemplate();
    // The template is good here; the refusal comes from an owner handle that names no window.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &t, reinterpret_cast<HWND>(uintptr_t{0x1}), upgradeProc, 0), -1);
    EXPECT_FALSE(EndDialog(nullptr, IDOK));
}

TEST(MessageBox, AnswersOkWhetherPressedOrClosed)
{
    const wchar_t* text = L"The update failed to install correctly.  We will try again later.  "
                          L"Sorry for the inconvenience.";
    // With MB_OK there is no cancel button, so closing the box must also give IDOK, unlike the
    // update dialog, which gives IDCANCEL.
    for (bool press : {true, false}) {
        SCOPED_TRACE(press ? "pressed" : "closed");
        auto answer = std::async(std::launch::async, [text] { return MessageBoxW(nullptr, text, L"Update Failed", MB_OK); });
        HWND box = shownDialog(L"Update Failed");
        ASSERT_NE(box, nullptr);
        if (press)
            SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        else
            PostMessageW(box, WM_CLOSE, 0, 0);
        EXPECT_EQ(answer.get(), IDOK);
    }
}
