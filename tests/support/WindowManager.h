#pragma once

// A window manager (openbox) on an X display a test started, as a user's
// desktop has one: it frames, places and focuses the windows, and takes
// the screen before the constructor returns. It ends with the object.
//
//   XvfbServer display(1024, 768);
//   WindowManager manager(display.display());
//   ASSERT_TRUE(manager.running()) << manager.error();

#include "support/TempDir.h"

#include <string>
#include <sys/types.h>

namespace tesvara::test {

class WindowManager {
public:
    // Seconds it may take to take the screen, however loaded the machine.
    static constexpr double kStartSeconds = 60;

    explicit WindowManager(const std::string& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether it manages the display's windows.
    bool running() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    // Ends it, killing it when it does not end when asked.
    void end();

    // Its own home: it reads and writes its settings and session there.
    TempDir home_;
    pid_t pid_ = -1;
    std::string error_;
};

} // namespace tesvara::test
