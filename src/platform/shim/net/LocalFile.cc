#include "platform/shim/net/LocalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tesvara::shim {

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
