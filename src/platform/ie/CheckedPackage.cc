#include "platform/ie/CheckedPackage.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/UpdateSignature.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace tesvara {

using namespace shim;

const wchar_t* const kCheckedPackagePrefix = L".checked-";

namespace {

// How often a fresh name is tried before giving up.
constexpr int kNameAttempts = 16;

std::wstring randomTag()
{
    static const char digits[] = "0123456789abcdef";
    std::string tag;
    for (unsigned char byte : createGuid()) {
        tag += digits[byte >> 4];
        tag += digits[byte & 0x0F];
    }
    return fromUtf8(tag);
}

// Makes a new empty file beside `path` with a name no other file has had
// (exclusive creation, never through a link); empty when it cannot.
std::string reserveCheckedName(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = toUtf8(folder + kCheckedPackagePrefix + randomTag() + packageExtension(path));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    return std::string();
}

} // namespace

HRESULT takeCheckedPackage(const std::wstring& downloaded, const std::wstring& signature, std::wstring& checked)
{
    const std::string from = toUtf8(downloaded);
    const std::string to = reserveCheckedName(downloaded);
    if (to.empty()) {
        std::cerr << "update: no private name could be made for the package" << std::endl;
        discardPackage(downloaded);
        return E_FAIL;
    }
    // The rename replaces the empty file this process just made; from here on
    // no download can reach the package's bytes.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        std::cerr << "update: the package could not be moved aside" << std::endl;
        ::unlink(to.c_str());
        discardPackage(downloaded);
        return E_FAIL;
    }
    ::chmod(to.c_str(), 0600);
    const std::wstring moved = fromUtf8(to);
    const HRESULT trusted = recheckPackage(moved, signature);
    if (SUCCEEDED(trusted))
        checked = moved;
    return trusted;
}

HRESULT recheckPackage(const std::wstring& path, const std::wstring& signature)
{
    const HRESULT trusted = checkUpdateSignature(path, signature);
    if (FAILED(trusted))
        discardPackage(path);
    return trusted;
}

std::wstring packageExtension(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return std::wstring();
    return path.substr(dot);
}

void discardPackage(const std::wstring& path)
{
    if (!path.empty())
        ::unlink(toUtf8(path).c_str());
}

} // namespace tesvara
