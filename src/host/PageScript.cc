/*
 * Plays a page script's part against one COM object, start to finish. The object is made, given
 * the frame as its site and asked about its safety; if it accepts both safety options, the calls
 * are made in order through IDispatch. ScriptRun records how far this came, and the site is taken
 * back before the references held here are released.
 */
#include "host/PageScript.h"

#include "host/BrowserObject.h"
#include "platform/shim/com/ObjectSafety.h"
#include "platform/shim/com/ObjectWithSite.h"

#include <cwchar>

namespace tesvara::host {

using namespace shim;

namespace {

// Interface must be the type that iid names, since the cast from void* checks nothing. Null means
// the object refused or gave no pointer.
template <class Interface>
boost::intrusive_ptr<Interface> queryOf(IUnknown* object, REFIID iid)
{
    void* raw = nullptr;
    if (FAILED(object->QueryInterface(iid, &raw)) || !raw)
        return nullptr;
    // QueryInterface has already added the reference that this pointer will release; adding
    // another would leak the object.
    return boost::intrusive_ptr<Interface>(static_cast<Interface*>(raw), false);
}

std::wstring textOf(const VARIANT& value)
{
    switch (value.vt) {
    case VT_BSTR:
        // The length comes from the BSTR itself, so text with a null character inside is kept
        // whole. A null BSTR is an empty string.
        return value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : std::wstring();
    case VT_I4:
        return std::to_wstring(value.lVal);
    case VT_UI4:
        return std::to_wstring(value.ulVal);
    case VT_BOOL:
        return value.boolVal ? L"true" : L"false";
    default:
        return std::wstring();
    }
}

ScriptCallResult callMember(IDispatch& dispatch, const ScriptCall& call)
{
    ScriptCallResult outcome;
    // GetIDsOfNames takes a pointer to writable characters, so the const member name is copied.
    std::wstring name = call.member;
    LPOLESTR names[] = {&name[0]};
    DISPID id = DISPID_UNKNOWN;
    outcome.result = dispatch.GetIDsOfNames(IID_NULL, names, 1, kScriptLocale, &id);
    if (FAILED(outcome.result))
        return outcome;
    // Positional arguments go last first.
    std::vector<VARIANT> args(call.arguments.size());
    for (size_t i = 0; i < args.size(); ++i) {
        // For the arguments "a", "b" this fills args[1] with "a" and args[0] with "b".
        VARIANT& arg = args[args.size() - 1 - i];
        VariantInit(&arg);
        arg.vt = VT_BSTR;
        arg.bstrVal = SysAllocStringLen(call.arguments[i].data(), static_cast<UINT>(call.arguments[i].size()));
    }
    DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    VARIANT result;
    VariantInit(&result);
    UINT argumentError = 0;
    // As script engines call: a member named alone may be a method or a
    // property read.
    outcome.result = dispatch.Invoke(id, IID_NULL, kScriptLocale, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params,
                                     &result, nullptr, &argumentError);
    // The text is copied out before VariantClear frees the string it came from. VT_EMPTY, set by
    // VariantInit, reads as empty text if the call leaves no value.
    outcome.value = textOf(result);
    VariantClear(&result);
    for (VARIANT& arg : args)
        VariantClear(&arg);
    return outcome;
}

} // namespace

ScriptRun runPageScript(const ScriptObjectMaker& make, BrowserObject& frame, const std::vector<ScriptCall>& calls)
{
    ScriptRun run;
    boost::intrusive_ptr<IUnknown> object;
    run.created = make(object);
    if (FAILED(run.created))
        return run;
    // Success without an object is turned into a failure, as everything below dereferences it.
    if (!object) {
        run.created = E_UNEXPECTED;
        return run;
    }
    const boost::intrusive_ptr<IObjectWithSite> sited = queryOf<IObjectWithSite>(object.get(), IID_IObjectWithSite);
    if (sited)
        sited->SetSite(static_cast<IServiceProvider*>(&frame));
    // Untrusted pages may script only an object that vouches for itself.
    const boost::intrusive_ptr<IObjectSafety> safety = queryOf<IObjectSafety>(object.get(), IID_IObjectSafety);
    const DWORD wanted = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
    const boost::intrusive_ptr<IDispatch> dispatch = queryOf<IDispatch>(object.get(), IID_IDispatch);
    if (safety)
        run.safety = safety->GetInterfaceSafetyOptions(IID_IDispatch, &run.supported, &run.enabled);
    // An object without IObjectSafety leaves run.safety at E_NOINTERFACE, so the test stops before
    // safety is used. Both wanted bits must be supported; further bits do no harm.
    if (dispatch && SUCCEEDED(run.safety) &&
        (run.supported & wanted) == wanted &&
        SUCCEEDED(safety->SetInterfaceSafetyOptions(IID_IDispatch, wanted, wanted))) {
        run.granted = true;
        // A failed call does not stop those after it, so results match the calls by index.
        for (const ScriptCall& call : calls)
            run.calls.push_back(callMember(*dispatch, call));
    }
    // Done whether or not scripting was granted, as the site was set before that was known.
    if (sited)
        sited->SetSite(nullptr);
    return run;
}

} // namespace tesvara::host
