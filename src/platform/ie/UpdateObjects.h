#pragma once

// How the updater's objects are made and how they hand work to the thread
// pool.

#include "platform/shim/base/ThreadPool.h"
#include "platform/shim/com/Unknown.h"

#include <new>

namespace tesvara {

// A new Object's interface iid (the object is gone again when it has none);
// E_OUTOFMEMORY when it cannot be made. Object befriends this function.
template <class Object>
shim::HRESULT createUpdateObject(shim::REFIID iid, void** object)
{
    if (!object)
        return shim::E_POINTER;
    Object* made = new (std::nothrow) Object();
    if (!made) {
        *object = nullptr;
        return shim::E_OUTOFMEMORY;
    }
    made->AddRef();
    const shim::HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
}

// Runs (object->*Work)() in a work item of the thread pool, which keeps the
// object alive with a reference until it has run. E_FAIL when the item
// cannot be queued.
template <class Object, void (Object::*Work)()>
shim::HRESULT queueUpdateWork(Object* object)
{
    struct Item {
        static shim::DWORD run(void* context)
        {
            Object* target = static_cast<Object*>(context);
            (target->*Work)();
            target->Release();
            return 0;
        }
    };
    object->AddRef();
    if (!shim::QueueUserWorkItem(&Item::run, object, shim::WT_EXECUTEDEFAULT)) {
        object->Release();
        return shim::E_FAIL;
    }
    return shim::S_OK;
}

} // namespace tesvara
