/*
 * Makes objects of one class through the creator function it was given, which both allocates the
 * object and answers the interface query. The factory counts its own references and deletes itself
 * when the last one goes.
 */
#include "platform/ie/CClassFactory.h"

namespace tesvara {

using namespace shim;

HRESULT CClassFactory::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CClassFactory::AddRef()
{
    return refs_.addRef();
}

ULONG CClassFactory::Release()
{
    const ULONG count = refs_.release();
    if (count == 0)
        delete this;
    return count;
}

HRESULT CClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The output is already null here, so a refusal leaves no stale pointer.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return create_(iid, object);
}

HRESULT CClassFactory::LockServer(BOOL)
{
    return E_NOTIMPL;
}

} // namespace tesvara
