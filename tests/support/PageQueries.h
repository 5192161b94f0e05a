#pragma once

// Short forms of the questions tests put to page objects through their
// interfaces (whether the objects themselves or proxies of them).

#include "platform/shim/html/HtmlPageInterfaces.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace tesvara::test {

inline std::wstring textOf(shim::BSTR text) { return std::wstring(text ? text : L"", shim::SysStringLen(text)); }

// The object's interface iid, or null.
template <class Interface>
boost::intrusive_ptr<Interface> query(shim::IUnknown* object, shim::REFIID iid)
{
    void* found = nullptr;
    if (!object || shim::FAILED(object->QueryInterface(iid, &found)) || !found)
        return nullptr;
    return boost::intrusive_ptr<Interface>(static_cast<Interface*>(found), false);
}

// The object's identity (its IUnknown), for comparisons.
inline shim::IUnknown* identity(shim::IUnknown* object)
{
    return query<shim::IUnknown>(object, shim::IID_IUnknown).get();
}

inline boost::intrusive_ptr<shim::IHTMLElement> elementById(shim::IHTMLDocument2* document, const wchar_t* id)
{
    const auto third = query<shim::IHTMLDocument3>(document, shim::IID_IHTMLDocument3);
    shim::BSTR text = shim::SysAllocString(id);
    shim::IHTMLElement* found = nullptr;
    if (third)
        third->getElementById(text, &found);
    shim::SysFreeString(text);
    return boost::intrusive_ptr<shim::IHTMLElement>(found, false);
}

// The element's tag name; empty for none or when it cannot be read.
inline std::wstring tagOf(shim::IHTMLElement* element)
{
    shim::BSTR tag = nullptr;
    if (!element || shim::FAILED(element->get_tagName(&tag)))
        return L"";
    const std::wstring text = textOf(tag);
    shim::SysFreeString(tag);
    return text;
}

} // namespace tesvara::test
