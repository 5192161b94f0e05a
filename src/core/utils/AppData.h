#pragma once

#include <atomic>
#include <string>

namespace tesvara {

// The per-install data folder: <base>/Halvoran/<installation id>/.
class AppData {
public:
    // The per-user base folder; empty when the platform cannot tell it.
    virtual std::wstring getBaseFolder() = 0;
    virtual wchar_t getPathSeparator() = 0;

    // Full path of a data file. The folder is created by the first call of
    // the process (once, whatever the result), readable by the user alone
    // (0700), and an existing one is made so. An empty base folder gives an
    // empty path, never a file at the root of the file system: callers treat
    // an empty path as a failure and open nothing.
    std::wstring getFilePath(const std::wstring& name);

    // The process-wide data folder (provided by the platform).
    static AppData* getInstance();

protected:
    AppData() {}
    virtual ~AppData() {}

private:
    std::atomic<bool> folderCreated_{false};
};

} // namespace tesvara
