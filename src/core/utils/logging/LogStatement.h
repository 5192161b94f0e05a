#pragma once

// Log statements:
//   TLOG_DEBUG << "Inserting via prepared stmt " << sql;
// The level threshold is tested first, so a statement below it costs one
// comparison and evaluates none of its operands. Wide text is written as
// UTF-8.

#include "core/utils/TextUtils.h"
#include "core/utils/logging/Logger.h"

#include <sstream>

namespace tesvara {

class LogStatement {
public:
    LogStatement(const char* word, const char* file, int line, const char* function);
    // Hands the finished message to the logger.
    ~LogStatement();
    LogStatement(const LogStatement&) = delete;
    LogStatement& operator=(const LogStatement&) = delete;

    std::ostream& stream() { return stream_; }

private:
    std::ostringstream stream_;
    LogMessage message_;
};

inline bool logLevelPasses(int level)
{
    return getLogLevelThreshold().load(std::memory_order_relaxed) <= level;
}

} // namespace tesvara

#define TESVARA_LOG_STATEMENT(level, word)                                                         \
    if (!::tesvara::logLevelPasses(level)) {                                                       \
    } else                                                                                         \
        ::tesvara::LogStatement(word, __FILE__, __LINE__, __PRETTY_FUNCTION__).stream()

#define TLOG_PERF TESVARA_LOG_STATEMENT(3000, "perf")
#define TLOG_DEBUG TESVARA_LOG_STATEMENT(4000, "debug")
#define TLOG_INFO TESVARA_LOG_STATEMENT(5000, "info")
#define TLOG_ERROR TESVARA_LOG_STATEMENT(8000, "error")
