#pragma once

// Commands a container sends to an object (a toolbar button's handler): it
// asks for their state, then executes one.

#include "platform/shim/com/Variant.h"
#include "platform/shim/com/Unknown.h"

namespace tesvara::shim {

// {B722BCCB-4E68-101B-A2BC-00AA00404770}
constexpr IID IID_IOleCommandTarget = {0xB722BCCB, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};

// Command state flags.
constexpr DWORD OLECMDF_SUPPORTED = 0x1;
constexpr DWORD OLECMDF_ENABLED = 0x2;
constexpr DWORD OLECMDF_LATCHED = 0x4;
constexpr DWORD OLECMDF_NINCHED = 0x8;

// One command whose state QueryStatus fills in.
struct OLECMD {
    ULONG cmdID;
    DWORD cmdf;
};

// The name or status text of a command, for containers that show one.
struct OLECMDTEXT {
    DWORD cmdtextf;
    ULONG cwActual;
    ULONG cwBuf;
    wchar_t rgwz[1];
};

class IOleCommandTarget : public IUnknown {
public:
    // Fills in the flags of count commands of a group (null for the standard
    // group); text, when not null, may receive a text of the first one.
    virtual HRESULT QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) = 0;
    // Runs one command; in and out may be null.
    virtual HRESULT Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) = 0;

protected:
    ~IOleCommandTarget() = default;
};

} // namespace tesvara::shim
