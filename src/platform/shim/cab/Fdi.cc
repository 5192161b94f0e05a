/*
 * Offers the FDI cabinet calls on top of libmspack. FDICreate stores the caller's callbacks in a
 * context and builds a decompressor whose file and memory operations lead back to them; the other
 * calls work on that context until FDIDestroy ends it. Every entry point makes its context the
 * thread's active one around its libmspack calls, because openFile and allocate find the callbacks
 * there. Handles the caller already holds are passed through libmspack's name-based open under two
 * reserved names. Failures reach the caller as FALSE or null, mostly with a code in its ERF.
 */
#include "platform/shim/cab/Fdi.h"

#include <mspack.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

namespace tesvara::shim {

namespace {

struct FdiContext;


// Lives in memory from the caller's own allocator. The system record is a member because the
// decompressor keeps a pointer to it, so the context must not move and must outlive the
// decompressor.
struct FdiContext {
    PFNALLOC alloc;
    PFNFREE free;
    PFNOPEN open;
    PFNREAD read;
    PFNWRITE write;
    PFNCLOSE close;
    PFNSEEK seek;
    ERF* erf;
    mspack_system system;
    mscab_decompressor* decompressor = nullptr;
    // The caller's open cabinet while FDIIsCabinet reads it.
    INT_PTR borrowedCabinet = 0;
    // The caller's handle of the member being written, and how much of the
    // member's length is still to come.
    INT_PTR memberFile = 0;
    // Set to the member's declared length before extraction and counted down by writeFile;
    // anything but zero afterwards means the member came out short.
    uint64_t memberLeft = 0;
};

// Names that stand for the caller's own open handles. A path from the
// caller never starts with this byte (FDICopy refuses such paths).
const char kBorrowedCabinet[] = "\x01" "cabinet";
const char kMemberOutput[] = "\x01" "member";

// What libmspack sees as an mspack_file. It carries its context, so reading, writing, seeking and
// closing do not depend on activeContext.
struct CabFile {
    FdiContext* context;
    INT_PTR handle;
    bool owned;  // opened here, closed here
    bool member; // the member being written
};

// The context whose call is running on this thread. libmspack hands some
// calls a copy of the system record, so the record cannot lead back to it.
thread_local FdiContext* activeContext = nullptr;

// Sets the active context for a scope and puts the former one back, so a callback that uses
// another FDI context on the same thread returns to the right one.
struct ActiveContext {
    explicit ActiveContext(FdiContext* c) : previous(activeContext) { activeContext = c; }
    ~ActiveContext() { activeContext = previous; }
    FdiContext* previous;
};

FdiContext* contextOf(mspack_system*)
{
    return activeContext;
}

mspack_file* openFile(mspack_system* self, const char* name, int mode)
{
    // The handle starts at 0, which the check below treats as failure, so a reserved name in the
    // wrong mode, or an ordinary path opened for writing, yields null without reaching the
    // caller's open.
    FdiContext* c = contextOf(self);
    CabFile file{c, 0, false, false};
    if (std::strcmp(name, kBorrowedCabinet) == 0 && mode == MSPACK_SYS_OPEN_READ) {
        file.handle = c->borrowedCabinet;
    } else if (std::strcmp(name, kMemberOutput) == 0 && mode == MSPACK_SYS_OPEN_WRITE) {
        file.handle = c->memberFile;
        file.member = true;
    } else if (mode == MSPACK_SYS_OPEN_READ && name[0] != '\x01') {
        file.handle = c->open(const_cast<char*>(name), O_RDONLY, 0);
        file.owned = true;
    }
    if (file.handle == 0 || file.handle == -1)
        return nullptr;
    // Uses nothrow new because an exception must not pass through libmspack's C code. A handle
    // opened above is closed again on failure; a borrowed one is left to its owner.
    CabFile* made = new (std::nothrow) CabFile(file);
    if (!made && file.owned)
        c->close(file.handle);
    return reinterpret_cast<mspack_file*>(made);
}

void closeFile(mspack_file* handle)
{
    CabFile* file = reinterpret_cast<CabFile*>(handle);
    if (!file)
        return;
    // The borrowed cabinet and the member output stay open here: the first is still the caller's,
    // and the second is needed for the close notification in FDICopy.
    if (file->owned)
        file->context->close(file->handle);
    delete file;
}

int readFile(mspack_file* handle, void* buffer, int bytes)
{
    CabFile* file = reinterpret_cast<CabFile*>(handle);
    if (bytes < 0)
        return -1;
    // The callback answers an unsigned count with -1 for failure; a count above the request is
    // refused as well, since libmspack would take that many bytes of the buffer as filled.
    const UINT got = file->context->read(file->handle, buffer, static_cast<UINT>(bytes));
    if (got == static_cast<UINT>(-1) || got > static_cast<UINT>(bytes))
        return -1;
    return static_cast<int>(got);
}

int writeFile(mspack_file* handle, void* buffer, int bytes)
{
    CabFile* file = reinterpret_cast<CabFile*>(handle);
    FdiContext* c = file->context;
    // Output beyond the declared length is refused before it reaches the caller. With a length of
    // 10, a write of 8 leaves 2, and a following write of 4 fails.
    if (bytes < 0 || !file->member || static_cast<uint64_t>(bytes) > c->memberLeft)
        return -1;
    const UINT wrote = c->write(file->handle, buffer, static_cast<UINT>(bytes));
    if (wrote != static_cast<UINT>(bytes))
        return -1;
    c->memberLeft -= static_cast<uint64_t>(bytes);
    return bytes;
}

int seekFile(mspack_file* handle, off_t offset, int mode)
{
    CabFile* file = reinterpret_cast<CabFile*>(handle);
    const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
    // The caller's seek answers the new position, while libmspack expects 0 for success.
    return file->context->seek(file->handle, static_cast<long>(offset), whence) == -1 ? -1 : 0;
}

off_t tellFile(mspack_file* handle)
{
    CabFile* file = reinterpret_cast<CabFile*>(handle);
    return file->context->seek(file->handle, 0, SEEK_CUR);
}

void message(mspack_file*, const char*, ...) {}

// Blocks from the caller's allocator carry their context in front, since
// libmspack frees without naming one.
constexpr size_t kBlockHeader = 16;

void* allocate(mspack_system* self, size_t bytes)
{
    FdiContext* c = contextOf(self);
    // The caller's allocator takes a 32-bit size, so a request that would wrap once the header is
    // added fails here instead of returning a small block.
    if (bytes > 0xFFFFFFFFu - kBlockHeader)
        return nullptr;
    char* block = static_cast<char*>(c->alloc(static_cast<ULONG>(bytes + kBlockHeader)));
    if (!block)
        return nullptr;
    std::memcpy(block, &c, sizeof c);
    // The header is 16 bytes although a pointer needs fewer, so a block the caller aligned to 16
    // stays so aligned for libmspack.
    return block + kBlockHeader;
}

void release(void* memory)
{
    if (!memory)
        return;
    // Steps back to the start of the caller's block and reads the context stored there by
    // allocate. Only pointers that came from allocate may be passed.
    char* block = static_cast<char*>(memory) - kBlockHeader;
    FdiContext* c;
    std::memcpy(&c, block, sizeof c);
    c->free(block);
}

void copy(void* from, void* to, size_t bytes)
{
    // The arguments run from source to destination, the reverse of memmove.
    std::memmove(to, from, bytes);
}

// Records an error for the caller, if it gave an ERF. The record is kept by pointer, so it must
// live as long as the context.
void fail(FdiContext* c, int operation)
{
    if (!c->erf)
        return;
    c->erf->erfOper = operation;
    c->erf->erfType = 0;
    c->erf->fError = TRUE;
}

// Libmspack errors without a case of their own, read and seek failures among them, count as a
// corrupt cabinet.
int errorOf(int mspackError)
{
    switch (mspackError) {
    case MSPACK_ERR_OPEN:
        return FDIERROR_CABINET_NOT_FOUND;
    case MSPACK_ERR_SIGNATURE:
        return FDIERROR_NOT_A_CABINET;
    case MSPACK_ERR_NOMEMORY:
        return FDIERROR_ALLOC_FAIL;
    case MSPACK_ERR_WRITE:
        return FDIERROR_TARGET_FILE;
    default:
        return FDIERROR_CORRUPT_CABINET;
    }
}

// The cabinet's date and time fields in the DOS format.
USHORT dosDate(const mscabd_file& f)
{
    // Years count from 1980 and earlier ones are raised to it. 15 March 2024 gives 44 << 9 | 3 <<
    // 5 | 15 = 0x586F.
    const int year = f.date_y - 1980;
    return static_cast<USHORT>(((year < 0 ? 0 : year) << 9) | ((static_cast<unsigned char>(f.date_m) & 15) << 5)
                               | (static_cast<unsigned char>(f.date_d) & 31));
}

USHORT dosTime(const mscabd_file& f)
{
    // Seconds are stored halved, so odd ones round down: 13:45:30 and 13:45:31 both give 13 << 11
    // | 45 << 5 | 15 = 0x6DAF.
    return static_cast<USHORT>(((static_cast<unsigned char>(f.time_h) & 31) << 11)
                               | ((static_cast<unsigned char>(f.time_m) & 63) << 5)
                               | ((static_cast<unsigned char>(f.time_s) >> 1) & 31));
}

USHORT folderIndex(const mscabd_cabinet& cab, const mscabd_folder* folder)
{
    // The position in the cabinet's linked list, counted from 0; a folder that is not in the list
    // also answers 0.
    USHORT index = 0;
    for (const mscabd_folder* f = cab.folders; f; f = f->next, ++index) {
        if (f == folder)
            return index;
    }
    return 0;
}

// A cabinet header's size: a shorter file is not a cabinet at all.
constexpr long kHeaderBytes = 36;

// Why the cabinet could not be opened: libmspack reports a file too short
// for a header as a failed read.
int openFailure(FdiContext* c, INT_PTR file)
{
    // Read before the seek callback runs, and meaningful only straight after the failed open. A
    // file of 20 bytes is thus no cabinet, while a read error in one of 36 bytes or more counts as
    // corrupt.
    const int error = c->decompressor->last_error(c->decompressor);
    if (error == MSPACK_ERR_READ && file != 0 && file != -1) {
        const long end = c->seek(file, 0, SEEK_END);
        if (end >= 0 && end < kHeaderBytes)
            return FDIERROR_NOT_A_CABINET;
    }
    return errorOf(error);
}

int openFailure(FdiContext* c, const std::string& path)
{
    if (c->decompressor->last_error(c->decompressor) != MSPACK_ERR_READ)
        return openFailure(c, INT_PTR(0));
    // The failed open left no handle to measure, so the file is opened once more for its size. If
    // that fails too, the other overload skips the measuring.
    const INT_PTR file = c->open(const_cast<char*>(path.c_str()), O_RDONLY, 0);
    const int error = openFailure(c, file);
    if (file != 0 && file != -1)
        c->close(file);
    return error;
}

// Whether the member list keeps to the caps.
bool withinCaps(const mscabd_cabinet& cab)
{
    // Works on the lengths the cabinet declares, before anything is extracted. Since writeFile
    // holds each member to its declared length, the caps also bound what is written.
    size_t members = 0;
    uint64_t total = 0;
    for (const mscabd_file* f = cab.files; f; f = f->next) {
        if (++members > kMaxCabinetMembers || f->length > kMaxCabinetMemberBytes)
            return false;
        total += f->length;
    }
    return total <= kMaxCabinetTotalBytes;
}

} // namespace

HFDI FDICreate(PFNALLOC alloc, PFNFREE free, PFNOPEN open, PFNREAD read, PFNWRITE write, PFNCLOSE close,
               PFNSEEK seek, int, ERF* erf)
{
    if (!alloc || !free || !open || !read || !write || !close || !seek) {
        if (erf) {
            erf->erfOper = FDIERROR_ALLOC_FAIL;
            erf->erfType = 0;
            erf->fError = TRUE;
        }
        return nullptr;
    }
    void* memory = alloc(sizeof(FdiContext));
    if (!memory) {
        if (erf) {
            erf->erfOper = FDIERROR_ALLOC_FAIL;
            erf->erfType = 0;
            erf->fError = TRUE;
        }
        return nullptr;
    }
    // Built in place in the caller's memory, so it ends with an explicit destructor call and the
    // caller's free, not with delete.
    FdiContext* c = new (memory) FdiContext;
    c->alloc = alloc;
    c->free = free;
    c->open = open;
    c->read = read;
    c->write = write;
    c->close = close;
    c->seek = seek;
    c->erf = erf;
    // Must come before the decompressor is created, as libmspack already allocates through the
    // system record then.
    ActiveContext active(c);
    mspack_system& s = c->system;
    s.open = openFile;
    s.close = closeFile;
    s.read = readFile;
    s.write = writeFile;
    s.seek = seekFile;
    s.tell = tellFile;
    s.message = message;
    s.alloc = allocate;
    s.free = release;
    s.copy = copy;
    s.null_ptr = nullptr;
    c->decompressor = mspack_create_cab_decompressor(&s);
    if (!c->decompressor) {
        fail(c, FDIERROR_ALLOC_FAIL);
        c->~FdiContext();
        free(memory);
        return nullptr;
    }
    return c;
}

BOOL FDIIsCabinet(HFDI context, INT_PTR file, FDICABINETINFO* info)
{
    FdiContext* c = static_cast<FdiContext*>(context);
    if (!c || file == 0 || file == -1 || !info)
        return FALSE;
    ActiveContext active(c);
    // The caller's handle may stand anywhere, and libmspack reads the header from the current
    // position.
    if (c->seek(file, 0, SEEK_SET) == -1) {
        fail(c, FDIERROR_CORRUPT_CABINET);
        return FALSE;
    }
    c->borrowedCabinet = file;
    mscabd_cabinet* cab = c->decompressor->open(c->decompressor, kBorrowedCabinet);
    // Cleared at once, so that the reserved name opens nothing outside this call.
    c->borrowedCabinet = 0;
    if (!cab) {
        fail(c, openFailure(c, file));
        return FALSE;
    }
    // Reached only with a readable cabinet; on failure the caller's record is left untouched.
    std::memset(info, 0, sizeof *info);
    info->cbCabinet = static_cast<long>(cab->length);
    for (const mscabd_folder* f = cab->folders; f; f = f->next)
        ++info->cFolders;
    for (const mscabd_file* f = cab->files; f; f = f->next)
        ++info->cFiles;
    info->setID = cab->set_id;
    info->iCabinet = cab->set_index;
    info->fReserve = (cab->flags & MSCAB_HDR_RESV) ? TRUE : FALSE;
    info->hasprev = (cab->flags & MSCAB_HDR_PREVCAB) ? TRUE : FALSE;
    info->hasnext = (cab->flags & MSCAB_HDR_NEXTCAB) ? TRUE : FALSE;
    c->decompressor->close(c->decompressor, cab);
    return TRUE;
}

BOOL FDICopy(HFDI context, char* cabinetName, char* cabinetPath, int, PFNFDINOTIFY notify, void*,
             void* userValue)
{
    FdiContext* c = static_cast<FdiContext*>(context);
    if (!c || !notify)
        return FALSE;
    ActiveContext active(c);
    // libmspack keeps this name to open the cabinet again while extracting.
    const std::string path = std::string(cabinetPath ? cabinetPath : "") + (cabinetName ? cabinetName : "");
    if (path.empty() || path[0] == '\x01') {
        fail(c, FDIERROR_CABINET_NOT_FOUND);
        return FALSE;
    }
    mscab_decompressor* d = c->decompressor;
    mscabd_cabinet* cab = d->open(d, path.c_str());
    if (!cab) {
        fail(c, openFailure(c, path));
        return FALSE;
    }
    // A cabinet that continues from or into another one is refused as a whole, before any
    // notification.
    if (cab->flags & (MSCAB_HDR_PREVCAB | MSCAB_HDR_NEXTCAB)) {
        d->close(d, cab);
        fail(c, FDIERROR_UNKNOWN_CABINET_VERSION);
        return FALSE;
    }
    if (!withinCaps(*cab)) {
        d->close(d, cab);
        fail(c, FDIERROR_TARGET_FILE);
        return FALSE;
    }

    char empty[] = "";
    std::string folder(cabinetPath ? cabinetPath : "");
    FDINOTIFICATION n{};
    n.psz1 = empty;
    n.psz2 = empty;
    // The notification takes writable strings, so it gets the local copy and not the caller's
    // pointer; the copy lasts until this function returns.
    n.psz3 = &folder[0];
    n.pv = userValue;
    n.setID = cab->set_id;
    n.iCabinet = cab->set_index;
    if (notify(fdintCABINET_INFO, &n) == -1) {
        d->close(d, cab);
        fail(c, FDIERROR_USER_ABORT);
        return FALSE;
    }

    BOOL result = TRUE;
    for (mscabd_file* f = cab->files; f && result; f = f->next) {
        // Starts from a cleared record, so nothing the notification wrote for the previous member
        // carries over.
        n = FDINOTIFICATION{};
        n.cb = static_cast<long>(f->length);
        n.psz1 = f->filename;
        n.pv = userValue;
        n.date = dosDate(*f);
        n.time = dosTime(*f);
        n.attribs = static_cast<USHORT>(f->attribs);
        n.setID = cab->set_id;
        n.iCabinet = cab->set_index;
        n.iFolder = folderIndex(*cab, f->folder);
        // The answer decides the member's fate: -1 stops the copy, 0 skips the member, and any
        // other value is the handle to write it to.
        const INT_PTR target = notify(fdintCOPY_FILE, &n);
        if (target == -1) {
            fail(c, FDIERROR_USER_ABORT);
            result = FALSE;
            break;
        }
        if (target == 0)
            continue;
        c->memberFile = target;
        c->memberLeft = f->length;
        const int error = d->extract(d, f, kMemberOutput);
        c->memberFile = 0;
        // Libmspack's success is not enough: the count must also have reached zero.
        if (error != MSPACK_ERR_OK || c->memberLeft != 0) {
            // The member is not complete: its handle is closed here, as the
            // notification will not hear of it again.
            c->close(target);
            fail(c, error != MSPACK_ERR_OK ? errorOf(error) : FDIERROR_CORRUPT_CABINET);
            result = FALSE;
            break;
        }
        // The record still holds the name, date and time set above, for the caller to apply as it
        // closes the file. The handle is left to the notification from here on, whatever it
        // answers.
        n.hf = target;
        // The executable bit travels in cb as 1 or 0, and the UTF name mark is dropped, so neither
        // shows up as a file attribute.
        n.attribs = static_cast<USHORT>(f->attribs & ~(_A_NAME_IS_UTF | _A_EXEC));
        n.cb = (f->attribs & _A_EXEC) ? 1 : 0;
        if (!notify(fdintCLOSE_FILE_INFO, &n)) {
            fail(c, FDIERROR_USER_ABORT);
            result = FALSE;
        }
    }
    // Every way out of the loop leads here, so the cabinet is closed once. Members finished before
    // a failure are not undone.
    d->close(d, cab);
    return result;
}

BOOL FDIDestroy(HFDI context)
{
    FdiContext* c = static_cast<FdiContext*>(context);
    if (!c)
        return FALSE;
    {
        // The inner scope ends before the context is freed. The context must still be whole here,
        // since destroying the decompressor releases its blocks through the caller's free.
        ActiveContext active(c);
        mspack_destroy_cab_decompressor(c->decompressor);
    }
    // Copied out first, because the context that holds the pointer is gone when it is called.
    PFNFREE free = c->free;
    c->~FdiContext();
    free(c);
    return TRUE;
}

} // namespace tesvara::shim
