#pragma once

// Child processes of a test program: its own entry points run again in a
// child, and other programs.

#include <map>
#include <string>
#include <vector>

namespace tesvara::test {

// Child processes: a test program registers named entry points with
// TESVARA_CHILD_MAIN; runChild starts the same program again running only
// that entry point, with extra environment variables, and returns its exit
// status (or -1), with what it wrote on standard output.
int runChild(const std::string& name, const std::map<std::string, std::string>& environment,
             std::string* output = nullptr);
void registerChildMain(const std::string& name, int (*main)());
// Runs a program (the first argument, a path) with these arguments and extra
// environment variables; the same results as runChild.
int runProgram(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, std::string* output = nullptr);
// Whether this process is a child started by runChild.
bool isChildProcess();
// Runs the entry point the environment asks for, if any; TestMain calls it.
bool runChildMainIfAsked(int* exitCode);

struct ChildMainRegistration {
    ChildMainRegistration(const char* name, int (*main)()) { registerChildMain(name, main); }
};

} // namespace tesvara::test

#define TESVARA_CHILD_MAIN(name)                                                   \
    static int name##ChildMain();                                                  \
    static ::tesvara::test::ChildMainRegistration name##ChildRegistration(#name,   \
                                                                  name##ChildMain); \
    static int name##ChildMain()
