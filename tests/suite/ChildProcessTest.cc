// test-labels: suite
// What a test program starts ends with it, however it ends, and lets go of
// its output: a test program killed in the middle of a run on a display
// leaves no X server or program behind, and whoever reads its output (as
// CTest does) sees the output end at once. A program still running as the
// test's time runs out is ended and named, rather than waited for.
#include "support/ChildProcess.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

// After the test headers: Xlib defines names such as None.
#include <X11/Xlib.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace tesvara::test;

namespace {

// Whether the process has ended: gone, or a zombie nobody has reaped yet.
bool processEnded(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const size_t name = text.rfind(')');
    return name == std::string::npos || text.compare(name, 3, ") Z") == 0;
}

bool displayAnswers(const std::string& display)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return false;
    XCloseDisplay(connection);
    return true;
}

// Waits up to the time for the condition; whether it came.
template <typename Condition>
bool within(double seconds, Condition condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// This program again, running the entry point, with its standard error on
// its standard output as CTest runs a test: one pipe for both.
std::vector<std::string> childWithErrorsOnOutput()
{
    return {"/bin/sh", "-c", "exec \"$0\" 2>&1", thisProgram()};
}

} // namespace

// A test on a display, with a program of its own running, that is then
// killed.
TESVARA_CHILD_MAIN(HoldsADisplay)
{
    XvfbServer display(320, 200);
    if (!display.running())
        return 2;
    RunningProgram sleeper({"/bin/sleep", "600"}, {});
    if (!sleeper.started())
        return 3;
    std::printf("%s %d\n", display.display().c_str(), sleeper.pid());
    std::fflush(stdout);
    sleeper.wait();
    return 4;
}

TEST(ChildProcess, ATestProgramKilledMidRunLeavesNoServerOrProgramAndItsOutputEnds)
{
    RunningProgram test(childWithErrorsOnOutput(), childEnvironment("HoldsADisplay"));
    ASSERT_TRUE(test.started());
    std::string line;
    ASSERT_TRUE(test.readLine(line)) << "the child did not start its display";
    std::istringstream fields(line);
    std::string display;
    int sleeper = -1;
    ASSERT_TRUE(fields >> display >> sleeper) << line;
    ASSERT_TRUE(displayAnswers(display));
    ASSERT_FALSE(processEnded(sleeper));

    test.signal(SIGKILL);
    int status = 0;
    ASSERT_TRUE(test.waitAtMost(10, &status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // Nobody else holds the pipe: its reader sees the end within seconds.
    std::string rest;
    EXPECT_TRUE(test.readRest(rest, 10)) << "the killed test's output was still held open";
    EXPECT_TRUE(within(10, [&] { return !displayAnswers(display); })) << "its X server outlived it";
    EXPECT_TRUE(within(10, [&] { return processEnded(sleeper); })) << "its program outlived it";
}

// A test whose child never ends, with a time limit that is nearly over.
TESVARA_CHILD_MAIN(WaitsForAProgramThatNeverEnds)
{
    const int status = runProgram(std::vector<std::string>{"/bin/sleep", "600"}, {});
    std::printf("sleep gave %d\n", status);
    return 0;
}

TEST(ChildProcess, AProgramStillRunningAsTheTestsTimeRunsOutIsEndedAndNamed)
{
    RunningProgram test(childWithErrorsOnOutput(),
                        childEnvironment("WaitsForAProgramThatNeverEnds", {{"TESVARA_TEST_TIME_LIMIT", "2"}}));
    ASSERT_TRUE(test.started());
    std::string said;
    ASSERT_TRUE(test.readRest(said, 60)) << "the wait was not ended";
    int status = -1;
    ASSERT_TRUE(test.waitAtMost(10, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(said.find("/bin/sleep was still running as the test's time ran out, and was ended"), std::string::npos)
        << said;
    EXPECT_NE(said.find("sleep gave -1"), std::string::npos) << said;
}

// A program's standard error reaches the test's own once it has ended, and
// a program that cannot be started is told apart from one that failed.
TESVARA_CHILD_MAIN(RunsPrograms)
{
    // Each line goes out at once, in order with what the programs said.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    using Command = std::vector<std::string>;
    std::printf("missing gave %d\n", runProgram(Command{"/nonexistent/program"}, {}));
    std::printf("failing gave %d\n", runProgram(Command{"/bin/sh", "-c", "echo complaint >&2; exit 3"}, {}));
    std::printf("by name gave %d\n", runProgram(Command{"true"}, {}));
    return 0;
}

TEST(ChildProcess, ProgramsAreFoundTheirErrorsKeptAndTheirStatusGiven)
{
    RunningProgram test(childWithErrorsOnOutput(), childEnvironment("RunsPrograms"));
    std::string said;
    ASSERT_TRUE(test.readRest(said, 60));
    EXPECT_NE(said.find("missing gave -1\n"), std::string::npos) << said;
    EXPECT_NE(said.find("complaint\nfailing gave 3\n"), std::string::npos) << said;
    EXPECT_NE(said.find("by name gave 0\n"), std::string::npos) << said;
}
