#pragma once

// An Xvfb server started by a test, on a display number it picks itself
// (-displayfd), ended with the object, or with the test program however
// that ends (see ChildProcess.h).
//
//   tesvara::test::XvfbServer server(1280, 800);
//   ASSERT_TRUE(server.running()) << server.error();
//   server.makeTheProcessDisplay();

#include <string>
#include <sys/types.h>
#include <vector>

namespace tesvara::test {

class XvfbServer {
public:
    // Further arguments go to Xvfb (`{"-extension", "GLX"}` leaves out
    // OpenGL, as a remote display may).
    XvfbServer(int width, int height, const std::vector<std::string>& arguments = {});
    // A screen of that depth, with more arguments for the server (such as
    // "-extension", "MIT-SHM" to refuse an extension), started under the
    // launcher when one is given (`{"unshare", "--ipc"}` gives the server an
    // IPC namespace of its own, as on another machine).
    XvfbServer(int width, int height, int depth, const std::vector<std::string>& arguments,
               const std::vector<std::string>& launcher = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return pid_ > 0; }
    // ":N"
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }
    // Points this process's display at the server, the null display off;
    // before the first use of the display, which picks it once.
    void makeTheProcessDisplay() const;

private:
    void end();

    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

// Runs a program found on the PATH with arguments and waits for it; its exit
// status, or -1 when it could not be started or did not exit.
int runProgram(const std::string& program, const std::initializer_list<std::string>& arguments);

} // namespace tesvara::test
