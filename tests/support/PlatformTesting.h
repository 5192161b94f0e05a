#pragma once

// Test helpers for the platform services: the manual program queue, the test
// clock, scratch folders, environment changes and child processes.
//
//   tesvara::ManualThreadQueue queue;   // jobs wait until queue.runUntilIdle()
//   tesvara::test::TestClock clock(1e9); // currentTimeSeconds() == 1e9
//   clock.step(0.5);                     // due timers post their callbacks
//   queue.runUntilIdle();                // ... which run here

#include "platform/ie/ManualThreadQueue.h"
#include "platform/shim/time/SystemClock.h"

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tesvara::test {

// The test clock for the life of the object (seconds since 1970).
class TestClock {
public:
    explicit TestClock(double startSeconds = 1.0e9) : now_(startSeconds) { shim::setTestClock(startSeconds); }
    ~TestClock() { shim::clearTestClock(); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    // Returns after the timers due by the new time have fired.
    void step(double seconds)
    {
        now_ += seconds;
        shim::stepTestClock(seconds);
    }
    void set(double seconds)
    {
        now_ = seconds;
        shim::setTestClock(seconds);
    }
    double now() const { return now_; }

private:
    double now_;
};

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The names in the folder, or in a folder inside it (not "." and ".."),
    // in order.
    std::set<std::string> names(const std::string& subfolder = std::string()) const;
    // The bytes of a file in the folder; empty when it cannot be read.
    std::string read(const std::string& name) const;

private:
    std::string path_;
};

// Sets (or, with a null value, unsets) an environment variable and restores it.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool hadValue_;
    std::string oldValue_;
};

// Polls the condition every millisecond until it holds or ten seconds of real
// time pass; returns its last value. For waiting on other threads only.
bool waitUntil(const std::function<bool()>& condition);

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
// Runs the entry point the environment asks for, if any; TestMain calls it.
bool runChildMainIfAsked(int* exitCode);

struct ChildMainRegistration {
    ChildMainRegistration(const char* name, int (*main)()) { registerChildMain(name, main); }
};

// Runs the manual program queue, and waits for jobs from other threads,
// until the condition holds or ten seconds pass; `each` is checked after
// every batch. Returns the condition's last value.
inline bool runQueueUntil(ManualThreadQueue& queue, const std::function<bool()>& condition,
                          const std::function<void()>& each = std::function<void()>())
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        while (queue.pendingCount() > 0) {
            queue.runPending();
            if (each)
                each();
        }
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        queue.waitForJobs(0.01);
    }
}

} // namespace tesvara::test

#define TESVARA_CHILD_MAIN(name)                                                   \
    static int name##ChildMain();                                                  \
    static ::tesvara::test::ChildMainRegistration name##ChildRegistration(#name,   \
                                                                  name##ChildMain); \
    static int name##ChildMain()
