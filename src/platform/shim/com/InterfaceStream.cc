/*
 * Moves an interface reference between threads by parking it in a small counted object behind
 * IStream. Marshalling queries the object for the wanted interface and parks that reference;
 * unmarshalling empties the stream under its mutex, releases it, then either lets an
 * apartment-bound object choose the form for the caller or queries for the interface directly. A
 * stream released without being emptied drops the parked reference with it.
 */
#include "platform/shim/com/InterfaceStream.h"

#include "platform/shim/com/Apartment.h"
#include "platform/shim/com/SingleInterfaceObject.h"

#include <boost/intrusive_ptr.hpp>

#include <mutex>

namespace tesvara::shim {

namespace {

class InterfaceStream final : public SingleInterfaceObject<IStream> {
public:
    // False makes object_ adopt the caller's reference instead of adding one.
    explicit InterfaceStream(IUnknown* object) : SingleInterfaceObject(IID_IStream), object_(object, false) {}

    // The interface, once; null afterwards.
    boost::intrusive_ptr<IUnknown> take()
    {
        // Swapping under the lock lets only one of two racing takers get the pointer; the other
        // gets null.
        std::lock_guard<std::mutex> lock(mutex_);
        boost::intrusive_ptr<IUnknown> taken;
        taken.swap(object_);
        return taken;
    }

private:
    std::mutex mutex_;
    boost::intrusive_ptr<IUnknown> object_;
};

} // namespace

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, IUnknown* object, IStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    if (!object)
        return E_INVALIDARG;
    void* marshalled = nullptr;
    const HRESULT result = object->QueryInterface(iid, &marshalled);
    if (FAILED(result) || !marshalled)
        return FAILED(result) ? result : E_NOINTERFACE;
    // The stream keeps the reference QueryInterface added.
    auto* created = new InterfaceStream(static_cast<IUnknown*>(marshalled));
    created->AddRef();
    *stream = created;
    return S_OK;
}

HRESULT CoGetInterfaceAndReleaseStream(IStream* stream, REFIID iid, void** object)
{
    if (!object) {
        if (stream)
            stream->Release();
        return E_POINTER;
    }
    *object = nullptr;
    if (!stream)
        return E_INVALIDARG;
    // Taken before the release, which may delete the stream; the local reference keeps the object
    // alive through the queries below. The cast requires a stream made by the function above.
    const boost::intrusive_ptr<IUnknown> taken = static_cast<InterfaceStream*>(stream)->take();
    stream->Release();
    if (!taken)
        return E_INVALIDARG;
    void* bound = nullptr;
    if (SUCCEEDED(taken->QueryInterface(IID_IApartmentBound, &bound)) && bound) {
        const boost::intrusive_ptr<IApartmentBound> owner(static_cast<IApartmentBound*>(bound), false);
        return owner->interfaceForCaller(iid, object);
    }
    return taken->QueryInterface(iid, object);
}

} // namespace tesvara::shim
