#include "support/XvfbServer.h"

#include "support/ChildProcess.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tesvara::test {

XvfbServer::XvfbServer(int width, int height, const std::vector<std::string>& arguments)
    : XvfbServer(width, height, 24, arguments)
{
}

XvfbServer::XvfbServer(int width, int height, int depth, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& launcher)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    std::vector<std::string> command(launcher);
    // The server writes its display number on descriptor 3, the pipe's end
    // it is given; its output and errors go nowhere, so that it never holds
    // the test's.
    command.insert(command.end(),
                   {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
    command.insert(command.end(), arguments.begin(), arguments.end());
    // A launcher such as unshare becomes the server (exec): the process is
    // the server's.
    pid_ = startChildProcess(command, {}, ChildStreams{-1, -1, fds[1]});
    ::close(fds[1]);
    if (pid_ < 0) {
        error_ = "Xvfb could not be started (is it installed? see scripts/install-deps)";
        ::close(fds[0]);
        return;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd poll{fds[0], POLLIN, 0};
        if (::poll(&poll, 1, 100) <= 0)
            continue;
        char c;
        ssize_t n = ::read(fds[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not report its display";
        end();
        return;
    }
    display_ = ":" + number;
}

void XvfbServer::makeTheProcessDisplay() const
{
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("TESVARA_NULL_DISPLAY", "0", 1);
}

XvfbServer::~XvfbServer()
{
    end();
}

void XvfbServer::end()
{
    if (pid_ <= 0)
        return;
    endChildProcess(pid_);
    pid_ = -1;
}

int runProgram(const std::string& program, const std::initializer_list<std::string>& arguments)
{
    std::vector<std::string> command{program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command, {});
}

} // namespace tesvara::test
