#include "platform/shim/base/NamedMutex.h"

#include "platform/shim/base/LastError.h"
#include "platform/shim/base/Utf8.h"
#include "platform/shim/msg/Messages.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tesvara::shim {

namespace {

// One mutex of the process, shared by all its handles.
struct MutexState {
    std::string key; // empty for an unnamed mutex
    std::mutex mutex;
    DWORD owner = 0;
    int recursion = 0;
    int handles = 0;
    // Named mutexes: the name's lock file, held shared while the process has
    // handles, and the ownership lock file, held exclusively while a thread
    // of the process owns the mutex.
    int existsFd = -1;
    int ownerFd = -1;

    ~MutexState()
    {
        if (ownerFd >= 0)
            ::close(ownerFd);
        if (existsFd >= 0)
            ::close(existsFd);
    }

    // With `mutex` held.
    bool tryTake(DWORD thread)
    {
        if (owner == thread) {
            ++recursion;
            return true;
        }
        if (owner != 0)
            return false;
        if (ownerFd >= 0 && ::flock(ownerFd, LOCK_EX | LOCK_NB) != 0)
            return false;
        owner = thread;
        recursion = 1;
        return true;
    }

    void giveUp()
    {
        owner = 0;
        recursion = 0;
        if (ownerFd >= 0)
            ::flock(ownerFd, LOCK_UN);
    }
};

// The named mutexes with handles in this process.
struct NameTable {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<MutexState>> byName;
};

NameTable& names()
{
    static NameTable* table = new NameTable;
    return *table;
}

// A wait on a mutex owned elsewhere looks again this often.
constexpr long kLookAgainNanoseconds = 10 * 1000 * 1000;

class MutexHandle : public KernelObject {
public:
    MutexHandle(const std::shared_ptr<MutexState>& state, int timerFd) : state_(state), timerFd_(timerFd) {}

    ~MutexHandle() override
    {
        ::close(timerFd_);
        // The table's lock first, as CreateMutexW takes them, so that a name
        // found in the table always has a handle.
        std::unique_lock<std::mutex> tableLock;
        if (!state_->key.empty())
            tableLock = std::unique_lock<std::mutex>(names().mutex);
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (--state_->handles != 0)
            return;
        if (state_->owner != 0)
            state_->giveUp();
        if (tableLock)
            names().byName.erase(state_->key);
    }

    int waitFd() const override { return timerFd_; }

    bool tryAcquire() override
    {
        uint64_t expirations;
        while (::read(timerFd_, &expirations, sizeof expirations) > 0) {
        }
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            if (state_->tryTake(GetCurrentThreadId()))
                return true;
        }
        // Its release is not announced: the wait wakes to look again.
        itimerspec again{};
        again.it_value.tv_nsec = kLookAgainNanoseconds;
        ::timerfd_settime(timerFd_, 0, &again, nullptr);
        return false;
    }

    bool release()
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->owner != GetCurrentThreadId())
            return false;
        if (--state_->recursion == 0)
            state_->giveUp();
        return true;
    }

private:
    std::shared_ptr<MutexState> state_;
    int timerFd_;
};

// The user's private folder of lock files; empty when it cannot be made or
// is not the user's own.
std::string lockFolder()
{
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        folder = std::string(runtime) + "/tesvara-objects";
    } else {
        const char* temp = std::getenv("TMPDIR");
        folder = std::string(temp && temp[0] == '/' ? temp : "/tmp") + "/tesvara-objects-"
            + std::to_string(::geteuid());
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    struct stat info;
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 077) != 0)
        return std::string();
    return folder;
}

int openLockFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string hexOf(const std::string& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

// The name without its namespace prefix, in UTF-8.
bool keyOf(const wchar_t* name, std::string& key, DWORD& error)
{
    std::wstring text(name);
    for (const wchar_t* prefix : {L"Local\\", L"Global\\"}) {
        const std::wstring p(prefix);
        if (text.compare(0, p.size(), p) == 0) {
            text.erase(0, p.size());
            break;
        }
    }
    key = utf8FromWide(text);
    if (key.empty()) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (key.size() > static_cast<size_t>(kMaxMutexNameBytes)) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    return true;
}

// Opens the name's lock files and tells whether another process holds the
// name. False when the lock folder or files cannot be used.
bool joinName(MutexState& state, bool& existed)
{
    const std::string folder = lockFolder();
    if (folder.empty())
        return false;
    // The gate keeps two processes from both finding the name free.
    const int gate = openLockFile(folder + "/gate.lock");
    if (gate < 0)
        return false;
    while (::flock(gate, LOCK_EX) != 0 && errno == EINTR) {
    }
    const std::string base = folder + "/mutex-" + hexOf(state.key);
    state.existsFd = openLockFile(base + ".name");
    state.ownerFd = openLockFile(base + ".owner");
    bool ok = state.existsFd >= 0 && state.ownerFd >= 0;
    if (ok) {
        existed = ::flock(state.existsFd, LOCK_EX | LOCK_NB) != 0;
        // Shared from here on, so that the next process sees the name held.
        ok = ::flock(state.existsFd, LOCK_SH) == 0;
    }
    ::close(gate);
    return ok;
}

} // namespace

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, BOOL initialOwner, const wchar_t* name)
{
    const int timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::shared_ptr<MutexState> state;
    bool existed = false;
    if (!name) {
        state = std::make_shared<MutexState>();
    } else {
        std::string key;
        DWORD error = 0;
        if (!keyOf(name, key, error)) {
            ::close(timerFd);
            SetLastError(error);
            return nullptr;
        }
        NameTable& table = names();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.byName.find(key);
        if (it != table.byName.end()) {
            state = it->second;
            existed = true;
        } else {
            state = std::make_shared<MutexState>();
            state->key = key;
            if (!joinName(*state, existed)) {
                ::close(timerFd);
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            table.byName[key] = state;
        }
        std::lock_guard<std::mutex> stateLock(state->mutex);
        ++state->handles;
    }
    if (!name) {
        std::lock_guard<std::mutex> stateLock(state->mutex);
        ++state->handles;
    }
    MutexHandle* handle = new MutexHandle(state, timerFd);
    if (initialOwner && !existed) {
        std::lock_guard<std::mutex> stateLock(state->mutex);
        state->tryTake(GetCurrentThreadId());
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    MutexHandle* handle = mutex ? dynamic_cast<MutexHandle*>(mutex) : nullptr;
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!handle->release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

} // namespace tesvara::shim
