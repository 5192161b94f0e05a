#pragma once

// Holds the clipboard open on a thread of its own, as a busy program would,
// until the object goes: meanwhile every other thread's open fails.
//
//   { tesvara::test::ClipboardHolder busy; EXPECT_FALSE(setClipboardText(L"x")); }

#include "platform/shim/clipboard/Clipboard.h"

#include <future>
#include <thread>

namespace tesvara::test {

class ClipboardHolder {
public:
    ClipboardHolder()
        : thread_([this] {
              shim::OpenClipboard(nullptr);
              opened_.set_value();
              release_.get_future().wait();
              shim::CloseClipboard();
          })
    {
        opened_.get_future().wait();
    }
    ~ClipboardHolder()
    {
        release_.set_value();
        thread_.join();
    }
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;

private:
    std::promise<void> opened_;
    std::promise<void> release_;
    // Last: it starts once the promises exist.
    std::thread thread_;
};

} // namespace tesvara::test
