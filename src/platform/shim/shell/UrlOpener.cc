/*
 * Starts the desktop's URL handler and other programs as child processes. openUrlWithDesktop
 * checks the scheme, appends the URL to the opener command and passes the vector to the
 * replacement starter when one is set, else to startProgram. startProgram spawns the child and
 * leaves waiting for it to a detached thread, so the caller returns at once.
 */
#include "platform/shim/shell/UrlOpener.h"

#include <cctype>
#include <cerrno>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace tesvara::shim {

namespace {

std::mutex starterMutex;
ProgramStarter replacedStarter;

} // namespace

bool startProgram(const std::vector<std::string>& arguments)
{
    return startProgram(arguments, ProgramEnded());
}

bool startProgram(const std::vector<std::string>& arguments, const ProgramEnded& ended)
{
    if (arguments.empty())
        return false;
    // The pointers borrow the caller's strings, which outlive the spawn call; the null added last
    // ends the array, as posix_spawnp requires.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // Reaped in the background so that no finished opener is left behind.
    std::thread([child, ended] {
        int status = 0;
        int reaped;
        // A wait interrupted by a signal is repeated; any other failure leaves reaped at -1, and
        // `ended` then gets -1.
        while ((reaped = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        if (ended)
            ended(reaped == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }).detach();
    return true;
}

namespace {

bool startsWithIgnoringCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()
            || std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

} // namespace

std::vector<std::string> desktopUrlOpenerCommand()
{
    return {"xdg-open"};
}

bool openUrlWithDesktop(const std::string& url)
{
    if (!startsWithIgnoringCase(url, "http://") && !startsWithIgnoringCase(url, "https://")
        && !startsWithIgnoringCase(url, "file:"))
        return false;
    std::vector<std::string> arguments = desktopUrlOpenerCommand();
    arguments.push_back(url);
    ProgramStarter starter;
    {
        // Copied under the lock but called after it, so a starter may itself call
        // setProgramStarter without deadlock.
        std::lock_guard<std::mutex> lock(starterMutex);
        starter = replacedStarter;
    }
    return starter ? starter(arguments) : startProgram(arguments);
}

void setProgramStarter(const ProgramStarter& starter)
{
    std::lock_guard<std::mutex> lock(starterMutex);
    replacedStarter = starter;
}

} // namespace tesvara::shim
