#pragma once

// The counting and interface answers of an object that offers one interface
// (besides IUnknown) and deletes itself on its last release.

#include "platform/shim/com/RefCount.h"

namespace tesvara::shim {

template <class Interface>
class SingleInterfaceObject : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == interfaceId_) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return refs_.addRef(); }
    ULONG Release() override
    {
        const ULONG count = refs_.release();
        if (count == 0)
            delete this;
        return count;
    }

protected:
    // interfaceId: the id of Interface.
    explicit SingleInterfaceObject(REFIID interfaceId) : interfaceId_(interfaceId) {}
    virtual ~SingleInterfaceObject() = default;

private:
    const IID interfaceId_;
    RefCount refs_;
};

} // namespace tesvara::shim
