// test-labels: widgets-core
// A text field in the software viewer window on a real X server (Xvfb,
// started here): typed into by xdotool, its copy read by another X client,
// and another client's text pasted into it.
#include "ui/widgets/TextLayer.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "platform/shim/base/Utf8.h"
#include "platform/shim/clipboard/Clipboard.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/win/ScreenWin.h"
#include "platform/win/WindowPixo.h"
#include "render/BitmapManager.h"
#include "render/ProbeLayer.h"
#include "support/ClipboardHolder.h"
#include "support/MessagePump.h"
#include "support/PinnedFonts.h"
#include "support/PlatformTesting.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

using namespace tesvara;
using namespace tesvara::shim;
using tesvara::test::runProgram;

namespace {

// Shared by the child that puts it on the clipboard and the test that checks the field, so both
// sides compare one constant. It mixes ASCII, a character beyond U+FFFF and two Chinese
// characters.
const wchar_t kPasted[] = L"pasted \U0001F600 \u6f22\u5b57";

bool pumpUntil(const std::function<bool()>& condition)
{
    return test::pumpMessagesUntil(condition, 20);
}

// Runs a child entry point on another thread while this thread answers
// the clipboard; its exit status.
int runChildPumping(const std::string& name, std::string* output)
{
    // The flag is atomic because this thread polls it while the child thread runs. The status is a
    // plain int, so it may be read only after the join.
    std::atomic<bool> done{false};
    int status = -1;
    std::thread child([&] {
        status = test::runChild(name, {}, output);
        done = true;
    });
    pumpUntil([&] { return done.load(); });
    child.join();
    return status;
}

} // namespace

// The text goes to stdout as UTF-8, where the parent collects it, and the exit status is 0 only if
// both opening and reading succeeded. When opening fails, the text stays empty and nothing is
// written.
TESVARA_CHILD_MAIN(ReadClipboardText)
{
    std::wstring text;
    const bool ok = OpenClipboard(nullptr) && GetClipboardUnicodeText(text);
    CloseClipboard();
    const std::string utf8 = utf8FromWide(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// The exit status tells the parent what happened: 2 if the clipboard could not be taken, 1 if this
// process still owned it after 30 seconds, 0 if another client took it over.
TESVARA_CHILD_MAIN(OwnClipboardText)
{
    if (!OpenClipboard(nullptr) || !EmptyClipboard() || !SetClipboardUnicodeText(kPasted))
        return 2;
    CloseClipboard();
    // Serves the other program until it takes the clipboard back.
    MSG message;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (clipboardOwnedByThisProcess() && std::chrono::steady_clock::now() < end) {
        // PeekMessageW does not wait, so the inner loop drains what has arrived and the short
        // sleep keeps the outer loop from spinning.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return clipboardOwnedByThisProcess() ? 1 : 0;
}

// The steps build on each other: the typed text is copied, the selection left by the copy is
// replaced by the paste, and the pasted text is what the busy clipboard must leave alone.
TEST(TextLayerOnX11, TypedCopiedAndPastedWithOtherClients)
{
    test::XvfbServer server(640, 400);
    ASSERT_TRUE(server.running()) << server.error();
    // Both variables are set before the display layer is asked for below, and the assert there
    // stops the test if it still got a null display.
    test::ScopedEnv display("DISPLAY", server.display().c_str());
    test::ScopedEnv real("TESVARA_NULL_DISPLAY", "0");
    ASSERT_FALSE(DisplayLayer::instance().isNull());
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    test::usePinnedFonts();

    ManualThreadQueue queue;
    std::vector<std::string> log;
    test::ProbeLayer root("root", &log, 0, 0, 640, 400);
    TextLayer field(14);
    field.setFont(14, true);
    field.position = Vec3(20, 20, 0);
    field.setBounds(0, 0, 400, 16);
    root.addChild(&field);
    WindowPixo* window = new WindowPixo(ScreenWin::forPrimaryMonitor());
    window->show();
    test::coverWindowInPixels(root, 640, 400);
    window->setRootLayer(&root);
    // xdotool sends its keys to whichever window has the input focus, so typing waits until this
    // window is in front.
    ASSERT_TRUE(pumpUntil([&] { return GetForegroundWindow() == window->hwnd; }));
    field.setFocused(true);
    ASSERT_TRUE(field.isEditing());

    ASSERT_EQ(runProgram("xdotool", {"type", "--delay", "5", "hello world"}), 0);
    EXPECT_TRUE(pumpUntil([&] { return field.getText() == L"hello world"; })) << toUtf8(field.getText());
    // The character is handed straight to the window as one code point, not typed by xdotool.
    window->charEvent(0x1F600);
    ASSERT_EQ(runProgram("xdotool", {"key", "ctrl+a", "ctrl+c"}), 0);
    // The 11 characters of "hello world" plus the one beyond U+FFFF make 12. xdotool may exit
    // before its keys are handled, so the wait also covers owning the clipboard; otherwise the
    // child could read too early.
    EXPECT_TRUE(pumpUntil([&] { return field.selectionRange() == std::make_pair(0, 12) && clipboardOwnedByThisProcess(); }));

    std::string read;
    EXPECT_EQ(runChildPumping("ReadClipboardText", &read), 0);
    EXPECT_EQ(read, "hello world\xF0\x9F\x98\x80") << "UTF-8, the character beyond U+FFFF whole";

    // Another client's text replaces the selection.
    std::atomic<bool> ownerDone{false};
    int ownerStatus = -1;
    std::thread owner([&] {
        ownerStatus = test::runChild("OwnClipboardText", {});
        ownerDone = true;
    });
    // Pasting before the other client owns the clipboard would bring back this process's own copy.
    ASSERT_TRUE(pumpUntil([&] { return !clipboardOwnedByThisProcess() && IsClipboardFormatAvailable(CF_UNICODETEXT); }));
    ASSERT_EQ(runProgram("xdotool", {"key", "ctrl+v"}), 0);
    // Ctrl+A selected the whole field earlier, so the paste leaves exactly the pasted text and
    // nothing of the old.
    EXPECT_TRUE(pumpUntil([&] { return field.getText() == kPasted; })) << toUtf8(field.getText());
    // Taking the clipboard back ends the other client.
    ASSERT_TRUE(tesvara::setClipboardText(L"back"));
    EXPECT_TRUE(pumpUntil([&] { return ownerDone.load(); }));
    // The join must come before the status is read, since only the flag is atomic.
    owner.join();
    EXPECT_EQ(ownerStatus, 0);

    // While another thread holds the clipboard, every clipboard action fails
    // and the text stays.
    {
        test::ClipboardHolder busy;
        // With text selected, copy and cut have something to take, so their failure comes from the
        // held clipboard and not from an empty selection.
        field.selectAll();
        EXPECT_FALSE(field.copySelection());
        EXPECT_FALSE(field.cutSelection());
        EXPECT_FALSE(field.paste());
    }
    EXPECT_EQ(field.getText(), kPasted);

    // The root and the field are locals, so the window lets go of them before it closes, and
    // queued work then runs while they still exist.
    window->setRootLayer(nullptr);
    window->close();
    queue.runUntilIdle();
}
