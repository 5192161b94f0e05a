// test-labels: platform-module
// A dialog on a real X server (Xvfb, started here) is drawn there and
// answers a click of the server's pointer, sent by xdotool as a person's.
#include "platform/shim/dialog/Dialog.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/WindowPixels.h"

#include "support/PlatformTesting.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <future>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

INT_PTR endWithButton(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

} // namespace

TEST(DialogOnX11, IsDrawnAndAnswersTheServersPointer)
{
    test::XvfbServer server(1280, 800);
    ASSERT_TRUE(server.running()) << server.error();
    server.makeTheProcessDisplay();
    ASSERT_FALSE(DisplayLayer::instance().isNull());

    auto answer = std::async(std::launch::async, [] {
        DialogTemplate t;
        t.style = DS_CENTER;
        t.title = L"Choose";
        t.cx = 120;
        t.cy = 40;
        t.fontName = L"MS Shell Dlg";
        t.fontPointSize = 8;
        t.controls = {
            {IDC_STATIC, DialogStatic, L"Pick one.", 8, 6, 100, 10},
            {10, DialogPushButton, L"Left", 8, 20, 48, 14},
            {11, DialogDefPushButton, L"Right", 64, 20, 48, 14},
        };
        return DialogBoxIndirectParamW(nullptr, &t, nullptr, endWithButton, 0);
    });

    // Centred on the 1280 by 800 monitor: 180 by 65 pixels at (550, 367).
    HWND dialog = nullptr;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(test::waitUntil([&] {
        dialog = FindWindowW(nullptr, L"Choose");
        return dialog && captureWindowPixels(dialog, pixels, &width, &height) && width == 180
            && (pixels[2 * width + 2] & 0xFFFFFF) == 0xF0F0F0;
    })) << "the dialog was not drawn on the server";
    RECT placed;
    ASSERT_TRUE(GetWindowRect(dialog, &placed));
    EXPECT_EQ(placed.left, 550);
    EXPECT_EQ(placed.top, 367);

    // The "Right" button's centre: (88, 27) units, (132, 43) pixels.
    ASSERT_EQ(test::runProgram("xdotool", {"mousemove", std::to_string(550 + 132), std::to_string(367 + 43),
                                           "click", "1"}),
              0);
    EXPECT_EQ(answer.get(), 11);
}
