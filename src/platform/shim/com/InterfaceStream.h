#pragma once

// Handing an interface from the thread that owns it to another thread: the
// owner puts it into a stream, the receiver takes it out exactly once. Every
// object of this layer counts its references atomically and serves any
// thread, so the stream carries the interface itself; where calls must run on
// the owner's thread, the owner's side forwards them (a browser's tabs do).

#include "platform/shim/com/Unknown.h"

namespace tesvara::shim {

// {0000000C-0000-0000-C000-000000000046}
constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A marshalled interface; it answers only IUnknown and its own id.
class IStream : public IUnknown {
protected:
    ~IStream() = default;
};

// Puts object, as the interface iid, into a new stream (*stream, with one
// reference). E_POINTER for a null stream pointer, E_INVALIDARG for a null
// object, and the object's answer when it does not offer iid (*stream null).
HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, IUnknown* object, IStream** stream);
// Takes the interface out of the stream as iid and releases the stream,
// whatever the outcome. An object bound to an apartment (Apartment.h) comes
// out in the form the calling thread may use. E_INVALIDARG for a null or already emptied stream.
HRESULT CoGetInterfaceAndReleaseStream(IStream* stream, REFIID iid, void** object);

} // namespace tesvara::shim
