#include "platform/ie/PluginIE.h"

#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "platform/ie/CUpdate.h"
#include "platform/ie/ProcessLock.h"
#include "platform/shim/shell/UrlOpener.h"
#include "platform/win/WinServices.h"

#include <boost/bind/bind.hpp>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>

namespace tesvara {

namespace {

std::atomic<PluginIE*> published{nullptr};

// Only these reach a browser or the desktop: anything else (script, data,
// other programs' schemes) could run code or reach local resources.
bool isOpenableUrl(const std::wstring& text)
{
    const Url url(text);
    if (!(url.flags & Url::HasScheme))
        return false;
    if (equalsIgnoreCase(url.scheme, L"http") || equalsIgnoreCase(url.scheme, L"https"))
        return (url.flags & Url::HasAuthority) && !url.authority.empty();
    return equalsIgnoreCase(url.scheme, L"file");
}

} // namespace

PluginIE* PluginIE::instance()
{
    if (PluginIE* plugin = published.load(std::memory_order_acquire))
        return plugin;
    PluginIE* made = nullptr;
    {
        boost::recursive_mutex::scoped_lock lock(processLock());
        if (!published.load(std::memory_order_relaxed)) {
            made = new PluginIE;
            if (Plugin::publish(made) != made) {
                // Another kind of plug-in object holds the process (a test
                // program's own): there is no browser's object.
                delete made;
                return nullptr;
            }
            published.store(made, std::memory_order_release);
        }
    }
    // The start may wait for the program's thread, which itself takes the
    // lock to run its jobs: it runs outside it.
    if (made)
        made->start();
    return published.load(std::memory_order_acquire);
}

PluginIE::PluginIE() = default;

PluginIE::~PluginIE() = default;

WebPage* PluginIE::currentPage()
{
    // Pages are handed over by the browser's tabs; none is current until then.
    return nullptr;
}

void PluginIE::openUrl(const std::wstring& url, bool newTab, bool foreground)
{
    if (!isOpenableUrl(url)) {
        std::wcerr << L"openUrl: refused to open a URL that is not http, https or file: "
                   << url.substr(0, 200) << std::endl;
        return;
    }
    // The browser is asked through the current page; until a page is
    // current the open waits, tried again on every tick of the timer.
    pendingOpens_.push_back(PendingOpen{url, newTab, foreground, kOpenRetries});
    if (!retryTimer_)
        retryTimer_.reset(AsyncTimer::create(boost::bind(&PluginIE::retryPendingOpens, this),
                                             kOpenRetrySeconds, true));
    if (!retryTimer_->isRunning())
        retryTimer_->start();
}

void PluginIE::retryPendingOpens()
{
    std::deque<PendingOpen> waiting;
    waiting.swap(pendingOpens_);
    for (PendingOpen& open : waiting) {
        if (--open.triesLeft > 0)
            pendingOpens_.push_back(open);
        else
            openWithDesktop(open.url);
    }
    if (pendingOpens_.empty() && retryTimer_)
        retryTimer_->stop();
}

void PluginIE::openWithDesktop(const std::wstring& url)
{
    if (!shim::openUrlWithDesktop(toUtf8(url)))
        std::cerr << "openUrl: the desktop's URL opener could not be started" << std::endl;
}

bool PluginIE::shouldSkipFirstDocument(uint32_t number)
{
    boost::recursive_mutex::scoped_lock lock(processLock());
    const bool skip = number > 0 && firstDocumentFlag_;
    firstDocumentFlag_ = true;
    return skip;
}

void PluginIE::addWorkerWindow(shim::HWND window)
{
    boost::recursive_mutex::scoped_lock lock(processLock());
    if (std::find(workerWindows_.begin(), workerWindows_.end(), window) == workerWindows_.end())
        workerWindows_.push_back(window);
}

void PluginIE::removeWorkerWindow(shim::HWND window)
{
    boost::recursive_mutex::scoped_lock lock(processLock());
    workerWindows_.erase(std::remove(workerWindows_.begin(), workerWindows_.end(), window), workerWindows_.end());
    if (currentWorkerWindow_ == window)
        currentWorkerWindow_ = nullptr;
}

shim::HWND PluginIE::currentWorkerWindow()
{
    boost::recursive_mutex::scoped_lock lock(processLock());
    return currentWorkerWindow_;
}

std::wstring PluginIE::resourcePath(const std::wstring& name)
{
    const std::wstring folder = getModuleFolder();
    if (folder.empty())
        return std::wstring();
    return folder + L"/" + name;
}

NativeWindowHandle PluginIE::parentWindow()
{
    shim::HWND window;
    {
        boost::recursive_mutex::scoped_lock lock(processLock());
        window = browserWindow_;
    }
    return window ? shim::GetAncestor(window, shim::GA_ROOT) : nullptr;
}

void PluginIE::setBrowserWindow(shim::HWND window)
{
    boost::recursive_mutex::scoped_lock lock(processLock());
    browserWindow_ = window;
}

// --- The auto-updater -------------------------------------------------------

void PluginIE::offerUpdate(const std::wstring& version, const std::wstring& url, const std::wstring& signature)
{
    if (updater())
        return;
    CUpdate* update = CUpdate::make();
    if (!update)
        return;
    // The signature goes with the updater: the package is checked against it
    // before anything is shown, unpacked or started.
    update->setSignature(signature);
    void* object = nullptr;
    const shim::HRESULT hr = update->QueryInterface(IID_ITesvaraUpdater, &object);
    update->Release();
    if (shim::FAILED(hr))
        return;
    const boost::intrusive_ptr<ITesvaraUpdater> made(static_cast<ITesvaraUpdater*>(object), false);
    {
        boost::recursive_mutex::scoped_lock lock(processLock());
        updater_ = made;
    }
    const std::unique_ptr<shim::OLECHAR, void (*)(shim::BSTR)> versionText(shim::SysAllocString(version.c_str()),
                                                                          &shim::SysFreeString);
    const std::unique_ptr<shim::OLECHAR, void (*)(shim::BSTR)> urlText(shim::SysAllocString(url.c_str()),
                                                                      &shim::SysFreeString);
    if (versionText && urlText)
        made->DoUpdate(versionText.get(), urlText.get());
}

shim::HRESULT PluginIE::onDownloadComplete(shim::HRESULT result, shim::BSTR path)
{
    const boost::intrusive_ptr<ITesvaraUpdater> update = updater();
    return update ? update->DownloadComplete(result, path) : shim::E_FAIL;
}

shim::HRESULT PluginIE::onUnpackComplete(shim::HRESULT result, shim::BSTR path)
{
    const boost::intrusive_ptr<ITesvaraUpdater> update = updater();
    return update ? update->UnpackComplete(result, path) : shim::E_FAIL;
}

boost::intrusive_ptr<ITesvaraUpdater> PluginIE::updater()
{
    boost::recursive_mutex::scoped_lock lock(processLock());
    return updater_;
}

} // namespace tesvara
