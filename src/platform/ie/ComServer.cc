/*
 * Hands out the class objects through which COM clients make the module's objects, and keeps the
 * module lock count. A requested class id is looked up in a fixed table, and the creator found
 * there goes into a new class factory, which is returned as the interface asked for.
 */
#include "platform/ie/ComServer.h"

#include "platform/ie/CClassFactory.h"
#include "platform/ie/CLaunchButtonHandler.h"
#include "platform/ie/CTesvaraBho.h"
#include "platform/ie/CTesvaraContext.h"
#include "platform/ie/CUpdate.h"
#include "platform/ie/ClassIds.h"

#include <atomic>
#include <new>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

// Atomic so that helper objects made and destroyed on different threads do not lose a step of the
// count.
std::atomic<long> moduleLocks{0};

struct ServedClass {
    const CLSID* clsid;
    CClassFactory::Creator create;
};

// A class can be had through DllGetClassObject only if it has a row here, pairing its id with the
// function that makes it.
const ServedClass kServedClasses[] = {
    {&CLSID_TesvaraBho, &CTesvaraBho::create},
    {&CLSID_TesvaraContext, &CTesvaraContext::create},
    {&CLSID_LaunchButtonHandler, &CLaunchButtonHandler::create},
    {&CLSID_TesvaraUpdater, &CUpdate::create},
};

} // namespace

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The result is already null here, so an unknown class or a failed allocation leaves the
    // caller no stale pointer.
    for (const ServedClass& served : kServedClasses) {
        if (*served.clsid != clsid)
            continue;
        CClassFactory* factory = new (std::nothrow) CClassFactory(served.create);
        if (!factory)
            return E_OUTOFMEMORY;
        // Held across the query so that a refused interface frees the
        // factory instead of leaking it.
        factory->AddRef();
        const HRESULT hr = factory->QueryInterface(iid, object);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow()
{
    return S_FALSE;
}

namespace tesvara {

void lockModule()
{
    ++moduleLocks;
}

void unlockModule()
{
    --moduleLocks;
}

long moduleLockCount()
{
    return moduleLocks.load();
}

} // namespace tesvara
