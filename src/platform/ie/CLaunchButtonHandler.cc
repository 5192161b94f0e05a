/*
 * Answers the browser's toolbar button: it reports each command asked about as supported and
 * enabled, and turns a press into a job on the program's thread. The object lives by its own
 * reference count. Exec posts a static function that carries no pointer to the handler, so the job
 * may run after the handler is gone, and the current page is looked up only when the job runs.
 */
#include "platform/ie/CLaunchButtonHandler.h"

#include "core/utils/ThreadQueue.h"
#include "ui/viewer/Plugin.h"

#include <new>

namespace tesvara {

using namespace shim;

HRESULT CLaunchButtonHandler::create(REFIID iid, void** object)
{
    CLaunchButtonHandler* handler = new (std::nothrow) CLaunchButtonHandler();
    if (!handler)
        return E_OUTOFMEMORY;
    // Held across the query so that a refused interface frees the handler.
    handler->AddRef();
    const HRESULT hr = handler->QueryInterface(iid, object);
    handler->Release();
    return hr;
}

HRESULT CLaunchButtonHandler::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IUnknown is reachable through both base interfaces, so the cast has to name one of them.
    // Giving out the IObjectWithSite one each time keeps the object's COM identity to a single
    // pointer.
    if (iid == IID_IUnknown || iid == IID_IObjectWithSite) {
        *object = static_cast<IObjectWithSite*>(this);
    } else if (iid == IID_IOleCommandTarget) {
        *object = static_cast<IOleCommandTarget*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CLaunchButtonHandler::AddRef()
{
    return refs_.addRef();
}

ULONG CLaunchButtonHandler::Release()
{
    const ULONG count = refs_.release();
    if (count == 0)
        delete this;
    return count;
}

HRESULT CLaunchButtonHandler::SetSite(IUnknown* site)
{
    site_ = site;
    return S_OK;
}

HRESULT CLaunchButtonHandler::GetSite(REFIID, void** site)
{
    if (site)
        *site = nullptr;
    return E_NOTIMPL;
}

HRESULT CLaunchButtonHandler::QueryStatus(const GUID*, ULONG count, OLECMD* commands, OLECMDTEXT*)
{
    // A null array passes when the count is zero, as the loop then touches nothing.
    if (count && !commands)
        return E_POINTER;
    for (ULONG i = 0; i < count; ++i)
        commands[i].cmdf = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    return S_OK;
}

HRESULT CLaunchButtonHandler::Exec(const GUID*, DWORD, DWORD, VARIANT*, VARIANT*)
{
    ThreadQueue::getInstance()->post(&CLaunchButtonHandler::launchCurrentPageOnUiThread);
    return S_OK;
}

void CLaunchButtonHandler::launchCurrentPageOnUiThread()
{
    // Without a published application object no tab has shown a page yet,
    // so there is no current page either.
    Plugin* plugin = Plugin::instance();
    if (!plugin)
        return;
    if (WebPage* page = plugin->currentPage())
        plugin->openCurrentPage(page);
}

} // namespace tesvara
