#pragma once

// Reaching a service of a container (by service id) from one of its objects.

#include "platform/shim/com/Unknown.h"

namespace tesvara::shim {

// {6D5140C1-7436-11CE-8034-00AA006009FA}
constexpr IID IID_IServiceProvider = {0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};

class IServiceProvider : public IUnknown {
public:
    // The interface iid of the service; E_NOINTERFACE when the service does
    // not offer it, E_FAIL (or another failure) when there is no such
    // service. *object is null on failure.
    virtual HRESULT QueryService(REFGUID service, REFIID iid, void** object) = 0;

protected:
    ~IServiceProvider() = default;
};

} // namespace tesvara::shim
