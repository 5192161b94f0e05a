#pragma once

// The class object of one of the module's classes. All four behave alike and
// differ only in the function that makes their objects.

#include "platform/shim/com/ClassFactory.h"
#include "platform/shim/com/RefCount.h"

namespace tesvara {

using shim::HRESULT;
using shim::IUnknown;
using shim::REFIID;
using shim::ULONG;

class CClassFactory final : public shim::IClassFactory {
public:
    // Makes a new object and answers its QueryInterface(iid, object); the
    // object is gone again when that fails. E_OUTOFMEMORY when it cannot be
    // allocated.
    typedef HRESULT (*Creator)(REFIID iid, void** object);

    // The count starts at 0: the first QueryInterface holds the factory.
    explicit CClassFactory(Creator create) : create_(create) {}

    // IUnknown and IClassFactory.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // Aggregation is refused (CLASS_E_NOAGGREGATION).
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    // E_NOTIMPL: the module stays loaded for the life of the process anyway.
    HRESULT LockServer(shim::BOOL lock) override;

private:
    ~CClassFactory() = default;

    const Creator create_;
    shim::RefCount refs_;
};

} // namespace tesvara
