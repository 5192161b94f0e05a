#include "core/utils/logging/LogStatement.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace tesvara {

namespace {

// The path from the source tree's top ("src/...") when the compiler gave a
// longer one.
const char* treeRelativePath(const char* file)
{
    const char* best = nullptr;
    for (const char* p = std::strstr(file, "/src/"); p; p = std::strstr(p + 1, "/src/"))
        best = p + 1;
    if (!best)
        for (const char* p = std::strstr(file, "/tests/"); p; p = std::strstr(p + 1, "/tests/"))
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
    message_.time = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    stream_ << '[' << word << "] ";
}

LogStatement::~LogStatement()
{
    message_.text = stream_.str();
    getLogger().write(std::move(message_));
}

} // namespace tesvara
