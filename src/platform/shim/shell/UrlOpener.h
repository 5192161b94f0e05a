#pragma once

// Opening a URL with the desktop's own handler, as the shell's "open" verb
// does on the platform the code was written for. The handler is started
// with an argument vector (never through a shell), so nothing in the URL is
// read as a command.

#include <functional>
#include <string>
#include <vector>

namespace tesvara::shim {

// The program the desktop opens URLs with, and its arguments before the URL.
std::vector<std::string> desktopUrlOpenerCommand();

// Starts the desktop's URL opener on the URL (UTF-8). Only http, https and
// "file:" URLs are handed on, and never one that could pass for an option.
// True when the opener was started; it runs on its own and nobody waits for
// its result.
bool openUrlWithDesktop(const std::string& url);

// Starts a program with exactly these arguments (the first is the program,
// looked up in PATH). Tests put a recorder in its place.
typedef std::function<bool(const std::vector<std::string>& arguments)> ProgramStarter;
// Replaces the starter; an empty function restores the real one.
void setProgramStarter(const ProgramStarter& starter);
// The real starter: runs the program detached, reaped in the background.
bool startProgram(const std::vector<std::string>& arguments);
// The same, and once the program has ended, `ended` is called on the thread
// that reaps it with its exit status (-1 when a signal ended it).
typedef std::function<void(int status)> ProgramEnded;
bool startProgram(const std::vector<std::string>& arguments, const ProgramEnded& ended);

} // namespace tesvara::shim
