#include "platform/shim/html/LivePageProxy.h"

#include "platform/shim/com/ConnectionPoint.h"
#include "platform/shim/com/RefCount.h"
#include "platform/shim/com/ServiceProvider.h"
#include "platform/shim/com/VariantEnumerator.h"
#include "platform/shim/html/LiveDocument.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/make_shared.hpp>

#include <map>
#include <mutex>

namespace tesvara::shim {

namespace {

// {5E0B7A11-3C41-4F2E-9D6A-1B8C2F4E7A01}: answered by proxies only, with
// the proxy itself.
constexpr IID IID_PageProxy = {0x5E0B7A11, 0x3C41, 0x4F2E, {0x9D, 0x6A, 0x1B, 0x8C, 0x2F, 0x4E, 0x7A, 0x01}};

// What a carried call fills in. The apartment may finish a call after the
// caller gave up waiting, so results live here, never in the caller's frame.
struct Results {
    // Stands until the carried call stores its own answer, so a set that no call has filled reads
    // as a disconnected page.
    HRESULT result = RPC_E_DISCONNECTED;
    BSTR text = nullptr;
    POINT point{0, 0};
    VARIANT value;
    // Holds the one reference the page object handed out; it is dropped with the set unless wrap()
    // has taken a further one for the caller.
    boost::intrusive_ptr<IUnknown> object;

    Results() { VariantInit(&value); }
    ~Results()
    {
        // Frees what nobody took over. A method that passes the text or value on to its caller
        // must first empty the field here, or the caller would be left with freed memory.
        SysFreeString(text);
        VariantClear(&value);
    }
};

class ProxyBase;

// Asks object, which must not be null, for an interface and gives null when it is refused.
// Interface must be the type that iid names, since the pointer passes through void*.
template <class Interface>
boost::intrusive_ptr<Interface> as(IUnknown* object, REFIID iid)
{
    void* found = nullptr;
    if (FAILED(object->QueryInterface(iid, &found)) || !found)
        return nullptr;
    // QueryInterface has already counted this reference; false adopts it, where adding another
    // would leak the object.
    return boost::intrusive_ptr<Interface>(static_cast<Interface*>(found), false);
}

// The proxies alive, by the identity of their object.
std::mutex tableMutex;
// Maps a page object's IUnknown to its proxy. The pointers are not counted, and tableMutex must be
// held for as long as the map or a proxy found in it is used without a reference.
std::map<IUnknown*, ProxyBase*>& proxyTable()
{
    static std::map<IUnknown*, ProxyBase*> table;
    return table;
}

// Declared ahead because carryObject() needs it, while its body needs the complete proxy classes
// that derive from ProxyBase.
HRESULT wrap(const boost::shared_ptr<Apartment>& apartment, IUnknown* object, REFIID iid, void** answer);

// What the proxies share: the count, the table entry, the hold on the page object and the carrying
// of calls. The derived classes add the COM interfaces and forward their counting here.
class ProxyBase {
public:
    virtual ~ProxyBase() = default;
    // Must be the same pointer that QueryInterface gives for IID_IUnknown and IID_PageProxy,
    // because LivePageProxy::target() finds a proxy by comparing the two.
    virtual IUnknown* identity() = 0;
    ULONG addRef() { return refs_.addRef(); }
    ULONG release()
    {
        // Locked before counting down, so that wrap() cannot find a proxy in the table whose count
        // has already reached zero.
        std::unique_lock<std::mutex> lock(tableMutex);
        const ULONG count = refs_.release();
        if (count == 0) {
            proxyTable().erase(key_);
            // The destructor lets go of the page object and the apartment. Unlocking first keeps
            // whatever that sets off from meeting a mutex this thread still holds.
            lock.unlock();
            delete this;
        }
        // A local copy, since the proxy may be deleted by now.
        return count;
    }

protected:
    // target must be the object's IUnknown as QueryInterface answers it, because its address
    // becomes the table key.
    ProxyBase(const boost::shared_ptr<Apartment>& apartment, IUnknown* target)
        : apartment_(apartment), target_(target), key_(target)
    {
    }

    // Runs call(results) on the apartment's thread; the answer of the call,
    // or the failure of the carrying.
    template <class Call>
    boost::shared_ptr<Results> carry(const Call& call)
    {
        // Shared between this thread and the carried lambda, so it outlives whichever of them
        // finishes first. For the same reason call must own what it uses: capture copies and
        // counted pointers, not references to the caller's arguments.
        const auto results = boost::make_shared<Results>();
        if (!apartment_->call([results, call] { results->result = call(*results); })) {
            // The call may still run later: it fills the first set, which
            // nobody reads.
            return boost::make_shared<Results>();
        }
        return results;
    }

    // Carries call(&found), which answers one object, and answers that
    // object as iid: a proxy where it is a page object.
    template <class Found, class Call>
    HRESULT carryObject(Found** answer, REFIID iid, const Call& call)
    {
        if (!answer)
            return E_POINTER;
        *answer = nullptr;
        // The found pointer is adopted even when the call failed, so a reference handed out along
        // with an error is still released.
        const auto results = carry([call](Results& r) {
            Found* found = nullptr;
            const HRESULT result = call(&found);
            r.object.reset(found, false);
            return result;
        });
        // Success with no object is passed on as it is: when the page answers S_OK and null, the
        // caller gets S_OK and null too.
        if (FAILED(results->result) || !results->object)
            return results->result;
        // Runs on the calling thread after the carried call has ended. The caller receives its own
        // reference from wrap(), and the one in results goes away with the set.
        return wrap(apartment_, results->object.get(), iid, reinterpret_cast<void**>(answer));
    }

    // Carries call(&text), which answers a string.
    template <class Call>
    HRESULT carryText(BSTR* text, const Call& call)
    {
        if (!text)
            return E_POINTER;
        *text = nullptr;
        const auto results = carry([call](Results& r) { return call(&r.text); });
        if (SUCCEEDED(results->result)) {
            *text = results->text;
            // The caller owns the string now; clearing the field keeps ~Results() from freeing it.
            results->text = nullptr;
        }
        return results->result;
    }

    // The connection points serve any thread: they come back as they are.
    HRESULT findPoint(REFIID iid, IConnectionPoint** point)
    {
        // iid refers to the caller's memory, so its value is copied for a call that may run late.
        // The counted copy of target_ likewise keeps the page object alive until then.
        return carryObject(point, IID_IConnectionPoint, [wanted = IID(iid), t = target_](IConnectionPoint** found) {
            const auto container = as<IConnectionPointContainer>(t.get(), IID_IConnectionPointContainer);
            return container ? container->FindConnectionPoint(wanted, found) : E_NOINTERFACE;
        });
    }

    // The proxy methods use this in their lambda captures, so the interface is asked for on the
    // calling thread and only the method call itself is carried. A page object's QueryInterface
    // therefore has to work from other threads.
    template <class Interface>
    boost::intrusive_ptr<Interface> targetAs(REFIID iid)
    {
        return as<Interface>(target_.get(), iid);
    }

    const boost::shared_ptr<Apartment> apartment_;
    // Keeps the page object alive as long as its proxy, so its address cannot be reused by a new
    // object while the table still has an entry under it.
    const boost::intrusive_ptr<IUnknown> target_;

private:
    RefCount refs_;
    // The same address as target_, kept as the plain key with which release() erases the table
    // entry.
    IUnknown* const key_;
};

// The interface of an element argument, unwrapped when it is a proxy.
IUnknown* unwrapped(IUnknown* object) { return object ? LivePageProxy::target(object) : nullptr; }

// Copies by the stored length, so embedded null characters survive. A null BSTR has length 0 and
// becomes an empty string, which is also what the page then receives in place of null.
std::wstring keyOf(BSTR text) { return std::wstring(text ? text : L"", SysStringLen(text)); }

// Calls call(text) with the key as a BSTR, on the apartment's thread.
template <class Call>
HRESULT withKey(const std::wstring& key, const Call& call)
{
    // Built anew from the copied key, because the caller's BSTR may be gone by the time a late
    // call runs. It lives only for the length of call, which must copy whatever it wants to keep.
    BSTR text = SysAllocStringLen(key.data(), static_cast<UINT>(key.size()));
    const HRESULT result = call(text);
    SysFreeString(text);
    return result;
}

// Gives a proxy class its single count and identity. Primary has to be the interface that the
// class's QueryInterface casts to for IID_IUnknown; with another base the identity pointers would
// differ and comparisons would fail.
#define TESVARA_PROXY_UNKNOWN(Primary)                                                                                 \
    ULONG AddRef() override { return addRef(); }                                                                       \
    ULONG Release() override { return release(); }                                                                     \
    IUnknown* identity() override { return static_cast<Primary*>(this); }                                              \
    /* Taken out of a stream on the page's own thread: the object itself. */                                           \
    HRESULT interfaceForCaller(REFIID iid, void** object) override                                                     \
    {                                                                                                                  \
        return apartment_->isCurrentThread() ? target_->QueryInterface(iid, object)                                    \
                                             : identity()->QueryInterface(iid, object);                                \
    }

// Stands for one element. It offers IHTMLElement2 without asking the page object first; if that
// lacks the interface, the methods of IHTMLElement2 answer E_NOINTERFACE instead.
class ProxyElement final : public ProxyBase,
                           public WithoutLateBinding<IHTMLElement>,
                           public WithoutLateBinding<IHTMLElement2>,
                           public IApartmentBound {
public:
    ProxyElement(const boost::shared_ptr<Apartment>& apartment, IUnknown* target) : ProxyBase(apartment, target) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // The general interfaces are answered through one fixed base, so two callers asking for
        // IUnknown get equal pointers although the class has several COM bases.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLElement || iid == IID_PageProxy)
            *object = static_cast<IHTMLElement*>(this);
        else if (iid == IID_IHTMLElement2)
            *object = static_cast<IHTMLElement2*>(this);
        else if (iid == IID_IApartmentBound)
            *object = static_cast<IApartmentBound*>(this);
        else
            return E_NOINTERFACE;
        addRef();
        return S_OK;
    }
    TESVARA_PROXY_UNKNOWN(IHTMLElement)

    HRESULT setAttribute(BSTR name, VARIANT value, LONG flags) override
    {
        // A Results serves here merely as an owner for the copied VARIANT. The caller may clear
        // its own value once this method returns, even if the page has yet to run the call, and
        // ~Results() clears the copy after the last use.
        const auto copy = boost::make_shared<Results>();
        const HRESULT copied = VariantCopy(&copy->value, &value);
        if (FAILED(copied))
            return copied;
        return carry([copy, key = keyOf(name), flags, e = element()](Results&) {
            return withKey(key, [&](BSTR text) { return e->setAttribute(text, copy->value, flags); });
        })->result;
    }
    HRESULT getAttribute(BSTR name, LONG flags, VARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        // Leaves the caller with VT_EMPTY if the call fails. The old content is overwritten
        // without being cleared, as usual for an output VARIANT.
        VariantInit(value);
        const auto results = carry([key = keyOf(name), flags, e = element()](Results& r) {
            return withKey(key, [&](BSTR text) { return e->getAttribute(text, flags, &r.value); });
        });
        if (SUCCEEDED(results->result)) {
            *value = results->value;
            // The assignment above copied the bits, not the ownership. Resetting the source leaves
            // the caller as sole owner of any string or object inside.
            VariantInit(&results->value);
        }
        return results->result;
    }
    HRESULT get_tagName(BSTR* name) override
    {
        return carryText(name, [e = element()](BSTR* text) { return e->get_tagName(text); });
    }
    HRESULT get_innerText(BSTR* value) override
    {
        return carryText(value, [e = element()](BSTR* text) { return e->get_innerText(text); });
    }
    HRESULT get_outerHTML(BSTR* html) override
    {
        return carryText(html, [e = element()](BSTR* text) { return e->get_outerHTML(text); });
    }
    HRESULT get_parentElement(IHTMLElement** parent) override
    {
        return carryObject(parent, IID_IHTMLElement,
                           [e = element()](IHTMLElement** found) { return e->get_parentElement(found); });
    }
    HRESULT get_children(IDispatch** children) override
    {
        // IDispatch says nothing about the kind of object, so wrap() finds out by asking: an
        // object that answers as an element collection comes back as a ProxyCollection.
        return carryObject(children, IID_IDispatch,
                           [e = element()](IDispatch** found) { return e->get_children(found); });
    }
    HRESULT get_document(IDispatch** document) override
    {
        return carryObject(document, IID_IDispatch,
                           [e = element()](IDispatch** found) { return e->get_document(found); });
    }

    HRESULT getBoundingClientRect(IHTMLRect** rect) override
    {
        // A rectangle that is none of the four page kinds falls through wrap() and reaches the
        // caller without a proxy.
        return carryObject(rect, IID_IHTMLRect, [e = second()](IHTMLRect** found) {
            return e ? e->getBoundingClientRect(found) : E_NOINTERFACE;
        });
    }
    HRESULT getElementsByTagName(BSTR name, IHTMLElementCollection** elements) override
    {
        return carryObject(elements, IID_IHTMLElementCollection,
                           [key = keyOf(name), e = second()](IHTMLElementCollection** found) {
                               return withKey(key, [&](BSTR text) {
                                   return e ? e->getElementsByTagName(text, found) : E_NOINTERFACE;
                               });
                           });
    }

private:
    // Used without a null check, as wrap() makes a ProxyElement only for an object that has just
    // answered IHTMLElement.
    boost::intrusive_ptr<IHTMLElement> element() { return targetAs<IHTMLElement>(IID_IHTMLElement); }
    // May be null, since wrap() does not test for this interface; the lambdas check it before use.
    boost::intrusive_ptr<IHTMLElement2> second() { return targetAs<IHTMLElement2>(IID_IHTMLElement2); }
};

// Stands for a window: its document is reached by a carried call, and its connection points are
// handed through.
class ProxyWindow final : public ProxyBase,
                          public WithoutLateBinding<IHTMLWindow2>,
                          public IConnectionPointContainer,
                          public IApartmentBound {
public:
    ProxyWindow(const boost::shared_ptr<Apartment>& apartment, IUnknown* target) : ProxyBase(apartment, target) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLWindow2 || iid == IID_PageProxy)
            *object = static_cast<IHTMLWindow2*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *object = static_cast<IConnectionPointContainer*>(this);
        else if (iid == IID_IApartmentBound)
            *object = static_cast<IApartmentBound*>(this);
        else
            return E_NOINTERFACE;
        addRef();
        return S_OK;
    }
    TESVARA_PROXY_UNKNOWN(IHTMLWindow2)

    HRESULT get_document(IHTMLDocument2** document) override
    {
        return carryObject(document, IID_IHTMLDocument2,
                           [w = targetAs<IHTMLWindow2>(IID_IHTMLWindow2)](IHTMLDocument2** found) {
                               // No null check is needed: an object gets a ProxyWindow only after
                               // answering IHTMLWindow2.
                               return w->get_document(found);
                           });
    }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override { return findPoint(iid, point); }
};

// Stands for a document. Of its interfaces only IHTMLDocument2 was confirmed when the proxy was
// made, so the methods of the others look for theirs on the page object and answer E_NOINTERFACE
// if it is missing.
class ProxyDocument final : public ProxyBase,
                            public WithoutLateBinding<IHTMLDocument2>,
                            public WithoutLateBinding<IHTMLDocument3>,
                            public IDisplayServices,
                            public IConnectionPointContainer,
                            public IServiceProvider,
                            public IApartmentBound {
public:
    ProxyDocument(const boost::shared_ptr<Apartment>& apartment, IUnknown* target) : ProxyBase(apartment, target) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLDocument2 || iid == IID_PageProxy)
            *object = static_cast<IHTMLDocument2*>(this);
        else if (iid == IID_IHTMLDocument3)
            *object = static_cast<IHTMLDocument3*>(this);
        else if (iid == IID_IDisplayServices)
            *object = static_cast<IDisplayServices*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *object = static_cast<IConnectionPointContainer*>(this);
        else if (iid == IID_IServiceProvider)
            *object = static_cast<IServiceProvider*>(this);
        else if (iid == IID_IApartmentBound)
            *object = static_cast<IApartmentBound*>(this);
        else
            return E_NOINTERFACE;
        addRef();
        return S_OK;
    }
    TESVARA_PROXY_UNKNOWN(IHTMLDocument2)

    // The services (the page's browser) are asked for on the page's thread;
    // a page object among them comes back as a proxy.
    HRESULT QueryService(REFGUID service, REFIID iid, void** object) override
    {
        // The cast lets an interface of unknown type travel as IUnknown, with which every COM
        // interface begins. wrap() then asks for iid again, so a service that turns out to be a
        // page object must have iid among its proxy's interfaces.
        return carryObject(reinterpret_cast<IUnknown**>(object), iid,
                           [wanted = GUID(service), asked = IID(iid), t = target_](IUnknown** found) {
                               const auto provider = as<IServiceProvider>(t.get(), IID_IServiceProvider);
                               return provider ? provider->QueryService(wanted, asked, reinterpret_cast<void**>(found))
                                               : E_NOINTERFACE;
                           });
    }

    HRESULT get_parentWindow(IHTMLWindow2** window) override
    {
        return carryObject(window, IID_IHTMLWindow2,
                           [d = document()](IHTMLWindow2** found) { return d->get_parentWindow(found); });
    }
    HRESULT get_URL(BSTR* url) override
    {
        return carryText(url, [d = document()](BSTR* text) { return d->get_URL(text); });
    }

    HRESULT get_documentElement(IHTMLElement** element) override
    {
        return carryObject(element, IID_IHTMLElement, [d = third()](IHTMLElement** found) {
            return d ? d->get_documentElement(found) : E_NOINTERFACE;
        });
    }
    HRESULT getElementById(BSTR id, IHTMLElement** element) override
    {
        return carryObject(element, IID_IHTMLElement, [key = keyOf(id), d = third()](IHTMLElement** found) {
            return withKey(key, [&](BSTR text) { return d ? d->getElementById(text, found) : E_NOINTERFACE; });
        });
    }
    HRESULT getElementsByTagName(BSTR name, IHTMLElementCollection** elements) override
    {
        return carryObject(elements, IID_IHTMLElementCollection,
                           [key = keyOf(name), d = third()](IHTMLElementCollection** found) {
                               return withKey(key, [&](BSTR text) {
                                   return d ? d->getElementsByTagName(text, found) : E_NOINTERFACE;
                               });
                           });
    }

    HRESULT TransformPoint(POINT* point, COORD_SYSTEM from, COORD_SYSTEM to, IHTMLElement* element) override
    {
        if (!point)
            return E_POINTER;
        // The page gets its own element rather than a proxy that would carry calls back to it. The
        // reference is counted, so the element survives until a late call has used it; null stays
        // null.
        const boost::intrusive_ptr<IUnknown> inner(unwrapped(element));
        const POINT given = *point;
        const auto results = carry([given, from, to, inner, t = target_](Results& r) {
            const auto services = as<IDisplayServices>(t.get(), IID_IDisplayServices);
            const auto at = inner ? as<IHTMLElement>(inner.get(), IID_IHTMLElement) : nullptr;
            POINT moved = given;
            const HRESULT result = services ? services->TransformPoint(&moved, from, to, at.get()) : E_NOINTERFACE;
            // Stored whatever the result, but copied to the caller only on success, so a failed
            // call leaves the caller's point as it was.
            r.point = moved;
            return result;
        });
        if (SUCCEEDED(results->result))
            *point = results->point;
        return results->result;
    }

    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override { return findPoint(iid, point); }

private:
    boost::intrusive_ptr<IHTMLDocument2> document() { return targetAs<IHTMLDocument2>(IID_IHTMLDocument2); }
    // Null when the page object has no IHTMLDocument3, unlike document(), whose interface wrap()
    // has tested.
    boost::intrusive_ptr<IHTMLDocument3> third() { return targetAs<IHTMLDocument3>(IID_IHTMLDocument3); }
};

// Stands for an element collection, of which it offers the enumeration.
class ProxyCollection final : public ProxyBase,
                              public WithoutLateBinding<IHTMLElementCollection>,
                              public IApartmentBound {
public:
    ProxyCollection(const boost::shared_ptr<Apartment>& apartment, IUnknown* target) : ProxyBase(apartment, target) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLElementCollection || iid == IID_PageProxy)
            *object = static_cast<IHTMLElementCollection*>(this);
        else if (iid == IID_IApartmentBound)
            *object = static_cast<IApartmentBound*>(this);
        else
            return E_NOINTERFACE;
        addRef();
        return S_OK;
    }
    TESVARA_PROXY_UNKNOWN(IHTMLElementCollection)

    // The elements, read on the apartment's thread, each as a proxy.
    HRESULT get__newEnum(IUnknown** enumerator) override
    {
        if (!enumerator)
            return E_POINTER;
        *enumerator = nullptr;
        // Owned jointly with the lambda, like Results, because a late call may still be adding
        // elements after this method has returned.
        const auto items = boost::make_shared<std::vector<boost::intrusive_ptr<IUnknown>>>();
        const auto results =
            carry([items, c = targetAs<IHTMLElementCollection>(IID_IHTMLElementCollection)](Results&) {
                IUnknown* found = nullptr;
                HRESULT result = c->get__newEnum(&found);
                const boost::intrusive_ptr<IUnknown> all(found, false);
                const auto each = found ? as<IEnumVARIANT>(found, IID_IEnumVARIANT) : nullptr;
                // Turns a success without a usable enumerator into a failure, so the loop below
                // does not run with a null pointer.
                if (SUCCEEDED(result) && !each)
                    result = E_NOINTERFACE;
                VARIANT item;
                VariantInit(&item);
                while (SUCCEEDED(result) && each->Next(1, &item, nullptr) == S_OK) {
                    // Items that are not objects are left out. The stored pointer counts a
                    // reference of its own, which has to happen before VariantClear drops the
                    // item's.
                    if (item.vt == VT_DISPATCH && item.pdispVal)
                        items->push_back(boost::intrusive_ptr<IUnknown>(item.pdispVal));
                    VariantClear(&item);
                }
                return result;
            });
        // Also keeps this thread away from items when the wait was given up, since the apartment
        // may still be filling the list.
        if (FAILED(results->result))
            return results->result;
        // A snapshot: the caller walks this list without further calls to the collection. An empty
        // collection gives an empty list.
        const boost::intrusive_ptr<VariantEnumerator> list = VariantEnumerator::create();
        for (const auto& element : *items) {
            void* proxy = nullptr;
            const HRESULT result = wrap(apartment_, element.get(), IID_IDispatch, &proxy);
            if (FAILED(result))
                return result;
            VARIANT item;
            item.vt = VT_DISPATCH;
            item.pdispVal = static_cast<IDispatch*>(proxy);
            const HRESULT appended = list->append(item);
            // Drops the reference that wrap() gave to item, whether or not the append worked.
            VariantClear(&item);
            if (FAILED(appended))
                return appended;
        }
        return list->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(enumerator));
    }
};

#undef TESVARA_PROXY_UNKNOWN

// The proxy of a page object; objects that serve any thread themselves
// (rectangles, connection points) are answered as they are.
HRESULT wrap(const boost::shared_ptr<Apartment>& apartment, IUnknown* object, REFIID iid, void** answer)
{
    *answer = nullptr;
    // One object can be reached through different interface pointers, but COM requires the same
    // IUnknown for all of them, which makes it the right key.
    const auto identity = as<IUnknown>(object, IID_IUnknown);
    if (!identity)
        return E_NOINTERFACE;
    // Held from the search to the insertion; otherwise two threads wrapping the same new object
    // could each make a proxy for it.
    std::unique_lock<std::mutex> lock(tableMutex);
    auto& table = proxyTable();
    const auto found = table.find(identity.get());
    ProxyBase* proxy = found != table.end() ? found->second : nullptr;
    if (!proxy) {
        // The first interface that answers decides the kind, and the choice stays for the proxy's
        // life. The probes run under the lock, so a page object's QueryInterface must not lead
        // back into the table.
        if (as<IHTMLDocument2>(object, IID_IHTMLDocument2))
            proxy = new ProxyDocument(apartment, identity.get());
        else if (as<IHTMLElement>(object, IID_IHTMLElement))
            proxy = new ProxyElement(apartment, identity.get());
        else if (as<IHTMLWindow2>(object, IID_IHTMLWindow2))
            proxy = new ProxyWindow(apartment, identity.get());
        else if (as<IHTMLElementCollection>(object, IID_IHTMLElementCollection))
            proxy = new ProxyCollection(apartment, identity.get());
        else {
            lock.unlock();
            return object->QueryInterface(iid, answer);
        }
        table[identity.get()] = proxy;
    }
    // Held while asking, so that a release elsewhere cannot end it meanwhile.
    proxy->addRef();
    // release() locks the same mutex, which is not recursive, so the lock has to go before the
    // proxy is asked and released.
    lock.unlock();
    // The proxy answers from its own list: an interface it does not offer is refused here even if
    // the page object has it.
    const HRESULT result = proxy->identity()->QueryInterface(iid, answer);
    proxy->release();
    return result;
}

} // namespace

HRESULT LivePageProxy::forCaller(const boost::shared_ptr<Apartment>& apartment, IUnknown* object, REFIID iid,
                                 void** answer)
{
    if (!answer)
        return E_POINTER;
    *answer = nullptr;
    if (!object)
        return E_INVALIDARG;
    // With no apartment there is nothing to carry calls to, so the object itself is answered, as
    // on the page's own thread.
    if (!apartment || apartment->isCurrentThread())
        return object->QueryInterface(iid, answer);
    return wrap(apartment, object, iid, answer);
}

// object must not be null. The answer carries no added reference: the page object behind a proxy
// is only sure to live while that proxy is held.
IUnknown* LivePageProxy::target(IUnknown* object)
{
    void* proxy = nullptr;
    if (FAILED(object->QueryInterface(IID_PageProxy, &proxy)) || !proxy)
        return object;
    // Declared before the lock so that it is destroyed after it. Its release takes tableMutex too
    // and would deadlock if the lock were still held.
    const boost::intrusive_ptr<IUnknown> held(static_cast<IUnknown*>(proxy), false);
    std::lock_guard<std::mutex> lock(tableMutex);
    // The table is keyed by page object, so finding a proxy means comparing identities entry by
    // entry.
    for (const auto& entry : proxyTable()) {
        if (entry.second->identity() == held.get())
            return entry.first;
    }
    return object;
}

} // namespace tesvara::shim
