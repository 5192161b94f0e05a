/*
 * Provides small, mostly independent services on top of the shim layer and the system's own calls:
 * time, threads, version tests, object identity, random ids and module lookup. Most failures come
 * back as false, null, 0 or an empty string, while createGuid throws when it gets no random bytes.
 * The state kept between calls is the reported system version, the protected mode answer and the
 * module base.
 */
#include "platform/win/WinServices.h"

#include "core/utils/TextUtils.h"
#include "platform/shim/com/Unknown.h"
#include "platform/shim/debug/DebugOutput.h"
#include "platform/shim/ieframe/ProtectedMode.h"
#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/net/FeedLog.h"
#include "platform/shim/net/TransferFailure.h"
#include "platform/shim/time/SystemClock.h"
#include "platform/win/RegistryWrappers.h"

#include <boost/thread/thread.hpp>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <iostream>
#include <sys/random.h>
#include <system_error>
#include <unistd.h>

namespace tesvara {

namespace {

// The system version this platform reports.
unsigned systemMajorVersion = 6;
// Empty means that no service pack is installed.
std::wstring systemServicePack;

void runStartRecord(void (*function)(void*), void* argument)
{
    function(argument);
}

} // namespace

double currentTimeSeconds()
{
    shim::FILETIME fileTime;
    shim::GetSystemTimeAsFileTime(&fileTime);
    // The two halves form one count of 100 ns ticks. It is made signed before the epoch is taken
    // off, so an earlier time comes out negative instead of huge.
    int64_t t = static_cast<int64_t>((static_cast<uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime)
        - shim::kFileTimeUnixEpoch;
    // Whole seconds and the rest are converted apart to keep the fraction exact: 15,000,000 ticks
    // give 1 + 5,000,000 * 100 * 1e-9 = 1.5.
    return static_cast<double>(t / shim::kTicksPerSecond) + static_cast<double>(t % shim::kTicksPerSecond) * 100 * 1e-9;
}

void sleepMilliseconds(unsigned milliseconds)
{
    shim::Sleep(milliseconds);
}

bool startThread(const Job& function)
{
    // Calling an empty function would throw inside the new thread, where no caller could catch it.
    if (function.empty())
        return false;
    try {
        boost::thread thread(function);
        // Nobody can join the thread after this, so the job must own or outlive whatever it uses.
        thread.detach();
        return true;
    } catch (const boost::thread_resource_error& e) {
        std::cerr << "startThread: cannot start a thread: " << e.what() << std::endl;
        return false;
    }
}

bool startThread(void (*function)(void*), void* argument)
{
    if (!function)
        return false;
    // Only the pointer is captured; what it points to must stay alive until the function is done
    // with it.
    return startThread(Job([function, argument] { runStartRecord(function, argument); }));
}

void beginHandedWork()
{
    shim::beginOutsideWork();
}

void endHandedWork()
{
    shim::endOutsideWork();
}

boost::thread* startAudioThread(void (*function)(AudioStreamWin*), AudioStreamWin* stream)
{
    if (!function)
        return nullptr;
    try {
        // Not detached, unlike in startThread, so the caller can still wait for it to end.
        return new boost::thread(function, stream);
    } catch (const boost::thread_resource_error& e) {
        std::cerr << "startAudioThread: cannot start a thread: " << e.what() << std::endl;
        return nullptr;
    }
}

bool isVistaOrLater()
{
    return systemMajorVersion > 5;
}

bool isXpSp2OrLater()
{
    return isXpSp2OrLaterVersion(systemMajorVersion, systemServicePack);
}

void setSystemVersionForTesting(unsigned majorVersion, const std::wstring& servicePack)
{
    systemMajorVersion = majorVersion;
    systemServicePack = servicePack;
}

bool isXpSp2OrLaterVersion(unsigned majorVersion, const std::wstring& servicePack)
{
    if (majorVersion > 5)
        return true;
    if (majorVersion < 5)
        return false;
    return !servicePack.empty() && !equalsIgnoreCase(servicePack, L"Service Pack 1");
}

bool isProtectedModeProcess()
{
    // 0 unknown, 1 no, 2 yes.
    static std::atomic<int> cached{0};
    // Two threads may both find 0 and both ask; they then store the same kind of answer, so no
    // lock is needed.
    int answer = cached.load();
    if (answer == 0) {
        shim::BOOL result = shim::FALSE;
        shim::HRESULT hr = shim::IEIsProtectedModeProcess(&result);
        answer = shim::SUCCEEDED(hr) && result ? 2 : 1;
        // A failed query answers no for this call only. It is not stored, so the next call asks
        // again.
        if (shim::SUCCEEDED(hr))
            cached = answer;
    }
    return answer == 2;
}

int getIeMajorVersion()
{
    HKEY key;
    if (regOpenKey(shim::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Internet Explorer", &key) != shim::S_OK)
        return 0;
    wchar_t version[64];
    shim::HRESULT hr = regQueryString(key, L"Version", version, 64);
    // Closed before the result is looked at, so both ways out release the key.
    regCloseKey(key);
    if (hr != shim::S_OK)
        return 0;
    // One character decides: "7.0" gives 7, while "8.0" and "10.0" give 0.
    return version[0] == L'6' ? 6 : version[0] == L'7' ? 7 : 0;
}

bool getProcessImageName(std::wstring& name)
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the text is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return false;
    std::string text(path, static_cast<size_t>(length));
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
    name = fromUtf8(text.substr(text.rfind('/') + 1));
    return true;
}

bool isSameComObject(shim::IUnknown* first, shim::IUnknown* second)
{
    if (!first || !second)
        return false;
    if (first == second)
        return true;
    // Each interface of an object may be its own pointer; only the identity
    // interface is the same for all of them.
    void* firstIdentity = nullptr;
    if (shim::FAILED(first->QueryInterface(shim::IID_IUnknown, &firstIdentity)) || !firstIdentity)
        return false;
    // Only the address is needed, so the reference is dropped at once; the caller's own references
    // keep the object alive for the comparison.
    static_cast<shim::IUnknown*>(firstIdentity)->Release();
    void* secondIdentity = nullptr;
    if (shim::FAILED(second->QueryInterface(shim::IID_IUnknown, &secondIdentity)) || !secondIdentity)
        return false;
    static_cast<shim::IUnknown*>(secondIdentity)->Release();
    return firstIdentity == secondIdentity;
}

std::array<unsigned char, 16> createGuid()
{
    std::array<unsigned char, 16> bytes;
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked for, so each round continues where the last one
    // stopped.
    while (filled < bytes.size()) {
        ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            // A signal interrupted the call before it delivered anything; asking again is enough.
            if (errno == EINTR)
                continue;
            // Never hand out a predictable id.
            throw std::system_error(errno, std::generic_category(), "createGuid: getrandom");
        }
        filled += static_cast<size_t>(n);
    }
    // A version 4 GUID in memory: the high nibble of the third field's upper
    // byte is 4, and the top bits of the fourth field are the variant 10.
    bytes[7] = static_cast<unsigned char>((bytes[7] & 0x0F) | 0x40);
    // For example, 0xFF in byte 7 becomes 0x4F and 0xFF in byte 8 becomes 0xBF; the other bits
    // stay random.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    return bytes;
}

void outputDebugString(const std::string& text)
{
    shim::outputDebugString(text);
}

void noteFeedPageTry(const std::wstring& feedUrl, const std::wstring& cause)
{
    shim::FeedLog::noteTry(toUtf8(feedUrl), toUtf8(cause));
}

void noteFeedShownEmpty(const std::wstring& feedUrl)
{
    shim::FeedLog::noteShownEmpty(toUtf8(feedUrl));
}

std::wstring httpStatusCause(int status)
{
    return fromUtf8(shim::httpStatusCause(status));
}

void* getModuleInstance()
{
    // Looking up a function of this code finds the module that holds it, even when that is a
    // shared library and not the main program. The lookup runs once, and a null result is kept as
    // well.
    static void* base = [] {
        Dl_info info;
        return ::dladdr(reinterpret_cast<void*>(&getModuleInstance), &info) ? info.dli_fbase : nullptr;
    }();
    return base;
}

std::wstring getModuleFileName()
{
    Dl_info info;
    if (!::dladdr(reinterpret_cast<void*>(&getModuleInstance), &info) || !info.dli_fname)
        return std::wstring();
    // The loader may name the module by a relative path; registration and
    // installed files need the full one.
    char* resolved = ::realpath(info.dli_fname, nullptr);
    // The path could not be resolved, so the loader's name is returned as it is, possibly
    // relative.
    if (!resolved)
        return fromUtf8(info.dli_fname);
    std::wstring path = fromUtf8(resolved);
    // Given a null buffer, realpath allocates the result with malloc, and it has to be freed here.
    std::free(resolved);
    return path;
}

void* loadLibrary(const std::string& name, std::string& error)
{
    // Bound as they are called, as linking them would: most are never called.
    void* handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        // Read once into a variable, because dlerror clears the message when it is called. The
        // error text is left untouched on success.
        const char* why = ::dlerror();
        error = why ? why : "it was not found";
    }
    return handle;
}

void* librarySymbol(void* library, const char* name)
{
    // A null handle can mean the default search scope to dlsym, which might find a symbol of the
    // same name in some other library.
    return library ? ::dlsym(library, name) : nullptr;
}

std::wstring getModuleFolder()
{
    const std::wstring module = getModuleFileName();
    const size_t slash = module.rfind(L'/');
    // "/opt/app/module.so" gives "/opt/app", without a closing slash. A module directly under the
    // root gives an empty text.
    return slash == std::wstring::npos ? std::wstring() : module.substr(0, slash);
}

} // namespace tesvara
