#pragma once

// The base of every reference-counted interface. An object answers
// QueryInterface for each interface id it implements, handing out an added
// reference, and deletes itself when Release brings its count to zero.
// boost::intrusive_ptr holds any interface through the two hooks below.

#include "platform/shim/com/ComResults.h"
#include "platform/shim/com/Guid.h"

namespace tesvara::shim {

// {00000000-0000-0000-C000-000000000046}
constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IUnknown {
public:
    // S_OK with an added reference in *object, or E_NOINTERFACE with null;
    // E_POINTER for a null out pointer.
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    // Both return the new count, which callers must not rely on.
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Objects go through Release only.
    ~IUnknown() = default;
};

inline void intrusive_ptr_add_ref(IUnknown* object) { object->AddRef(); }
inline void intrusive_ptr_release(IUnknown* object) { object->Release(); }

} // namespace tesvara::shim
