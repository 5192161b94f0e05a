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
// A program (the first argument, a path) started with extra environment
// variables and its standard output on a pipe; it runs beside the test until
// `wait`. One still running when the object ends is killed.
class RunningProgram {
public:
    RunningProgram(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // The next line it writes, without its end; false once its output ends.
    bool readLine(std::string& line);
    // What it writes from now until its output ends.
    std::string readRest();
    void signal(int number);
    // Its status as waitpid reports it, once it has ended; -1 when it was not
    // started.
    int wait();
    // The same, waiting no longer than that in real time: a bound for a
    // program that should have ended, never a pause. False while it runs.
    bool waitAtMost(double seconds, int* status);

private:
    int pid_ = -1;
    int output_ = -1;
    std::string pending_;
};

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
