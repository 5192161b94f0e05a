#pragma once

// Child processes of a test program: its own entry points run again in a
// child, and other programs.
//
// Every child a test starts through this file ends with the test program,
// however that ends (a failed assertion, a crash, SIGKILL from CTest): the
// kernel kills it when the test program goes. No child gets the test's own
// standard output or error, so none can hold CTest's pipe open after the
// test program has gone; what a child writes on standard error is copied to
// the test's once the child has ended. And no child outlives the test's
// time: one still running a little before CTest would end the test (the
// TESVARA_TEST_TIME_LIMIT its CMake rule gives, in seconds) is killed and
// named on standard error, so that the test fails with a reason rather
// than by its time limit.

#include <limits>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tesvara::test {

// Child processes: a test program registers named entry points with
// TESVARA_CHILD_MAIN; runChild starts the same program again running only
// that entry point, with extra environment variables, and returns its exit
// status (or -1), with what it wrote on standard output.
int runChild(const std::string& name, const std::map<std::string, std::string>& environment,
             std::string* output = nullptr);
void registerChildMain(const std::string& name, int (*main)());
// What runChild runs, for a test that starts the child itself: this
// program's path, and the environment that picks the entry point.
std::string thisProgram();
std::map<std::string, std::string> childEnvironment(const std::string& name,
                                                    std::map<std::string, std::string> environment = {});
// Runs a program with these arguments and extra environment variables; the
// same results as runChild. The first argument is a path, or a name looked
// up on the PATH.
int runProgram(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, std::string* output = nullptr);

// Where a child's standard output and error go: a descriptor of the test's,
// or the null device for -1. `passed`, when not -1, is given to the child as
// descriptor 3; the child inherits no other descriptor.
struct ChildStreams {
    int output = -1;
    int errors = -1;
    int passed = -1;
};
// Starts a program (a path, or a name looked up on the PATH) with extra
// environment variables; its process id, or -1 (errno set) when it could
// not be started. The caller waits for it.
pid_t startChildProcess(const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& environment, const ChildStreams& streams);
// Asks the child to end (SIGTERM), kills it when it has not within
// `seconds`, and reaps it.
void endChildProcess(pid_t pid, double seconds = 10);
// The point in steady-clock seconds (as from std::chrono::steady_clock) by
// which every child must have ended; infinity when the test has no limit.
double childrenDeadline();

// A program started with extra environment variables and its standard
// output on a pipe; it runs beside the test until `wait`. One still running
// when the object ends is killed.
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
    // The same within that time in real time; false when its output has not
    // ended by then (a program, or a child of its, holds it open).
    bool readRest(std::string& text, double seconds);
    void signal(int number);
    // Its status as waitpid reports it, once it has ended; -1 when it was not
    // started.
    int wait();
    // The same, waiting no longer than that in real time: a bound for a
    // program that should have ended, never a pause. False while it runs.
    bool waitAtMost(double seconds, int* status);

private:
    // Reads what the program wrote, waiting at most until the time given
    // (steady-clock seconds) or the children's deadline (when the program is
    // killed); false at the end of its output or at that time.
    bool readMore(double until = std::numeric_limits<double>::infinity());
    // Kills the program once the deadline has passed, saying so; whether it
    // had.
    bool endAtDeadline();
    // The program has been reaped: what it wrote on standard error is
    // copied to the test's.
    void ended();

    int pid_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::string name_;
    std::string pending_;
    bool endedAtDeadline_ = false;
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
