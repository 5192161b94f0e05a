/*
 * Gives the script of a page a COM object with a version property and the calls launch and
 * setEffectsMode, and describes its interface, with the updater's, in a type library built in
 * code. Script reaches the object through the IDispatch methods, and the library's lambdas turn
 * untyped arguments back into typed calls. launch and setEffectsMode first read the URL of the
 * hosting document, and answer S_OK even when they refuse. An accepted launch is posted to the
 * program's thread, while the effects mode is set on the calling thread.
 */
#include "platform/ie/CTesvaraContext.h"

#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "core/utils/ThreadQueue.h"
#include "core/utils/Url.h"
#include "platform/ie/CUpdate.h"
#include "platform/ie/ClassIds.h"
#include "platform/ie/ComServer.h"
#include "platform/ie/PluginIE.h"
#include "platform/ie/PrivilegedUrl.h"
#include "platform/ie/UpdaterInterfaces.h"
#include "platform/shim/com/TypeLibResource.h"
#include "platform/shim/html/HtmlPageInterfaces.h"
#include "platform/shim/ieframe/WebBrowser.h"

#include <boost/bind/bind.hpp>

#include <new>

namespace tesvara {

using namespace shim;

namespace {

std::wstring textOf(BSTR text)
{
    // The stored length is used, so text after an embedded zero is kept. A null BSTR stands for
    // the empty string in COM and becomes one here.
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

// The module's type library "tesvara" 1.6: the context object's dual
// interface and the updater's three interfaces.
TypeLibraryDescription describeTesvaraLibrary()
{
    TypeLibraryDescription library;
    library.id = LIBID_Tesvara;
    library.majorVersion = 1;
    library.minorVersion = 6;
    library.name = L"tesvara";
    library.helpString = L"Tesvara 1.6 Type Library";

    TypeInterface context{IID_ITesvaraContext, true, {}};
    // self is cast straight from void*, so the caller must pass the pointer of this very
    // interface; a pointer to another base of the object would call through the wrong table. The
    // same holds for the lambdas below.
    context.members.push_back({L"version", 1, INVOKE_PROPERTYGET, {}, true, [](void* self, VARIANT*, VARIANT* result) {
                                   // The type is set before the call, so the result is a BSTR even
                                   // on failure, holding null when the string could not be
                                   // allocated.
                                   result->vt = VT_BSTR;
                                   return static_cast<ITesvaraContext*>(self)->get_version(&result->bstrVal);
                               }});
    context.members.push_back({L"launch", 2, INVOKE_FUNC, {VT_BSTR, VT_BSTR, VT_BSTR}, false,
                               [](void* self, VARIANT* args, VARIANT*) {
                                   return static_cast<ITesvaraContext*>(self)->launch(args[0].bstrVal, args[1].bstrVal,
                                                                                      args[2].bstrVal);
                               }});
    context.members.push_back({L"setEffectsMode", 3, INVOKE_FUNC, {VT_BSTR}, false,
                               [](void* self, VARIANT* args, VARIANT*) {
                                   return static_cast<ITesvaraContext*>(self)->setEffectsMode(args[0].bstrVal);
                               }});
    library.interfaces.push_back(context);

    TypeInterface updater{IID_ITesvaraUpdater, false, {}};
    updater.members.push_back({L"DoUpdate", 1, INVOKE_FUNC, {VT_BSTR, VT_BSTR}, false,
                               [](void* self, VARIANT* args, VARIANT*) {
                                   return static_cast<ITesvaraUpdater*>(self)->DoUpdate(args[0].bstrVal,
                                                                                       args[1].bstrVal);
                               }});
    // The declared types and the fields read must change together: VT_I4 is read through lVal and
    // VT_BSTR through bstrVal, by position and without a check in the lambda.
    updater.members.push_back({L"DownloadComplete", 2, INVOKE_FUNC, {VT_I4, VT_BSTR}, false,
                               [](void* self, VARIANT* args, VARIANT*) {
                                   return static_cast<ITesvaraUpdater*>(self)->DownloadComplete(args[0].lVal,
                                                                                               args[1].bstrVal);
                               }});
    updater.members.push_back({L"UnpackComplete", 3, INVOKE_FUNC, {VT_I4, VT_BSTR}, false,
                               [](void* self, VARIANT* args, VARIANT*) {
                                   return static_cast<ITesvaraUpdater*>(self)->UnpackComplete(args[0].lVal,
                                                                                             args[1].bstrVal);
                               }});
    library.interfaces.push_back(updater);

    TypeInterface downloader{IID_ITesvaraUpdateDownloader, false, {}};
    downloader.members.push_back({L"DoDownload", 1, INVOKE_FUNC, {VT_BSTR}, false,
                                  [](void* self, VARIANT* args, VARIANT*) {
                                      return static_cast<ITesvaraUpdateDownloader*>(self)->DoDownload(args[0].bstrVal);
                                  }});
    library.interfaces.push_back(downloader);

    TypeInterface unpacker{IID_ITesvaraUpdateUnpacker, false, {}};
    unpacker.members.push_back({L"DoUnpack", 1, INVOKE_FUNC, {VT_BSTR, VT_BSTR}, false,
                                [](void* self, VARIANT* args, VARIANT*) {
                                    return static_cast<ITesvaraUpdateUnpacker*>(self)->DoUnpack(args[0].bstrVal,
                                                                                              args[1].bstrVal);
                                }});
    library.interfaces.push_back(unpacker);
    return library;
}

// The module's "TYPELIB" resource: LoadTypeLib on the module's file finds it.
const TypeLibResource typeLibrary(&describeTesvaraLibrary);

void launchOnProgramThread(const std::wstring& url, const std::wstring& itemKey, const std::wstring& itemValue)
{
    if (PluginIE* plugin = PluginIE::instance())
        plugin->launchFromFeed(url, itemKey, itemValue);
}

} // namespace

CTesvaraContext::CTesvaraContext() : CDispatchObj(IID_ITesvaraContext, LIBID_Tesvara, 1, 0) {}

CTesvaraContext::~CTesvaraContext() {}

HRESULT CTesvaraContext::create(REFIID iid, void** object)
{
    CTesvaraContext* context = new (std::nothrow) CTesvaraContext();
    if (!context)
        return E_OUTOFMEMORY;
    // Held across the query so that a refused interface frees the object.
    context->AddRef();
    const HRESULT hr = context->QueryInterface(iid, object);
    context->Release();
    return hr;
}

HRESULT CTesvaraContext::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IDispatch is answered with the ITesvaraContext pointer, so a caller that starts from either
    // id gets the same one. Other ids, IUnknown among them, are left to the base class.
    if (iid == IID_IDispatch || iid == IID_ITesvaraContext) {
        *object = static_cast<ITesvaraContext*>(this);
        AddRef();
        return S_OK;
    }
    return CDispatchObj::QueryInterface(iid, object);
}

// Forwarded to the base, as Release is, so that references taken through ITesvaraContext and
// through CDispatchObj share one count.
ULONG CTesvaraContext::AddRef()
{
    return CDispatchObj::AddRef();
}

ULONG CTesvaraContext::Release()
{
    return CDispatchObj::Release();
}

HRESULT CTesvaraContext::GetTypeInfoCount(UINT* count)
{
    return dispatchTypeInfoCount(count);
}

HRESULT CTesvaraContext::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info)
{
    return dispatchTypeInfo(index, locale, info);
}

HRESULT CTesvaraContext::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID locale, DISPID* ids)
{
    // IDispatch reserves the interface id parameter, so it is not passed on; Invoke treats it the
    // same way.
    return dispatchIDsOfNames(names, count, locale, ids);
}

HRESULT CTesvaraContext::Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* exception, UINT* argumentError)
{
    return dispatchInvoke(id, locale, flags, params, result, exception, argumentError);
}

// The string is a fresh copy that the caller must free, as with any BSTR returned through COM.
HRESULT CTesvaraContext::get_version(BSTR* version)
{
    if (!version)
        return E_POINTER;
    *version = SysAllocString(CUpdate::kModuleVersion);
    return *version ? S_OK : E_OUTOFMEMORY;
}

// Goes from the host browser to its document and from there to the URL. It is read anew at each
// call, because the browser may have moved to another page since the last one. On failure url is
// left as it was.
HRESULT CTesvaraContext::hostDocumentUrl(std::wstring& url)
{
    boost::intrusive_ptr<IWebBrowser2> browser;
    HRESULT hr = hostBrowser(browser);
    if (FAILED(hr))
        return hr;
    IDispatch* documentDispatch = nullptr;
    hr = browser->get_Document(&documentDispatch);
    if (FAILED(hr))
        return hr;
    // A call can succeed and still give no document, so null is checked apart from the result and
    // turned into a failure.
    if (!documentDispatch)
        return E_FAIL;
    const boost::intrusive_ptr<IDispatch> heldDispatch(documentDispatch, false);
    void* object = nullptr;
    hr = heldDispatch->QueryInterface(IID_IHTMLDocument2, &object);
    if (FAILED(hr))
        return hr;
    const boost::intrusive_ptr<IHTMLDocument2> document(static_cast<IHTMLDocument2*>(object), false);
    BSTR text = nullptr;
    hr = document->get_URL(&text);
    if (SUCCEEDED(hr))
        url = textOf(text);
    // Freed on failure too, since SysFreeString ignores null.
    SysFreeString(text);
    return hr;
}

HRESULT CTesvaraContext::launch(BSTR feedUrl, BSTR itemKey, BSTR itemValue)
{
    std::wstring page;
    // The failure itself is not returned, because a script would see it as a thrown error.
    if (FAILED(hostDocumentUrl(page)))
        return S_OK;
    // The page names the feed; only a web feed opens (no script, no local
    // file chosen by a page). A URL with a scheme of its own is judged as
    // given, since resolving would read it as a path of the page's site.
    const std::wstring given = textOf(feedUrl);
    const Url givenUrl(given);
    // A relative "feed.xml" has no scheme and goes on to be resolved against the page. A text
    // starting with "javascript:" has one that is not a web scheme, and ends here.
    if ((givenUrl.flags & Url::HasScheme) && !isWebUrl(givenUrl))
        return S_OK;
    const std::wstring resolved = resolveUrl(page, given);
    // Checked once more because a relative name takes its scheme from the page: on a page opened
    // from a local file, "feed.xml" becomes a file URL and is refused.
    if (!isWebUrl(Url(resolved)))
        return S_OK;
    // The job gets its own copies of the texts, because the BSTRs belong to the caller and may be
    // freed as soon as this call returns.
    ThreadQueue::getInstance()->post(
        boost::bind(&launchOnProgramThread, resolved, textOf(itemKey), textOf(itemValue)));
    return S_OK;
}

HRESULT CTesvaraContext::setEffectsMode(BSTR mode)
{
    std::wstring page;
    if (FAILED(hostDocumentUrl(page)))
        return S_OK;
    // The hosting page's URL decides, not anything the script passes in. For other pages the call
    // does nothing and still answers S_OK.
    if (HalvoranIsPrivilegedURL(toUtf8(page).c_str()))
        HalvoranSetEffectsMode(toUtf8(textOf(mode)).c_str());
    return S_OK;
}

} // namespace tesvara
