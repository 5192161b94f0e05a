/*
 * Creates system objects by comparing the class id with the one known class, after refusing a null
 * out pointer and any outer object.
 */
#include "platform/shim/com/SystemClasses.h"

#include "platform/shim/ddraw/DirectDraw.h"

namespace tesvara::shim {

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (clsid == CLSID_DirectDraw7)
        return createDirectDraw7(iid, object);
    return REGDB_E_CLASSNOTREG;
}

} // namespace tesvara::shim
