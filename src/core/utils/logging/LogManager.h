#pragma once

namespace tesvara {

enum LogLevel {
    LogTrace = 1000,
    LogDebug2 = 2000,
    LogPerf = 3000,
    LogDebug = 4000,
    LogInfo = 5000,
    LogNotice = 6000,
    LogWarn = 7000,
    LogError = 8000,
    LogFatal = 9000,
    LogCritical = 10000,
};

class LogManager {
public:
    // The logging set-up from the "LogManager" domain of the developer
    // configuration: tags, destinations (debugger output, a file opened for
    // appending), the level threshold ("Level", default Info). Then the
    // messages kept since start-up are written. Runs once per process; later
    // calls return at once. Without a destination nothing is written.
    static void init();
};

} // namespace tesvara
