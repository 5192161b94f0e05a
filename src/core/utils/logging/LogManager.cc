#include "core/utils/logging/LogManager.h"

#include "core/utils/ConfigManager.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "core/utils/logging/LogStatement.h"
#include "core/utils/logging/Logger.h"

#include <boost/shared_ptr.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace tesvara {

namespace {

struct LevelName {
    const wchar_t* name;
    int level;
};

const LevelName kLevels[] = {
    {L"Trace", LogTrace}, {L"Debug2", LogDebug2}, {L"Perf", LogPerf},   {L"Debug", LogDebug},
    {L"Info", LogInfo},   {L"Notice", LogNotice}, {L"Warn", LogWarn},   {L"Error", LogError},
    {L"Fatal", LogFatal}, {L"Critical", LogCritical},
};

// Exact names only; anything else is Info.
int levelFromName(const std::wstring& name)
{
    for (const LevelName& entry : kLevels)
        if (name == entry.name)
            return entry.level;
    return LogInfo;
}

// Appends each line and flushes it at once.
class FileDestination {
public:
    explicit FileDestination(FILE* file) : file_(file, std::fclose) {}
    void operator()(const std::string& line) const
    {
        std::fwrite(line.data(), 1, line.size(), file_.get());
        std::fflush(file_.get());
    }

private:
    boost::shared_ptr<FILE> file_;
};

// The log may hold what the messaging code writes: readable by its owner only.
// Only a regular file is written: the name comes from a configuration file,
// and a pipe or device there would block the program's thread or swallow
// the log, so the file is opened without waiting and checked first.
FILE* openForAppending(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "tesvara: the log file %s is not a regular file that can be written; not logging to it\n",
                     path.c_str());
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "a");
    if (!file)
        close(fd);
    return file;
}

} // namespace

void LogManager::init()
{
    static std::atomic<bool> done{false};
    if (done.exchange(true))
        return;

    ConfigManager* config = ConfigManager::getInstance();
    Logger& logger = getLogger();
    logger.setTags(config->getBool(L"LogManager", L"Function", false),
                   config->getBool(L"LogManager", L"FileLine", false));
    if (config->getBool(L"LogManager", L"DebugWindow", false))
        logger.addDestination(&outputDebugString);
    const std::wstring file = config->get(L"LogManager", L"File", L"");
    if (!file.empty())
        if (FILE* opened = openForAppending(toUtf8(file)))
            logger.addDestination(FileDestination(opened));

    getLogLevelThreshold().store(levelFromName(config->get(L"LogManager", L"Level", L"Info")));
    logger.turnCacheOff();
    TLOG_DEBUG << "--------- LOGGING STARTS ---------";
}

} // namespace tesvara
