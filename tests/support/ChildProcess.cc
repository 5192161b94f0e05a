/*
 * Starts programs by fork and exec, collects their output and sees that they end in time.
 * RunningProgram and the run functions all go through startChildProcess, which prepares everything
 * first, forks on one lasting thread and learns over a pipe whether the exec worked. Standard
 * output is read from a pipe as it comes, while standard error gathers in an unnamed file that is
 * copied out once the program is reaped. Reading and waiting both check one deadline shared by the
 * whole test program. A child running one of this program's own entry points is picked out by an
 * environment variable.
 */
#include "support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tesvara::test {

namespace {

const char* const kChildVariable = "TESVARA_TEST_CHILD";
// How long before CTest's end of the test its children are ended: time for
// the test to report them and finish.
constexpr double kDeadlineMarginSeconds = 20;

// Set while the program's statics are initialised, so the children's deadline counts from about
// the program's start and not from the first child.
const std::chrono::steady_clock::time_point programStarted = std::chrono::steady_clock::now();

// A static inside the function, since entry points register from static objects in other source
// files, whose order of construction is not fixed: the map exists by the first registration.
std::map<std::string, int (*)()>& childMains()
{
    static std::map<std::string, int (*)()> mains;
    return mains;
}

double secondsOf(std::chrono::steady_clock::time_point point)
{
    return std::chrono::duration<double>(point.time_since_epoch()).count();
}

double nowSeconds()
{
    return secondsOf(std::chrono::steady_clock::now());
}

// Children are forked on one thread that lasts as long as the program: the
// kernel's signal on a parent's death follows the thread that forked, so a
// child started from a short-lived thread would die with that thread.
class ForkingThread {
public:
    // Never deleted: the detached thread goes on using the mutex and the condition until the
    // process ends, so they must not be destroyed at exit.
    static ForkingThread& instance()
    {
        static ForkingThread* const thread = new ForkingThread;
        return *thread;
    }

    // Runs one job at a time. A caller waits until the slot is empty, puts its job there and
    // sleeps until the result is in. The job is passed by pointer, which is sound because this
    // call does not return before the job has.
    pid_t run(const std::function<pid_t()>& job)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !job_; });
        job_ = &job;
        done_ = false;
        changed_.notify_all();
        changed_.wait(lock, [this] { return done_; });
        const pid_t result = result_;
        const int error = error_;
        job_ = nullptr;
        // Wakes callers waiting for the empty slot as well as the thread itself.
        changed_.notify_all();
        // errno belongs to a thread, so the one the job left is carried over to the caller.
        errno = error;
        return result;
    }

private:
    ForkingThread() { std::thread([this] { serve(); }).detach(); }

    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // job_ stays set until the caller has taken the result; without the check of done_ the
            // same job would run twice.
            changed_.wait(lock, [this] { return job_ && !done_; });
            const std::function<pid_t()>* job = job_;
            // The job runs without the lock. In a forked child it does not come back here: it ends
            // in exec or _exit.
            lock.unlock();
            const pid_t result = (*job)();
            const int error = errno;
            lock.lock();
            result_ = result;
            error_ = error;
            done_ = true;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<pid_t()>* job_ = nullptr;
    bool done_ = false;
    pid_t result_ = -1;
    int error_ = 0;
};

// The program's path: itself when it names a folder, else the first
// executable of that name on the PATH.
std::string pathOf(const std::string& program, const std::string& searchPath)
{
    if (program.find('/') != std::string::npos)
        return program;
    size_t start = 0;
    for (;;) {
        const size_t end = searchPath.find(':', start);
        std::string folder = searchPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry stands for the current folder: "/bin::/usr/bin" tries /bin, then ".",
        // then /usr/bin.
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            return std::string();
        start = end + 1;
    }
}

// The pointers lead into the strings, so the vector passed in must outlive them and stay
// unchanged. The null at the end is what execve takes as the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// A write may take only part of the bytes, or be interrupted by a signal before it takes any; both
// go round again.
bool writeAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A file with no name in the test's temporary folder, gone with its last
// descriptor.
int unnamedFile()
{
    const char* folder = std::getenv("TMPDIR");
    const int fd = ::open(folder && *folder ? folder : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // Not every file system supports O_TMPFILE. The fallback makes a named file and removes the
    // name at once, leaving only the descriptor; -1 when this fails too.
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/child-errors-XXXXXX";
    const int made = ::mkostemp(&pattern[0], O_CLOEXEC);
    if (made >= 0)
        ::unlink(pattern.c_str());
    return made;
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
    // An unregistered name gives exit code 125 and still returns true, since a child was asked
    // for.
    auto it = childMains().find(name);
    *exitCode = it == childMains().end() ? 125 : it->second();
    return true;
}

double childrenDeadline()
{
    // Worked out once. The margin is taken off the limit, but at least half of the limit is left:
    // 60 seconds give max(40, 30) = 40, and 30 seconds give max(10, 15) = 15. A missing limit, or
    // one that is not a positive number, means no deadline.
    static const double deadline = [] {
        const char* limit = std::getenv("TESVARA_TEST_TIME_LIMIT");
        const double seconds = limit ? std::atof(limit) : 0;
        if (seconds <= 0)
            return std::numeric_limits<double>::infinity();
        return secondsOf(programStarted) + std::max(seconds - kDeadlineMarginSeconds, seconds / 2);
    }();
    return deadline;
}

pid_t startChildProcess(const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& environment, const ChildStreams& streams)
{
    if (arguments.empty()) {
        errno = EINVAL;
        return -1;
    }
    // Everything the child needs is made here: between fork and exec, in a
    // program with threads, only async-signal-safe calls are allowed.
    std::map<std::string, std::string> variables;
    // Starts from this process's own variables; those of the caller are laid over them and replace
    // any of the same name.
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& entry : environment)
        variables[entry.first] = entry.second;
    std::vector<std::string> variableTexts;
    for (const auto& entry : variables)
        variableTexts.push_back(entry.first + "=" + entry.second);
    // The PATH comes from the merged variables, so a caller that sets its own PATH also decides
    // where the program is found.
    const auto path = variables.find("PATH");
    const std::string program =
        pathOf(arguments.front(), path != variables.end() ? path->second : std::string("/usr/bin:/bin"));
    if (program.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::vector<std::string> argumentTexts = arguments;
    const std::vector<char*> argv = pointersTo(argumentTexts);
    const std::vector<char*> envp = pointersTo(variableTexts);

    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // The child tells a failed exec through this pipe; a successful one
    // closes it.
    int report[2];
    if (nothing < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        if (nothing >= 0)
            ::close(nothing);
        errno = error;
        return -1;
    }
    const int output = streams.output >= 0 ? streams.output : nothing;
    const int errors = streams.errors >= 0 ? streams.errors : nothing;
    const int passed = streams.passed;
    const pid_t parent = ::getpid();
    const pid_t pid = ForkingThread::instance().run([&]() -> pid_t {
        const pid_t forked = ::fork();
        if (forked != 0)
            return forked;
        // The child: it dies with the test program, even one that went
        // before this line.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        // Moved above every descriptor it is copied to, so that no copy
        // overwrites another's source.
        const int reportFd = ::fcntl(report[1], F_DUPFD_CLOEXEC, 10);
        const int outputFd = ::fcntl(output, F_DUPFD, 10);
        const int errorsFd = ::fcntl(errors, F_DUPFD, 10);
        const int passedFd = passed >= 0 ? ::fcntl(passed, F_DUPFD, 10) : -1;
        // The child sees output at 1, errors at 2 and the passed descriptor, if there is one, at
        // 3. The report pipe takes the next number, 4 or 3.
        if (reportFd < 0 || outputFd < 0 || errorsFd < 0 || (passed >= 0 && passedFd < 0)
            || ::dup2(outputFd, 1) < 0 || ::dup2(errorsFd, 2) < 0 || (passedFd >= 0 && ::dup2(passedFd, 3) < 0)
            || ::dup2(reportFd, passedFd >= 0 ? 4 : 3) < 0)
            ::_exit(127);
        // dup2 clears close-on-exec on the copy, so it is set again here; otherwise a successful
        // exec would leave the pipe open and the parent's read would not end. Everything above the
        // report descriptor is closed, the temporary copies from 10 up included.
        const int reportAt = passedFd >= 0 ? 4 : 3;
        ::fcntl(reportAt, F_SETFD, FD_CLOEXEC);
        ::close_range(static_cast<unsigned>(reportAt + 1), ~0U, 0);
        // A signal mask survives exec, so the program would otherwise start with whatever the
        // forking thread had blocked.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(program.c_str(), argv.data(), envp.data());
        const int error = errno;
        (void)!::write(reportAt, &error, sizeof error);
        ::_exit(127);
    });
    // Kept before the closes below can change it. This process must close its own writing end
    // before it reads, or the read would wait on a pipe it holds open itself.
    const int forkError = errno;
    ::close(report[1]);
    ::close(nothing);
    if (pid < 0) {
        ::close(report[0]);
        errno = forkError;
        return -1;
    }
    int execError = 0;
    ssize_t got;
    // Nothing read means that the pipe closed without a report, as it does on a successful exec;
    // bytes read are the errno of a failed one.
    while ((got = ::read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got > 0) {
        // The caller gets no process id for a failed exec, so the child is reaped here.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        errno = execError;
        return -1;
    }
    return pid;
}

void endChildProcess(pid_t pid, double seconds)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (bool killed = false;;) {
        const pid_t reaped = ::waitpid(pid, nullptr, WNOHANG);
        // Zero means still running. The child's id ends the loop, and so does an error other than
        // an interruption, such as there being no such child.
        if (reaped != 0 && !(reaped < 0 && errno == EINTR))
            return;
        // SIGKILL is sent once; the loop then goes on until the child is reaped.
        if (!killed && std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

RunningProgram::RunningProgram(const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment)
{
    if (arguments.empty())
        return;
    name_ = arguments.front();
    // Close-on-exec, so that a program started meanwhile on another thread
    // does not keep this pipe open and reads from ending.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    // A file needs no reader, so a program that writes much on standard error cannot block on a
    // full pipe while the test reads its output. If no file could be made, -1 sends the errors to
    // the null device.
    errors_ = unnamedFile();
    const pid_t pid = startChildProcess(arguments, environment, ChildStreams{pipeFds[1], errors_, -1});
    ::close(pipeFds[1]);
    if (pid < 0) {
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
        // Reaps the killed program and copies its standard error, as for one that ended by itself.
        wait();
    }
    if (output_ >= 0)
        ::close(output_);
    if (errors_ >= 0)
        ::close(errors_);
}

// Only sends the kill; reaping is left to waitAtMost. It can be called again after the deadline:
// the message is printed once, and the kill is skipped once the program is reaped.
bool RunningProgram::endAtDeadline()
{
    if (nowSeconds() < childrenDeadline())
        return false;
    if (!endedAtDeadline_) {
        endedAtDeadline_ = true;
        std::fprintf(stderr, "%s was still running as the test's time ran out, and was ended\n", name_.c_str());
    }
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
    return true;
}

bool RunningProgram::readMore(double until)
{
    while (output_ >= 0) {
        // Not even a program that has ended but left its output open (to a
        // child of its own) holds the test past its time.
        if (endAtDeadline() || nowSeconds() >= until)
            return false;
        const double left = std::min(until, childrenDeadline()) - nowSeconds();
        // Rounded up, so that the last fraction of a millisecond is slept and not spun away:
        // 0.0004 seconds become 1 ms. More than a day, infinity included, becomes -1, a wait
        // without limit, as it may not fit an int.
        const int wait = left > 86400 ? -1 : static_cast<int>(std::ceil(left * 1000));
        pollfd ready{output_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, wait);
        if (polled < 0 && errno != EINTR)
            return false;
        if (polled <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(output_);
            // A negative output_ marks the true end of the output, which readRest with a time
            // limit tells apart from running out of time.
            output_ = -1;
            return false;
        }
        pending_.append(buffer, static_cast<size_t>(n));
        return true;
    }
    return false;
}

bool RunningProgram::readLine(std::string& line)
{
    for (;;) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            // With "ab\ncd" pending, the line is "ab" and "cd" stays for the next call. Last words
            // without a newline are not returned as a line; they stay pending for readRest.
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        if (!readMore())
            return false;
    }
}

std::string RunningProgram::readRest()
{
    while (readMore()) {
    }
    std::string text;
    text.swap(pending_);
    return text;
}

bool RunningProgram::readRest(std::string& text, double seconds)
{
    const double until = nowSeconds() + seconds;
    while (readMore(until)) {
    }
    // The caller gets what came in, even when time ran out. The swap leaves the caller's old text
    // in pending_, hence the clear.
    text.swap(pending_);
    pending_.clear();
    return output_ < 0;
}

void RunningProgram::signal(int number)
{
    if (pid_ > 0)
        ::kill(pid_, number);
}

void RunningProgram::ended()
{
    // Cleared first, since the system may give a reaped id to another process, which must not get
    // a later signal.
    pid_ = -1;
    if (errors_ < 0)
        return;
    char buffer[4096];
    ssize_t n;
    // The child's descriptor shares its file position with this one and has moved it past what it
    // wrote, so reading goes by an explicit offset from 0.
    off_t at = 0;
    while ((n = ::pread(errors_, buffer, sizeof buffer, at)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0 && !writeAll(2, buffer, static_cast<size_t>(n)))
            break;
        at += n > 0 ? n : 0;
    }
    ::close(errors_);
    errors_ = -1;
}

int RunningProgram::wait()
{
    // Ends with -1 when there is nothing to wait for or waitpid failed, as both leave pid_ at -1.
    int status = 0;
    while (pid_ > 0) {
        // Bounded all the same: past the children's deadline the program is
        // killed, and then reaped.
        if (waitAtMost(3600, &status))
            return status;
    }
    return -1;
}

bool RunningProgram::waitAtMost(double seconds, int* status)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (pid_ > 0) {
        // Asked before the time is checked, so even a wait of 0 seconds notices a program that has
        // already ended.
        const pid_t reaped = ::waitpid(pid_, status, WNOHANG);
        if (reaped > 0 || (reaped < 0 && errno != EINTR)) {
            ended();
            return reaped > 0;
        }
        endAtDeadline();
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
    // The output is read to its end before the wait; a program that fills the pipe would otherwise
    // block and never exit.
    const std::string text = program.readRest();
    const int status = program.wait();
    // A program ended by a signal has no exit status: it gives -1, and *output is left as it was.
    if (status < 0 || !WIFEXITED(status))
        return -1;
    if (output)
        *output = text;
    return WEXITSTATUS(status);
}

std::string thisProgram()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no null and cuts a long path without saying so, so a full buffer counts as a
    // failure and the link itself is returned.
    return length > 0 && static_cast<size_t>(length) < sizeof path ? std::string(path, static_cast<size_t>(length))
                                                                    : std::string("/proc/self/exe");
}

std::map<std::string, std::string> childEnvironment(const std::string& name,
                                                    std::map<std::string, std::string> environment)
{
    environment[kChildVariable] = name;
    return environment;
}

int runChild(const std::string& name, const std::map<std::string, std::string>& environment,
             std::string* output)
{
    // The link is followed in the forked child, which is still this same program at that point;
    // its slashes keep it from being looked up on the PATH.
    return runProgram({"/proc/self/exe"}, childEnvironment(name, environment), output);
}

} // namespace tesvara::test
