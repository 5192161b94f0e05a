#pragma once

// The error information a thread keeps for the last failed late-bound call.

#include "platform/shim/com/Unknown.h"

namespace tesvara::shim {

// {1CF2B120-547D-101B-8E65-08002B2BD119}
constexpr IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// Error information is only kept and handed over here, never read.
class IErrorInfo : public IUnknown {
protected:
    ~IErrorInfo() = default;
};

// Replaces the calling thread's error information (null clears it).
// reserved must be 0.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Hands the thread's error information to the caller and clears it; S_FALSE
// with null when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);

} // namespace tesvara::shim
