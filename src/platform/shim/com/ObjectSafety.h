#pragma once

// How a scriptable object tells its container whether scripts on the page
// may call it and hand it data.

#include "platform/shim/com/Unknown.h"

namespace tesvara::shim {

// {CB5BDC81-93C1-11CF-8F20-00805F2CD064}
constexpr IID IID_IObjectSafety = {0xCB5BDC81, 0x93C1, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};

// Safety option bits.
constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_CALLER = 0x1;
constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_DATA = 0x2;
constexpr DWORD INTERFACE_USES_DISPEX = 0x4;
constexpr DWORD INTERFACE_USES_SECURITY_MANAGER = 0x8;

class IObjectSafety : public IUnknown {
public:
    // The options the object supports and those in force for interface iid.
    virtual HRESULT GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) = 0;
    // Asks for the options under mask to be set as in enabled; a failure
    // means the object may not be used so.
    virtual HRESULT SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) = 0;

protected:
    ~IObjectSafety() = default;
};

} // namespace tesvara::shim
