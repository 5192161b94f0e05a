#pragma once

// The interface through which a container hands an object its site (for a
// browser's helper objects and buttons: the browser).

#include "platform/shim/com/Unknown.h"

namespace tesvara::shim {

// {FC4801A3-2BA9-11CF-A229-00AA003D7352}
constexpr IID IID_IObjectWithSite = {0xFC4801A3, 0x2BA9, 0x11CF, {0xA2, 0x29, 0x00, 0xAA, 0x00, 0x3D, 0x73, 0x52}};

class IObjectWithSite : public IUnknown {
public:
    // A null site tells the object to let go of the one it holds.
    virtual HRESULT SetSite(IUnknown* site) = 0;
    // The site's interface iid; E_FAIL with null when there is no site.
    virtual HRESULT GetSite(REFIID iid, void** site) = 0;

protected:
    ~IObjectWithSite() = default;
};

} // namespace tesvara::shim
