/*
 * Implements file services on POSIX calls: making folders and private files, testing and listing
 * paths, and converting between paths and file URLs. Wide strings are converted to UTF-8 on the
 * way in and back on the way out. Creation and URL conversion insist on absolute paths, and
 * failure is reported as false or an empty string.
 */
#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "platform/win/WinServices.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace tesvara {

namespace {

// The longest URL the file URL conversion writes, as the system's.
const size_t kMaxUrlLength = 2084;

bool isAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

bool exists(const std::string& path)
{
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Makes every missing folder of the path with the mode.
bool makeFolders(const std::string& narrow, mode_t mode)
{
    if (!isAbsolute(narrow))
        return false;
    // Starting the search at 1 skips the root. "/a/b" tries "/a", then, with no slash left, the
    // whole path. Parts ending in a slash, as from "/a//b", are skipped because the folder was
    // already tried without it.
    for (size_t slash = narrow.find('/', 1);; slash = narrow.find('/', slash + 1)) {
        std::string part = narrow.substr(0, slash);
        // EEXIST also covers a plain file in the way, so callers must check what the final path
        // is.
        if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    return true;
}

} // namespace

bool createDirectory(const std::wstring& path)
{
    std::string narrow = toUtf8(path);
    if (!makeFolders(narrow, 0755))
        return false;
    // A file of that name counts as the folder, as the system's call has it.
    return exists(narrow);
}

bool createPrivateDirectory(const std::wstring& path)
{
    std::string narrow = toUtf8(path);
    if (!makeFolders(narrow, 0700))
        return false;
    struct stat info;
    // lstat looks at the link itself, so a path ending in a link's own name is refused even if the
    // link leads to a folder.
    if (::lstat(narrow.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // A folder that existed before with, say, 0755 is narrowed to 0700; existing parents keep
    // their modes.
    return (info.st_mode & 0777) == 0700 || ::chmod(narrow.c_str(), 0700) == 0;
}

bool createPrivateFile(const std::wstring& path)
{
    std::string narrow = toUtf8(path);
    if (!isAbsolute(narrow))
        return false;
    // Without O_EXCL or O_TRUNC an existing file is accepted with its contents intact, while
    // O_NOFOLLOW makes a link in the last place fail.
    int fd = ::open(narrow.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat info;
    // Checking and changing the mode through the descriptor acts on the very file that was opened,
    // even if the path is renamed meanwhile.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && ((info.st_mode & 0777) == 0600 || ::fchmod(fd, 0600) == 0);
    ::close(fd);
    return ok;
}

bool fileExists(const std::wstring& path)
{
    return !path.empty() && exists(toUtf8(path));
}

bool listDirectory(const std::wstring& folder, std::vector<std::wstring>& paths)
{
    std::string narrow = toUtf8(folder);
    if (narrow.empty() || narrow.size() + 2 >= PATH_MAX)
        return false;
    DIR* directory = ::opendir(narrow.c_str());
    if (!directory)
        return false;
    std::vector<std::string> names;
    bool complete = true;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        dirent* entry = ::readdir(directory);
        if (!entry) {
            complete = errno == 0;
            break;
        }
        names.push_back(entry->d_name);
    }
    ::closedir(directory);
    // The order does not depend on the file system.
    std::sort(names.begin(), names.end());
    // A folder written with its final separator ("/tmp/x/", "/") gets no
    // second one.
    const std::wstring prefix = folder.back() == L'/' ? folder : folder + L"/";
    // Entries are appended to what `paths` already holds, "." and ".." included. After a read
    // error the names found so far are still added, though the result is false.
    for (const std::string& name : names)
        paths.push_back(prefix + fromUtf8(name));
    return complete;
}

std::wstring pathToUrl(const std::wstring& path)
{
    std::string narrow = toUtf8(path);
    if (!isAbsolute(narrow))
        return std::wstring();
    static const char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : narrow) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(digits[c >> 4]);
            url.push_back(digits[c & 15]);
        }
    }
    // The limit applies after escaping, where each escaped byte takes three characters.
    if (url.size() > kMaxUrlLength)
        return std::wstring();
    return fromUtf8(url);
}

std::wstring urlToPath(const std::wstring& url)
{
    if (!startsWithIgnoreCase(url, L"file:"))
        return std::wstring();
    std::wstring rest = url.substr(5);
    if (startsWith(rest, L"//")) {
        size_t slash = rest.find(L'/', 2);
        if (slash == std::wstring::npos)
            return std::wstring();
        std::wstring host = rest.substr(2, slash - 2);
        if (!host.empty() && !equalsIgnoreCase(host, L"localhost"))
            return std::wstring();
        rest = rest.substr(slash);
    }
    std::string path = urlDecodeUtf8(toUtf8(rest));
    // Tested after decoding, so both the leading slash and the length are judged on the path that
    // is returned.
    if (!isAbsolute(path) || path.size() >= PATH_MAX)
        return std::wstring();
    return fromUtf8(path);
}

} // namespace tesvara
