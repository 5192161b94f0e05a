#include "support/XvfbServer.h"

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tesvara::test {

namespace {

pid_t spawn(const std::string& program, const std::vector<std::string>& arguments,
            posix_spawn_file_actions_t* actions)
{
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(&text[0]);
    argv.push_back(nullptr);
    pid_t pid;
    if (::posix_spawnp(&pid, program.c_str(), actions, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

} // namespace

XvfbServer::XvfbServer(int width, int height, const std::vector<std::string>& arguments)
    : XvfbServer(width, height, 24, arguments)
{
}

XvfbServer::XvfbServer(int width, int height, int depth, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& launcher)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        error_ = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    std::vector<std::string> command(launcher);
    command.insert(command.end(), {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                   "tcp", "-noreset"});
    command.insert(command.end(), arguments.begin(), arguments.end());
    // A launcher such as unshare becomes the server (exec): the process is
    // the server's.
    pid_ = spawn(command.front(), std::vector<std::string>(command.begin() + 1, command.end()), &actions);
    posix_spawn_file_actions_destroy(&actions);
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
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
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
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

int runProgram(const std::string& program, const std::initializer_list<std::string>& arguments)
{
    pid_t pid = spawn(program, std::vector<std::string>(arguments), nullptr);
    if (pid < 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace tesvara::test
