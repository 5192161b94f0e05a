#include "support/ChildProcess.h"

#include <cstdlib>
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

int runProgram(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, std::string* output)
{
    if (arguments.empty())
        return -1;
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
    // does not keep this pipe open and this read from ending.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid;
    int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string text;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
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
