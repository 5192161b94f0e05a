#pragma once

// Cabinet decompression in the shape of the system's FDI calls, over
// libmspack. The caller hands in its memory and file functions; the
// decompressor reads the cabinet and writes members only through them, and
// reports each member to the caller's notification function, which opens
// the member's destination (or skips it) and closes it again.
//
// What differs: only single cabinets are read (a cabinet that continues in
// another is refused with FDIERROR_UNKNOWN_CABINET_VERSION, so
// fdintPARTIAL_FILE and fdintNEXT_CABINET never come); encrypted members are
// not known; and before any member is reported, the whole member list is
// checked against kMaxCabinetMembers, kMaxCabinetMemberBytes and
// kMaxCabinetTotalBytes, so an oversized cabinet fails with
// FDIERROR_TARGET_FILE without writing anything. The names handed to the notification are the cabinet's own: the
// caller makes its paths from them with joinMemberPath (MemberPath.h).

#include "platform/shim/base/WinTypes.h"

#include <cstddef>

namespace tesvara::shim {

constexpr size_t kMaxCabinetMembers = 4096;
constexpr uint32_t kMaxCabinetMemberBytes = 256u << 20;
constexpr uint64_t kMaxCabinetTotalBytes = 1u << 30;

typedef void* HFDI;

// Error record of the decompressor.
struct ERF {
    int erfOper; // an FDIERROR value
    int erfType; // the C library's errno, when it matters
    BOOL fError;
};

enum FDIERROR {
    FDIERROR_NONE = 0,
    FDIERROR_CABINET_NOT_FOUND = 1,
    FDIERROR_NOT_A_CABINET = 2,
    FDIERROR_UNKNOWN_CABINET_VERSION = 3,
    FDIERROR_CORRUPT_CABINET = 4,
    FDIERROR_ALLOC_FAIL = 5,
    FDIERROR_BAD_COMPR_TYPE = 6,
    FDIERROR_MDI_FAIL = 7,
    FDIERROR_TARGET_FILE = 8,
    FDIERROR_RESERVE_MISMATCH = 9,
    FDIERROR_WRONG_CABINET = 10,
    FDIERROR_USER_ABORT = 11,
};

// The processor value of FDICreate; any is accepted.
constexpr int cpuUNKNOWN = -1;
constexpr int cpu80286 = 0;
constexpr int cpu80386 = 1;

// Memory and file functions, shaped like the C library's malloc, free and
// low-level open, read, write, close and lseek. File handles are the
// caller's; 0 and -1 are never valid handles (-1 is the open failure).
typedef void* (*PFNALLOC)(ULONG cb);
typedef void (*PFNFREE)(void* memory);
typedef INT_PTR (*PFNOPEN)(char* path, int openFlags, int mode);
typedef UINT (*PFNREAD)(INT_PTR file, void* buffer, UINT count);
typedef UINT (*PFNWRITE)(INT_PTR file, void* buffer, UINT count);
typedef int (*PFNCLOSE)(INT_PTR file);
typedef long (*PFNSEEK)(INT_PTR file, long offset, int whence);

struct FDICABINETINFO {
    long cbCabinet; // total length of the cabinet file
    USHORT cFolders;
    USHORT cFiles;
    USHORT setID;
    USHORT iCabinet; // number of the cabinet in its set
    BOOL fReserve;   // the cabinet has reserved areas
    BOOL hasprev;
    BOOL hasnext;
};

enum FDINOTIFICATIONTYPE {
    fdintCABINET_INFO = 0,
    fdintPARTIAL_FILE = 1,
    fdintCOPY_FILE = 2,
    fdintCLOSE_FILE_INFO = 3,
    fdintNEXT_CABINET = 4,
    fdintENUMERATE = 5,
};

// What a notification carries:
//   fdintCABINET_INFO: psz1 the next cabinet's name (empty), psz2 its disk
//     (empty), psz3 the cabinet path given to FDICopy; setID and iCabinet.
//   fdintCOPY_FILE: psz1 the member's name in the cabinet, cb its length,
//     date, time (DOS format, local time) and attribs. Answer a handle to
//     write it to, 0 to skip it, or -1 to stop the copy.
//   fdintCLOSE_FILE_INFO: psz1 the member's name, hf the handle answered
//     for it (the callback closes it), date, time, attribs (without the
//     UTF-8 name bit), cb 1 when the member asks to be run after extraction
//     (never done here). Answer TRUE, or FALSE to stop the copy.
struct FDINOTIFICATION {
    long cb;
    char* psz1;
    char* psz2;
    char* psz3;
    void* pv; // the caller's value given to FDICopy
    INT_PTR hf;
    USHORT date;
    USHORT time;
    USHORT attribs;
    USHORT setID;
    USHORT iCabinet;
    USHORT iFolder;
    int fdie;
};

typedef INT_PTR (*PFNFDINOTIFY)(FDINOTIFICATIONTYPE type, FDINOTIFICATION* notification);

// Member attributes.
constexpr USHORT _A_RDONLY = 0x01;
constexpr USHORT _A_HIDDEN = 0x02;
constexpr USHORT _A_SYSTEM = 0x04;
constexpr USHORT _A_ARCH = 0x20;
constexpr USHORT _A_EXEC = 0x40;
constexpr USHORT _A_NAME_IS_UTF = 0x80;

// A context, or null with the reason in *erf (FDIERROR_ALLOC_FAIL).
HFDI FDICreate(PFNALLOC alloc, PFNFREE free, PFNOPEN open, PFNREAD read, PFNWRITE write, PFNCLOSE close,
               PFNSEEK seek, int cpuType, ERF* erf);
// Whether the open file is a cabinet, with its header in *info. Reads
// through the context's functions from the file's start; the file stays
// open.
BOOL FDIIsCabinet(HFDI context, INT_PTR file, FDICABINETINFO* info);
// Copies every member of the cabinet cabinetPath + cabinetName (the folder
// part ends with its separator), reporting through `notify`. FALSE with the
// reason in the context's ERF when the cabinet cannot be opened or read,
// is refused, a member cannot be written, or the notification stops it.
// flags and decrypt are not used.
BOOL FDICopy(HFDI context, char* cabinetName, char* cabinetPath, int flags, PFNFDINOTIFY notify,
             void* decrypt, void* userValue);
BOOL FDIDestroy(HFDI context);

} // namespace tesvara::shim
