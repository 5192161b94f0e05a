#pragma once

// The module's entry points: the class objects, registration and the
// functions other programs call by name. These are the only symbols the
// module exports; the rest of it is built with hidden visibility.

#include "platform/shim/com/Guid.h"

#define TESVARA_EXPORT extern "C" __attribute__((visibility("default")))

// The class object of the helper object, the context object, the button
// handler or the updater, as interface iid; CLASS_E_CLASSNOTAVAILABLE for
// any other class.
TESVARA_EXPORT tesvara::shim::HRESULT DllGetClassObject(tesvara::shim::REFCLSID clsid,
                                                        tesvara::shim::REFIID iid, void** object);
// Always S_FALSE: the program's thread and the process-wide objects live in
// the module, so it stays loaded for the life of the process.
TESVARA_EXPORT tesvara::shim::HRESULT DllCanUnloadNow();
// Writes the registration of the helper object, the context object and the
// toolbar button; the first failure, else S_OK. Keys written before a
// failure stay.
TESVARA_EXPORT tesvara::shim::HRESULT DllRegisterServer();
// Removes every key DllRegisterServer writes; always S_OK.
TESVARA_EXPORT tesvara::shim::HRESULT DllUnregisterServer();
// Whether a URL (UTF-8) belongs to the product's own sites (see
// isPrivilegedUrl); false for null.
TESVARA_EXPORT bool HalvoranIsPrivilegedURL(const char* url);
// Opens the viewer on the syndication feed at feedUrl and, when itemKey and
// itemValue are both given, selects the item whose property itemKey equals
// itemValue ("uid": its id). The texts are UTF-8; a null one counts as
// empty. Any thread: the launch is posted to the program's thread.
TESVARA_EXPORT void HalvoranLaunchFromFeed(const char* feedUrl, const char* itemKey,
                                           const char* itemValue);
// Stores the render-mode preference "EffectsMode" (UTF-8) and answers the
// store's result (false for null). Runs on the program's thread, waiting
// for it when called from another one.
TESVARA_EXPORT bool HalvoranSetEffectsMode(const char* mode);

namespace tesvara {

// The module lock count: raised by each helper object made and lowered by
// each one destroyed. It is kept, and decides nothing.
void lockModule();
void unlockModule();
long moduleLockCount();

} // namespace tesvara
