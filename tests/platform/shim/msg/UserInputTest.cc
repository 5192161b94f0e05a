// test-labels: platform-core
// What the program does while it handles a key or a mouse button is the
// user's doing; anything else it does is its own.
#include "platform/shim/msg/UserInput.h"

#include "platform/shim/msg/Messages.h"

#include <gtest/gtest.h>

#include <map>

using namespace tesvara::shim;

namespace {

const UINT kInner = WM_APP + 1;

// Each message's answer to isAnsweringUserInput, as its procedure saw it.
std::map<UINT, bool> seen;

LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    seen[message] = isAnsweringUserInput();
    // A click handler that sends on to a window of its own thread.
    if (message == WM_LBUTTONUP)
        SendMessageW(window, kInner, 0, 0);
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

TEST(UserInput, KeysAndButtonsDispatchedAreTheUsersAndNothingElse)
{
    WNDCLASSW windowClass = {0, recordingProc, nullptr, L"UserInputWindow"};
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"UserInputWindow", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    const struct {
        UINT message;
        bool user;
    } cases[] = {
        {WM_KEYDOWN, true},     {WM_KEYUP, true},       {WM_CHAR, true},       {WM_SYSKEYDOWN, true},
        {WM_LBUTTONDOWN, true}, {WM_LBUTTONUP, true},   {WM_RBUTTONUP, true},  {WM_MBUTTONDBLCLK, true},
        {WM_MOUSEMOVE, false},  {WM_MOUSEWHEEL, false}, {WM_TIMER, false},     {WM_PAINT, false},
        {WM_APP + 7, false},
    };
    for (const auto& c : cases) {
        seen.clear();
        const MSG message = {window, c.message, 0, 0, 0};
        DispatchMessageW(&message);
        EXPECT_EQ(seen[c.message], c.user) << std::hex << c.message;
        EXPECT_FALSE(isAnsweringUserInput()) << "only while it is handled";
    }
    // What a click's handler sets off within it is still the user's.
    seen.clear();
    const MSG click = {window, WM_LBUTTONUP, 0, 0, 0};
    DispatchMessageW(&click);
    EXPECT_TRUE(seen[kInner]);
    // The same message sent, not dispatched, is no input of the user's.
    SendMessageW(window, kInner, 0, 0);
    EXPECT_FALSE(seen[kInner]);
    DestroyWindow(window);
}

TEST(UserInput, AScopeCarriesTheMarkAndAnInnerOneCannotDropIt)
{
    EXPECT_FALSE(isAnsweringUserInput());
    {
        const UserInputScope outer(true);
        EXPECT_TRUE(isAnsweringUserInput());
        {
            const UserInputScope inner(false);
            EXPECT_TRUE(isAnsweringUserInput());
        }
        EXPECT_TRUE(isAnsweringUserInput());
    }
    EXPECT_FALSE(isAnsweringUserInput());
    const UserInputScope none(false);
    EXPECT_FALSE(isAnsweringUserInput());
}
