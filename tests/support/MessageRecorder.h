#pragma once

// A window that records the messages its procedure receives, for tests of
// the stand-in layer's windows and input.
//
//   tesvara::test::MessageRecorder recorder;          // class with CS_DBLCLKS
//   HWND window = recorder.create(WS_POPUP, rect);
//   shim::routeInput(event);
//   recorder.pumpPending();                            // Translate + Dispatch
//   recorder.messages()  // {WM_LBUTTONDOWN, ...}

#include "platform/shim/msg/Messages.h"

#include <functional>
#include <vector>

namespace tesvara::test {

struct RecordedMessage {
    shim::UINT message;
    shim::WPARAM wParam;
    shim::LPARAM lParam;
    // GetKeyState of Shift, Control and Alt while the procedure ran (high bit).
    bool shiftDown;
    bool controlDown;
    bool altDown;
};

class MessageRecorder {
public:
    // Window classes "RecorderWindow" (CS_DBLCLKS) and "RecorderWindowPlain" (no
    // class style); mouse (and its leave), key, character, paint, placement,
    // command and private (0x8000 and above) messages are recorded, the others only
    // passed to DefWindowProcW.
    explicit MessageRecorder(bool doubleClicks = true);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    shim::HWND create(shim::DWORD style, const shim::RECT& rect, shim::HWND owner = nullptr, shim::DWORD exStyle = 0);
    shim::HWND window() const { return window_; }

    // Retrieves, translates and dispatches what the thread's queue holds now.
    void pumpPending();
    // Pumps (waiting for input in slices) until the condition holds or the
    // time is up; returns the condition's last value.
    bool pumpUntil(const std::function<bool()>& condition, int milliseconds = 10000);

    const std::vector<RecordedMessage>& records() const { return records_; }
    // Only the message numbers, optionally only those in [first, last].
    std::vector<shim::UINT> messages(shim::UINT first = 0, shim::UINT last = 0xFFFFFFFFu) const;
    void clear() { records_.clear(); }
    bool received(shim::UINT message) const;
    // Whether WM_SYSCOMMAND and WM_CLOSE go on to DefWindowProcW.
    void setPassCommandsOn(bool pass) { passCommands_ = pass; }

private:
    static shim::LRESULT procedure(shim::HWND window, shim::UINT message, shim::WPARAM wParam,
                                   shim::LPARAM lParam);

    const wchar_t* className_;
    shim::HWND window_ = nullptr;
    bool passCommands_ = true;
    std::vector<RecordedMessage> records_;
};

} // namespace tesvara::test
