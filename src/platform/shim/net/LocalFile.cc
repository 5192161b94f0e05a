#include "platform/shim/net/LocalFile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tesvara::shim {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string localPathFromFileUrl(const std::string& url)
{
    static const char kScheme[] = "file://";
    const size_t schemeLength = sizeof(kScheme) - 1;
    if (url.size() < schemeLength || strncasecmp(url.c_str(), kScheme, schemeLength) != 0)
        return std::string();
    std::string rest = url.substr(schemeLength);
    if (strncasecmp(rest.c_str(), "localhost/", 10) == 0)
        rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/')
        return std::string();
    const size_t end = rest.find_first_of("?#");
    if (end != std::string::npos)
        rest.erase(end);

    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            if (i + 2 >= rest.size())
                return std::string();
            const int high = hexValue(rest[i + 1]), low = hexValue(rest[i + 2]);
            if (high < 0 || low < 0)
                return std::string();
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0')
            return std::string();
        path.push_back(c);
    }
    return path;
}

bool readRegularFile(const std::string& path, size_t maxBytes, std::vector<char>& bytes)
{
    bytes.clear();
    // Non-blocking so that opening a pipe never hangs; it is refused below.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0
        || static_cast<unsigned long long>(info.st_size) > maxBytes) {
        close(fd);
        return false;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0; // the file shrank: keep what it holds now
            break;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(done);
    if (!ok)
        bytes.clear();
    return ok;
}

} // namespace tesvara::shim
