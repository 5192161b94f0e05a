#pragma once

// Extracts every member of a cabinet file into a folder through the
// system's cabinet decompressor.

#include "platform/shim/base/WinTypes.h"

#include <string>

namespace tesvara {

// S_OK when every member was written. Each member lands in the folder under
// its base name, replacing a file of that name (never writing through a
// link), with the cabinet's time as its modification time and without write
// permission when the cabinet marks it read-only. E_OUTOFMEMORY when no
// decompressor can be made, E_ACCESSDENIED (0x80070005) when the cabinet
// cannot be opened, E_FAIL when it is not a cabinet, a member has no usable name or
// cannot be written, or the cabinet is damaged;
// kPathTooLong for a folder of more than 259 characters.
shim::HRESULT extractCabinet(const std::wstring& cabinetPath, const std::wstring& destinationFolder);

} // namespace tesvara
