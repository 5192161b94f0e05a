#include "platform/ie/ExtractCabinet.h"

#include "core/utils/TextUtils.h"
#include "platform/ie/CUpdateDownload.h"
#include "platform/shim/cab/Fdi.h"
#include "platform/shim/cab/MemberPath.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace tesvara {

using namespace shim;

namespace {

constexpr HRESULT kAccessDenied = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);

// The attributes a member keeps: read-only, hidden, system and archive.
constexpr USHORT kKeptAttributes = _A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_ARCH;

struct CopyContext {
    std::string folder;
    // The member being written, until it is complete: a failed copy leaves
    // no part of it behind.
    std::string unfinished;
};

void* allocate(ULONG bytes)
{
    return std::malloc(bytes);
}

void release(void* memory)
{
    std::free(memory);
}

INT_PTR openFile(char* path, int flags, int mode)
{
    int fd = ::open(path, flags | O_CLOEXEC, mode);
    // 0 is not a handle to the decompressor.
    if (fd == 0) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        fd = moved;
    }
    return fd;
}

UINT readFile(INT_PTR file, void* buffer, UINT count)
{
    ssize_t done;
    while ((done = ::read(static_cast<int>(file), buffer, count)) < 0 && errno == EINTR) {
    }
    return static_cast<UINT>(done);
}

UINT writeFile(INT_PTR file, void* buffer, UINT count)
{
    ssize_t done;
    while ((done = ::write(static_cast<int>(file), buffer, count)) < 0 && errno == EINTR) {
    }
    return static_cast<UINT>(done);
}

int closeFile(INT_PTR file)
{
    return ::close(static_cast<int>(file));
}

long seekFile(INT_PTR file, long offset, int whence)
{
    return static_cast<long>(::lseek(static_cast<int>(file), offset, whence));
}

// A DOS date and time (local time) as seconds since 1970, or -1.
time_t fromDosTime(USHORT date, USHORT time)
{
    std::tm local = {};
    local.tm_year = 80 + (date >> 9);
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Where a member goes: its base name inside the folder, or false.
bool memberPath(const CopyContext& context, const char* name, std::string& path)
{
    return name && joinMemberPath(context.folder, name, path);
}

INT_PTR notify(FDINOTIFICATIONTYPE type, FDINOTIFICATION* notification)
{
    CopyContext& context = *static_cast<CopyContext*>(notification->pv);
    std::string path;
    switch (type) {
    case fdintCOPY_FILE: {
        // A member without a usable name, or one that cannot be written,
        // fails the whole copy: a missing file is not a finished update.
        if (!memberPath(context, notification->psz1, path)) {
            std::cerr << "update: a cabinet member has no usable name" << std::endl;
            return -1;
        }
        // A file or link of that name is replaced, never written through:
        // what the cabinet holds lands in the folder and nowhere else, and
        // no tail of a longer old file stays behind.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return -1;
        const INT_PTR file
            = openFile(&path[0], O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (file <= 0)
            return -1;
        context.unfinished = path;
        return file;
    }
    case fdintCLOSE_FILE_INFO: {
        context.unfinished.clear();
        const bool closed = closeFile(notification->hf) == 0;
        if (!memberPath(context, notification->psz1, path))
            return FALSE;
        const time_t stamp = fromDosTime(notification->date, notification->time);
        if (stamp != static_cast<time_t>(-1)) {
            const timespec times[2] = {{stamp, 0}, {stamp, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
        // Of the kept attributes only read-only has a meaning here.
        if ((notification->attribs & kKeptAttributes) & _A_RDONLY)
            ::chmod(path.c_str(), S_IRUSR);
        return closed ? TRUE : FALSE;
    }
    default:
        return 0;
    }
}

} // namespace

HRESULT extractCabinet(const std::wstring& cabinetPath, const std::wstring& destinationFolder)
{
    if (destinationFolder.size() > CUpdateDownload::kMaxPathLength)
        return kPathTooLong;
    CopyContext context{toUtf8(destinationFolder), std::string()};

    ERF error = {};
    HFDI decompressor = FDICreate(&allocate, &release, &openFile, &readFile, &writeFile, &closeFile, &seekFile,
                                  cpu80386, &error);
    if (!decompressor)
        return E_OUTOFMEMORY;

    std::string cabinet = toUtf8(cabinetPath);
    HRESULT hr = S_OK;
    const INT_PTR file = openFile(&cabinet[0], O_RDONLY, 0);
    if (file <= 0) {
        hr = kAccessDenied;
    } else {
        FDICABINETINFO info = {};
        if (!FDIIsCabinet(decompressor, file, &info))
            hr = E_FAIL;
        closeFile(file);
    }

    if (SUCCEEDED(hr)) {
        const size_t slash = cabinet.rfind('/');
        std::string name = slash == std::string::npos ? cabinet : cabinet.substr(slash + 1);
        std::string folder = slash == std::string::npos ? std::string("./") : cabinet.substr(0, slash + 1);
        if (!FDICopy(decompressor, &name[0], &folder[0], 0, &notify, nullptr, &context)) {
            hr = E_FAIL;
            if (!context.unfinished.empty())
                ::unlink(context.unfinished.c_str());
        }
    }
    FDIDestroy(decompressor);
    return hr;
}

} // namespace tesvara
