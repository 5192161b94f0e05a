#pragma once

// The small services of the platform layer beside the portable ones of
// PlatformServices.h: system and browser tests, GUIDs, the module, files and
// local time texts.

#include "core/utils/PlatformServices.h"

#include <string>
#include <vector>

namespace boost {
class thread;
}

namespace tesvara {

namespace shim {
class IUnknown;
}
class AudioStreamWin;

// Starts the feeder thread of a sound stream; null when no thread can be
// started. The caller joins and deletes it.
boost::thread* startAudioThread(void (*function)(AudioStreamWin*), AudioStreamWin* stream);

// This platform reports a system newer than both.
bool isVistaOrLater();
bool isXpSp2OrLater();
// The rule of isXpSp2OrLater for a system version: above 5 yes; 5 when the
// service pack is neither empty nor "Service Pack 1" (any case); below 5 no.
bool isXpSp2OrLaterVersion(unsigned majorVersion, const std::wstring& servicePack);
// Makes the two tests above answer for another system version (6 and no
// service pack is what this platform reports).
void setSystemVersionForTesting(unsigned majorVersion, const std::wstring& servicePack);
// Whether the browser runs this process in protected mode; cached for the
// process after the first answer.
bool isProtectedModeProcess();
// 6 or 7 from the first character of the browser's "Version" value
// (HKEY_LOCAL_MACHINE "SOFTWARE\Microsoft\Internet Explorer"), else 0.
int getIeMajorVersion();
// The file name (without folders) of the running program.
bool getProcessImageName(std::wstring& name);
// Whether two interface pointers reach one object, by the objects' identity
// (their IUnknown): false when either is null or cannot give it.
bool isSameComObject(shim::IUnknown* first, shim::IUnknown* second);

// The loaded module holding this code, and its absolute file path (empty
// when unknown).
void* getModuleInstance();
std::wstring getModuleFileName();

bool fileExists(const std::wstring& path);

// Local time in the fixed 24-character layout "Wed Aug 04 21:05:00 2027".
std::wstring formatLocalTime(double seconds);

} // namespace tesvara
