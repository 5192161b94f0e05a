#include "platform/shim/html/LivePageProxy.h"

#include "platform/shim/com/ConnectionPoint.h"
#include "platform/shim/com/RefCount.h"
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
    HRESULT result = RPC_E_DISCONNECTED;
    BSTR text = nullptr;
    POINT point{0, 0};
    VARIANT value;
    boost::intrusive_ptr<IUnknown> object;

    Results() { VariantInit(&value); }
    ~Results()
    {
        SysFreeString(text);
        VariantClear(&value);
    }
};

class ProxyBase;

template <class Interface>
boost::intrusive_ptr<Interface> as(IUnknown* object, REFIID iid)
{
    void* found = nullptr;
    if (FAILED(object->QueryInterface(iid, &found)) || !found)
        return nullptr;
    return boost::intrusive_ptr<Interface>(static_cast<Interface*>(found), false);
}

// The proxies alive, by the identity of their object.
std::mutex tableMutex;
std::map<IUnknown*, ProxyBase*>& proxyTable()
{
    static std::map<IUnknown*, ProxyBase*> table;
    return table;
}

HRESULT wrap(const boost::shared_ptr<Apartment>& apartment, IUnknown* object, REFIID iid, void** answer);

class ProxyBase {
public:
    virtual ~ProxyBase() = default;
    virtual IUnknown* identity() = 0;
    ULONG addRef() { return refs_.addRef(); }
    ULONG release()
    {
        std::unique_lock<std::mutex> lock(tableMutex);
        const ULONG count = refs_.release();
        if (count == 0) {
            proxyTable().erase(key_);
            lock.unlock();
            delete this;
        }
        return count;
    }

protected:
    ProxyBase(const boost::shared_ptr<Apartment>& apartment, IUnknown* target)
        : apartment_(apartment), target_(target), key_(target)
    {
    }

    // Runs call(results) on the apartment's thread; the answer of the call,
    // or the failure of the carrying.
    template <class Call>
    boost::shared_ptr<Results> carry(const Call& call)
    {
        const auto results = boost::make_shared<Results>();
        if (!apartment_->call([results, call] { results->result = call(*results); })) {
            // The call may still run later: it fills the first set, which
            // nobody reads.
            return boost::make_shared<Results>();
        }
        return results;
    }

    // An object a carried call answered, as the caller may use it.
    HRESULT answerObject(const Results& results, REFIID iid, void** answer)
    {
        *answer = nullptr;
        if (FAILED(results.result) || !results.object)
            return results.result;
        return wrap(apartment_, results.object.get(), iid, answer);
    }

    // The connection points serve any thread: they come back as they are.
    HRESULT findPoint(REFIID iid, IConnectionPoint** point)
    {
        if (!point)
            return E_POINTER;
        const IID wanted = iid;
        const auto results = carry([wanted, t = target_](Results& r) {
            const auto container = as<IConnectionPointContainer>(t.get(), IID_IConnectionPointContainer);
            IConnectionPoint* found = nullptr;
            const HRESULT result = container ? container->FindConnectionPoint(wanted, &found) : E_NOINTERFACE;
            r.object.reset(found, false);
            return result;
        });
        return answerObject(*results, IID_IConnectionPoint, reinterpret_cast<void**>(point));
    }

    HRESULT answerText(Results& results, BSTR* text)
    {
        *text = nullptr;
        if (SUCCEEDED(results.result)) {
            *text = results.text;
            results.text = nullptr;
        }
        return results.result;
    }

    const boost::shared_ptr<Apartment> apartment_;
    const boost::intrusive_ptr<IUnknown> target_;

private:
    RefCount refs_;
    IUnknown* const key_;
};

// The interface of an element argument, unwrapped when it is a proxy.
IUnknown* unwrapped(IUnknown* object) { return object ? LivePageProxy::target(object) : nullptr; }

#define TESVARA_PROXY_UNKNOWN(Primary)                                                                                 \
    ULONG AddRef() override { return addRef(); }                                                                       \
    ULONG Release() override { return release(); }                                                                     \
    IUnknown* identity() override { return static_cast<Primary*>(this); }

class ProxyElement final : public ProxyBase,
                           public WithoutLateBinding<IHTMLElement>,
                           public WithoutLateBinding<IHTMLElement2> {
public:
    ProxyElement(const boost::shared_ptr<Apartment>& apartment, IUnknown* target) : ProxyBase(apartment, target) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLElement || iid == IID_PageProxy)
            *object = static_cast<IHTMLElement*>(this);
        else if (iid == IID_IHTMLElement2)
            *object = static_cast<IHTMLElement2*>(this);
        else
            return E_NOINTERFACE;
        addRef();
        return S_OK;
    }
    TESVARA_PROXY_UNKNOWN(IHTMLElement)

    HRESULT setAttribute(BSTR name, VARIANT value, LONG flags) override
    {
        const auto copy = boost::make_shared<Results>();
        VariantCopy(&copy->value, &value);
        copy->text = SysAllocStringLen(name, SysStringLen(name));
        return carry([copy, flags, e = element()](Results&) {
            return e->setAttribute(copy->text, copy->value, flags);
        })->result;
    }
    HRESULT getAttribute(BSTR name, LONG flags, VARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        VariantInit(value);
        const std::wstring key(name ? name : L"", SysStringLen(name));
        const auto results = carry([key, flags, e = element()](Results& r) {
            BSTR text = SysAllocStringLen(key.data(), static_cast<UINT>(key.size()));
            const HRESULT result = e->getAttribute(text, flags, &r.value);
            SysFreeString(text);
            return result;
        });
        if (SUCCEEDED(results->result)) {
            *value = results->value;
            VariantInit(&results->value);
        }
        return results->result;
    }
    HRESULT get_tagName(BSTR* name) override { return text(name, &IHTMLElement::get_tagName); }
    HRESULT get_innerText(BSTR* value) override { return text(value, &IHTMLElement::get_innerText); }
    HRESULT get_outerHTML(BSTR* html) override { return text(html, &IHTMLElement::get_outerHTML); }
    HRESULT get_parentElement(IHTMLElement** parent) override
    {
        if (!parent)
            return E_POINTER;
        const auto results = carry([e = element()](Results& r) {
            IHTMLElement* found = nullptr;
            const HRESULT result = e->get_parentElement(&found);
            r.object.reset(found, false);
            return result;
        });
        return answerObject(*results, IID_IHTMLElement, reinterpret_cast<void**>(parent));
    }
    HRESULT get_children(IDispatch** children) override
    {
        if (!children)
            return E_POINTER;
        const auto results = carry([e = element()](Results& r) {
            IDispatch* found = nullptr;
            const HRESULT result = e->get_children(&found);
            r.object.reset(found, false);
            return result;
        });
        return answerObject(*results, IID_IDispatch, reinterpret_cast<void**>(children));
    }
    HRESULT get_document(IDispatch** document) override
    {
        if (!document)
            return E_POINTER;
        const auto results = carry([e = element()](Results& r) {
            IDispatch* found = nullptr;
            const HRESULT result = e->get_document(&found);
            r.object.reset(found, false);
            return result;
        });
        return answerObject(*results, IID_IDispatch, reinterpret_cast<void**>(document));
    }

    HRESULT getBoundingClientRect(IHTMLRect** rect) override
    {
        if (!rect)
            return E_POINTER;
        const auto results = carry([e = element()](Results& r) {
            const auto second = as<IHTMLElement2>(e.get(), IID_IHTMLElement2);
            IHTMLRect* found = nullptr;
            const HRESULT result = second ? second->getBoundingClientRect(&found) : E_NOINTERFACE;
            r.object.reset(found, false);
            return result;
        });
        return answerObject(*results, IID_IHTMLRect, reinterpret_cast<void**>(rect));
    }
    HRESULT getElementsByTagName(BSTR name, IHTMLElementCollection** elements) override
    {
        if (!elements)
            return E_POINTER;
        const std::wstring key(name ? name : L"", SysStringLen(name));
        const auto results = carry([key, e = element()](Results& r) {
            const auto second = as<IHTMLElement2>(e.get(), IID_IHTMLElement2);
            BSTR text = SysAllocStringLen(key.data(), static_cast<UINT>(key.size()));
            IHTMLElementCollection* found = nullptr;
            const HRESULT result = second ? second->getElementsByTagName(text, &found) : E_NOINTERFACE;
            SysFreeString(text);
            r.object.reset(found, false);
            return result;
        });
        return answerObject(*results, IID_IHTMLElementCollection, reinterpret_cast<void**>(elements));
    }

private:
    boost::intrusive_ptr<IHTMLElement> element() { return as<IHTMLElement>(target_.get(), IID_IHTMLElement); }

    HRESULT text(BSTR* out, HRESULT (IHTMLElement::*member)(BSTR*))
    {
        if (!out)
            return E_POINTER;
        const auto results = carry([member, e = element()](Results& r) { return (e.get()->*member)(&r.text); });
        return answerText(*results, out);
    }
};

class ProxyWindow final : public ProxyBase, public WithoutLateBinding<IHTMLWindow2>, public IConnectionPointContainer {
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
        else
            return E_NOINTERFACE;
        addRef();
        return S_OK;
    }
    TESVARA_PROXY_UNKNOWN(IHTMLWindow2)

    HRESULT get_document(IHTMLDocument2** document) override
    {
        if (!document)
            return E_POINTER;
        const auto results = carry([w = as<IHTMLWindow2>(target_.get(), IID_IHTMLWindow2)](Results& r) {
            IHTMLDocument2* found = nullptr;
            const HRESULT result = w->get_document(&found);
            r.object.reset(found, false);
            return result;
        });
        return answerObject(*results, IID_IHTMLDocument2, reinterpret_cast<void**>(document));
    }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override { return findPoint(iid, point); }
};

class ProxyDocument final : public ProxyBase,
                            public WithoutLateBinding<IHTMLDocument2>,
                            public WithoutLateBinding<IHTMLDocument3>,
                            public IDisplayServices,
                            public IConnectionPointContainer {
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
        else
            return E_NOINTERFACE;
        addRef();
        return S_OK;
    }
    TESVARA_PROXY_UNKNOWN(IHTMLDocument2)

    HRESULT get_parentWindow(IHTMLWindow2** window) override
    {
        if (!window)
            return E_POINTER;
        const auto results = carry([d = document()](Results& r) {
            IHTMLWindow2* found = nullptr;
            const HRESULT result = d->get_parentWindow(&found);
            r.object.reset(found, false);
            return result;
        });
        return answerObject(*results, IID_IHTMLWindow2, reinterpret_cast<void**>(window));
    }
    HRESULT get_URL(BSTR* url) override
    {
        if (!url)
            return E_POINTER;
        const auto results = carry([d = document()](Results& r) { return d->get_URL(&r.text); });
        return answerText(*results, url);
    }

    HRESULT get_documentElement(IHTMLElement** element) override
    {
        if (!element)
            return E_POINTER;
        const auto results = carry([d = third()](Results& r) {
            IHTMLElement* found = nullptr;
            const HRESULT result = d ? d->get_documentElement(&found) : E_NOINTERFACE;
            r.object.reset(found, false);
            return result;
        });
        return answerObject(*results, IID_IHTMLElement, reinterpret_cast<void**>(element));
    }
    HRESULT getElementById(BSTR id, IHTMLElement** element) override
    {
        if (!element)
            return E_POINTER;
        const std::wstring key(id ? id : L"", SysStringLen(id));
        const auto results = carry([key, d = third()](Results& r) {
            BSTR text = SysAllocStringLen(key.data(), static_cast<UINT>(key.size()));
            IHTMLElement* found = nullptr;
            const HRESULT result = d ? d->getElementById(text, &found) : E_NOINTERFACE;
            SysFreeString(text);
            r.object.reset(found, false);
            return result;
        });
        return answerObject(*results, IID_IHTMLElement, reinterpret_cast<void**>(element));
    }
    HRESULT getElementsByTagName(BSTR name, IHTMLElementCollection** elements) override
    {
        if (!elements)
            return E_POINTER;
        const std::wstring key(name ? name : L"", SysStringLen(name));
        const auto results = carry([key, d = third()](Results& r) {
            BSTR text = SysAllocStringLen(key.data(), static_cast<UINT>(key.size()));
            IHTMLElementCollection* found = nullptr;
            const HRESULT result = d ? d->getElementsByTagName(text, &found) : E_NOINTERFACE;
            SysFreeString(text);
            r.object.reset(found, false);
            return result;
        });
        return answerObject(*results, IID_IHTMLElementCollection, reinterpret_cast<void**>(elements));
    }

    HRESULT TransformPoint(POINT* point, COORD_SYSTEM from, COORD_SYSTEM to, IHTMLElement* element) override
    {
        if (!point)
            return E_POINTER;
        const boost::intrusive_ptr<IUnknown> inner(unwrapped(element));
        const POINT given = *point;
        const auto results = carry([given, from, to, inner, t = target_](Results& r) {
            const auto services = as<IDisplayServices>(t.get(), IID_IDisplayServices);
            const auto at = inner ? as<IHTMLElement>(inner.get(), IID_IHTMLElement) : nullptr;
            POINT moved = given;
            const HRESULT result = services ? services->TransformPoint(&moved, from, to, at.get()) : E_NOINTERFACE;
            r.point = moved;
            return result;
        });
        if (SUCCEEDED(results->result))
            *point = results->point;
        return results->result;
    }

    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override { return findPoint(iid, point); }

private:
    boost::intrusive_ptr<IHTMLDocument2> document() { return as<IHTMLDocument2>(target_.get(), IID_IHTMLDocument2); }
    boost::intrusive_ptr<IHTMLDocument3> third() { return as<IHTMLDocument3>(target_.get(), IID_IHTMLDocument3); }
};

class ProxyCollection final : public ProxyBase, public WithoutLateBinding<IHTMLElementCollection> {
public:
    ProxyCollection(const boost::shared_ptr<Apartment>& apartment, IUnknown* target) : ProxyBase(apartment, target) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLElementCollection || iid == IID_PageProxy)
            *object = static_cast<IHTMLElementCollection*>(this);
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
        const auto items = boost::make_shared<std::vector<boost::intrusive_ptr<IUnknown>>>();
        const auto results =
            carry([items, c = as<IHTMLElementCollection>(target_.get(), IID_IHTMLElementCollection)](Results&) {
                IUnknown* found = nullptr;
                HRESULT result = c->get__newEnum(&found);
                const boost::intrusive_ptr<IUnknown> all(found, false);
                const auto each = found ? as<IEnumVARIANT>(found, IID_IEnumVARIANT) : nullptr;
                if (SUCCEEDED(result) && !each)
                    result = E_NOINTERFACE;
                VARIANT item;
                VariantInit(&item);
                while (SUCCEEDED(result) && each->Next(1, &item, nullptr) == S_OK) {
                    if (item.vt == VT_DISPATCH && item.pdispVal)
                        items->push_back(boost::intrusive_ptr<IUnknown>(item.pdispVal));
                    VariantClear(&item);
                }
                return result;
            });
        if (FAILED(results->result))
            return results->result;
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
    const auto identity = as<IUnknown>(object, IID_IUnknown);
    if (!identity)
        return E_NOINTERFACE;
    std::unique_lock<std::mutex> lock(tableMutex);
    auto& table = proxyTable();
    const auto found = table.find(identity.get());
    ProxyBase* proxy = found != table.end() ? found->second : nullptr;
    if (!proxy) {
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
    lock.unlock();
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
    if (!apartment || apartment->isCurrentThread())
        return object->QueryInterface(iid, answer);
    return wrap(apartment, object, iid, answer);
}

IUnknown* LivePageProxy::target(IUnknown* object)
{
    void* proxy = nullptr;
    if (FAILED(object->QueryInterface(IID_PageProxy, &proxy)) || !proxy)
        return object;
    const boost::intrusive_ptr<IUnknown> held(static_cast<IUnknown*>(proxy), false);
    std::lock_guard<std::mutex> lock(tableMutex);
    for (const auto& entry : proxyTable()) {
        if (entry.second->identity() == held.get())
            return entry.first;
    }
    return object;
}

} // namespace tesvara::shim
