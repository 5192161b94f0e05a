#pragma once

// Objects of the classes the system itself provides, made by class id. The
// only such class here is DirectDraw 7 (ddraw/DirectDraw.h).

#include "platform/shim/com/Unknown.h"

namespace tesvara::shim {

constexpr DWORD CLSCTX_ALL = 0x17;
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

// S_OK with the interface in *object; REGDB_E_CLASSNOTREG for a class the
// system does not provide, CLASS_E_NOAGGREGATION with an outer object.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

} // namespace tesvara::shim
