/*
 * Builds one log message over the life of a temporary: the constructor fills in place, thread and
 * time, the caller streams the text, and the destructor hands the result to the logger.
 */
#include "core/utils/logging/LogStatement.h"

#include "core/utils/PlatformServices.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace tesvara {

namespace {

// The path from the source tree's top ("src/..." or "tests/...") when the
// compiler gave a longer one.
const char* treeRelativePath(const char* file)
{
    // The last match of either directory wins, so "/home/src/app/src/core/a.cc" gives
    // "src/core/a.cc"; a path without a match is returned whole.
    const char* best = nullptr;
    for (const char* top : {"/src/", "/tests/"})
        for (const char* p = std::strstr(file, top); p; p = std::strstr(p + 1, top))
            if (!best || p + 1 > best)
                best = p + 1;
    return best ? best : file;
}

} // namespace

LogStatement::LogStatement(const char* word, const char* file, int line, const char* function)
{
    message_.fileLine = treeRelativePath(file);
    message_.fileLine += ':';
    message_.fileLine += std::to_string(line);
    message_.fileLine += ' ';
    message_.function = function;
    message_.thread = static_cast<unsigned long>(syscall(SYS_gettid));
    message_.time = currentTimeSeconds();
    stream_ << '[' << word << "] ";
}

LogStatement::~LogStatement()
{
    message_.text = stream_.str();
    getLogger().write(std::move(message_));
}

} // namespace tesvara
