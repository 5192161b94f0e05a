#include "support/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

extern char** environ;

namespace tesvara::test {

namespace {

const char* const kChildVariable = "TESVARA_TEST_CHILD";

std::map<std::string, int (*)()>& childMains()
{
    static std::map<std::string, int (*)()> mains;
    return mains;
}

} // namespace

void registerChildMain(const std::string& name, int (*main)())
{
    childMains()[name] = main;
}

bool isChildProcess()
{
    return std::getenv(kChildVariable) != nullptr;
}

bool runChildMainIfAsked(int* exitCode)
{
    const char* name = std::getenv(kChildVariable);
    if (!name)
        return false;
    auto it = childMains().find(name);
    *exitCode = it == childMains().end() ? 125 : it->second();
    return true;
}

RunningProgram::RunningProgram(const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment)
{
    if (arguments.empty())
        return;
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& entry : environment)
        variables[entry.first] = entry.second;
    std::vector<std::string> texts;
    for (const auto& entry : variables)
        texts.push_back(entry.first + "=" + entry.second);
    std::vector<char*> envp;
    for (std::string& text : texts)
        envp.push_back(&text[0]);
    envp.push_back(nullptr);
    std::vector<std::string> argumentTexts = arguments;
    std::vector<char*> argv;
    for (std::string& argument : argumentTexts)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    // Close-on-exec, so that a program started meanwhile on another thread
    // does not keep this pipe open and reads from ending.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return;
    }
    pid_ = pid;
    output_ = pipeFds[0];
}

RunningProgram::~RunningProgram()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
    if (output_ >= 0)
        ::close(output_);
}

bool RunningProgram::readLine(std::string& line)
{
    for (;;) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        char buffer[4096];
        const ssize_t n = output_ >= 0 ? ::read(output_, buffer, sizeof buffer) : 0;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

std::string RunningProgram::readRest()
{
    std::string text;
    text.swap(pending_);
    char buffer[4096];
    ssize_t n;
    while (output_ >= 0 && ((n = ::read(output_, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

void RunningProgram::signal(int number)
{
    if (pid_ > 0)
        ::kill(pid_, number);
}

int RunningProgram::wait()
{
    if (pid_ <= 0)
        return -1;
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return reaped < 0 ? -1 : status;
}

bool RunningProgram::waitAtMost(double seconds, int* status)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (pid_ > 0) {
        const pid_t reaped = ::waitpid(pid_, status, WNOHANG);
        if (reaped > 0 || (reaped < 0 && errno != EINTR)) {
            pid_ = -1;
            return reaped > 0;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int runProgram(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, std::string* output)
{
    RunningProgram program(arguments, environment);
    if (!program.started())
        return -1;
    const std::string text = program.readRest();
    const int status = program.wait();
    if (status < 0 || !WIFEXITED(status))
        return -1;
    if (output)
        *output = text;
    return WEXITSTATUS(status);
}

int runChild(const std::string& name, const std::map<std::string, std::string>& environment,
             std::string* output)
{
    std::map<std::string, std::string> variables = environment;
    variables[kChildVariable] = name;
    return runProgram({"/proc/self/exe"}, variables, output);
}

} // namespace tesvara::test
