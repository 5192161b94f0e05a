/*
 * Sends trace lines to the sink when one is set, otherwise to standard output. Both write
 * overloads end in emit, which holds one mutex over the choice and the output, so the sink cannot
 * be replaced in the middle of a line.
 */
#include "sites/SiteDiagnostics.h"

#include "core/utils/TextUtils.h"

#include <cstdio>
#include <mutex>

namespace tesvara {

namespace {

std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

SiteDiagnostics::Sink& sink()
{
    static SiteDiagnostics::Sink current;
    return current;
}

void emit(const std::string& line)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    // The sink runs under the lock, so it must not call write or setSinkForTesting itself:
    // std::mutex is not recursive.
    if (sink()) {
        sink()(line);
        return;
    }
    // No newline is added here.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

} // namespace

void SiteDiagnostics::write(const char* line)
{
    emit(line);
}

void SiteDiagnostics::write(const char* line, const std::wstring& value)
{
    std::string text(line);
    const size_t at = text.find("%s");
    // A line without "%s" goes out unchanged and the value is dropped.
    if (at != std::string::npos)
        text.replace(at, 2, toUtf8(value));
    emit(text);
}

void SiteDiagnostics::setSinkForTesting(const Sink& replacement)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink() = replacement;
}

} // namespace tesvara
