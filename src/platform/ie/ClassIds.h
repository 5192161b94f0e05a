#pragma once

// The identifiers the module is known by. Registration, DllGetClassObject
// and the type library must agree on them.

#include "platform/shim/com/Guid.h"

namespace tesvara {

using shim::CLSID;
using shim::GUID;

// CTesvaraBho, the browser helper object.
// {BF1E9238-4B57-4A10-81F1-5513706C657C}
constexpr CLSID CLSID_TesvaraBho = {0xBF1E9238, 0x4B57, 0x4A10, {0x81, 0xF1, 0x55, 0x13, 0x70, 0x6C, 0x65, 0x7C}};

// CTesvaraContext, the object pages script.
// {7734CED8-99A0-4DAC-9BC6-44D2F5132B78}
constexpr CLSID CLSID_TesvaraContext = {0x7734CED8, 0x99A0, 0x4DAC, {0x9B, 0xC6, 0x44, 0xD2, 0xF5, 0x13, 0x2B, 0x78}};

// The module's type library "tesvara" and the dual interface of
// CTesvaraContext it describes.
// {10604285-F696-498C-9223-2DD3E076E7BE}
constexpr GUID LIBID_Tesvara = {0x10604285, 0xF696, 0x498C, {0x92, 0x23, 0x2D, 0xD3, 0xE0, 0x76, 0xE7, 0xBE}};
// {80FEE881-F0E4-4F61-A877-6281B5FBD934}
constexpr GUID IID_ITesvaraContext = {0x80FEE881, 0xF0E4, 0x4F61, {0xA8, 0x77, 0x62, 0x81, 0xB5, 0xFB, 0xD9, 0x34}};

// CLaunchButtonHandler, the command target of the toolbar button.
// {A593AC90-A8E3-4927-A56C-4BC556059BE8}
constexpr CLSID CLSID_LaunchButtonHandler = {0xA593AC90, 0xA8E3, 0x4927, {0xA5, 0x6C, 0x4B, 0xC5, 0x56, 0x05, 0x9B, 0xE8}};

// CUpdate, the coclass TesvaraUpdater; served, never registered.
// {42F92872-DBBE-4A48-AE84-9FEAC600FDE6}
constexpr CLSID CLSID_TesvaraUpdater = {0x42F92872, 0xDBBE, 0x4A48, {0xAE, 0x84, 0x9F, 0xEA, 0xC6, 0x00, 0xFD, 0xE6}};

// The toolbar button itself: the name of its key under the browser's
// extensions.
// {2C272942-A492-4322-A3B6-E55BCAB57E43}
constexpr GUID GUID_LaunchButton = {0x2C272942, 0xA492, 0x4322, {0xA3, 0xB6, 0xE5, 0x5B, 0xCA, 0xB5, 0x7E, 0x43}};

// The browser's own class of toolbar button extensions.
// {1FBA04EE-3024-11D2-8F1F-0000F87ABD16}
constexpr CLSID CLSID_ToolbarExtension = {0x1FBA04EE, 0x3024, 0x11D2, {0x8F, 0x1F, 0x00, 0x00, 0xF8, 0x7A, 0xBD, 0x16}};

} // namespace tesvara
