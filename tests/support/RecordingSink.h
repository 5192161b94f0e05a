#pragma once

// An IDispatch event sink for tests: it records every Invoke (id and copies
// of the positional arguments, last argument first as passed) and may run a
// hook inside the call. Its count is observable, so tests can see leaks and
// early releases.

#include "platform/shim/com/Dispatch.h"

#include <boost/function.hpp>

#include <atomic>
#include <vector>

namespace tesvara::test {

class RecordingSink final : public shim::IDispatch {
public:
    struct Call {
        shim::DISPID id;
        std::vector<shim::VARIANT> args;
    };

    // Starts with one reference, the creator's.
    RecordingSink() = default;

    shim::HRESULT QueryInterface(shim::REFIID iid, void** object) override
    {
        if (!object)
            return shim::E_POINTER;
        if (iid == shim::IID_IUnknown || (iid == shim::IID_IDispatch && answersDispatch)) {
            *object = static_cast<shim::IDispatch*>(this);
            AddRef();
            return shim::S_OK;
        }
        *object = nullptr;
        return shim::E_NOINTERFACE;
    }
    shim::ULONG AddRef() override { return ++refs_; }
    shim::ULONG Release() override
    {
        const shim::ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    shim::HRESULT GetTypeInfoCount(shim::UINT*) override { return shim::E_NOTIMPL; }
    shim::HRESULT GetTypeInfo(shim::UINT, shim::LCID, shim::ITypeInfo**) override { return shim::E_NOTIMPL; }
    shim::HRESULT GetIDsOfNames(shim::REFIID, shim::LPOLESTR*, shim::UINT, shim::LCID, shim::DISPID*) override
    {
        return shim::E_NOTIMPL;
    }
    shim::HRESULT Invoke(shim::DISPID id, shim::REFIID, shim::LCID, shim::WORD, shim::DISPPARAMS* params,
                         shim::VARIANT*, shim::EXCEPINFO*, shim::UINT*) override
    {
        Call call{id, {}};
        for (shim::UINT i = 0; params && i < params->cArgs; ++i) {
            shim::VARIANT copy;
            shim::VariantInit(&copy);
            shim::VariantCopy(&copy, &params->rgvarg[i]);
            call.args.push_back(copy);
        }
        calls.push_back(std::move(call));
        if (onInvoke)
            onInvoke(id);
        return shim::S_OK;
    }

    shim::ULONG refs() const { return refs_; }

    bool answersDispatch = true;
    std::vector<Call> calls;
    boost::function<void(shim::DISPID)> onInvoke;

private:
    ~RecordingSink()
    {
        for (Call& call : calls)
            for (shim::VARIANT& arg : call.args)
                shim::VariantClear(&arg);
    }

    std::atomic<shim::ULONG> refs_{1};
};

} // namespace tesvara::test
