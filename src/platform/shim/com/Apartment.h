#pragma once

// The thread that owns a group of objects (a browser tab's pages): calls from
// other threads are carried to it and the caller waits for them, as a
// cross-thread proxy carries a call to its object's thread.

#include "platform/shim/com/Unknown.h"

#include <boost/function.hpp>

namespace tesvara::shim {

class Apartment {
public:
    virtual ~Apartment() = default;

    // Whether the calling thread is the apartment's own.
    virtual bool isCurrentThread() const = 0;
    // Runs job on the apartment's thread (at once when called there) and
    // waits for it. False, without running it, once the apartment is gone;
    // false too when the job has not finished within the apartment's time
    // limit, so that a deadlock fails instead of hanging (the job may then
    // still run later, so it must own everything it touches).
    virtual bool call(const boost::function<void()>& job) = 0;
};

// {5E0B7A10-3C41-4F2E-9D6A-1B8C2F4E7A01}
constexpr IID IID_IApartmentBound = {0x5E0B7A10, 0x3C41, 0x4F2E, {0x9D, 0x6A, 0x1B, 0x8C, 0x2F, 0x4E, 0x7A, 0x01}};

// An object that belongs to an apartment. Taking it out of an interface
// stream asks it for the form the receiving thread may call.
class IApartmentBound : public IUnknown {
public:
    // The interface iid for the calling thread: the object itself on its
    // apartment's thread (or when it has none), else a proxy that carries
    // each call there.
    virtual HRESULT interfaceForCaller(REFIID iid, void** object) = 0;

protected:
    ~IApartmentBound() = default;
};

} // namespace tesvara::shim
