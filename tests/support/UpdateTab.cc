/*
 * Keeps a browser window and its child worker window on a thread with a message loop, so the
 * updater's messages are answered apart from the test's thread. The constructor waits until both
 * windows exist, then makes the worker current through a job on the program queue. workerProc
 * passes a result to the application object and appends it, with the answer, to a list that the
 * test's thread reads under the same mutex.
 */
#include "support/UpdateTab.h"

#include "core/utils/ThreadQueue.h"
#include "support/FakeWebBrowser.h"
#include "support/UpdateTesting.h"

#include <gtest/gtest.h>

#include <future>

namespace tesvara::test {

using namespace shim;

namespace {

// Makes the worker window current in the published application object, as
// a tab's activated page does.
void makeWorkerCurrent(HWND worker)
{
    PluginIE* published = PluginIE::instance();
    ASSERT_TRUE(published);
    published->addWorkerWindow(worker);
    // One page for every tab of the test: activating it with a tab's worker
    // window makes that window current.
    static const auto browser = FakeWebBrowser::make();
    static const auto document = FakeBrowserDocument::make(browser, L"http://pages.test/update");
    std::promise<void> activated;
    // The job uses this function's locals by reference, so the wait below also keeps them alive
    // until it has run.
    ThreadQueue::getInstance()->post([&] {
        published->activatePage(document.get(), worker);
        activated.set_value();
    });
    activated.get_future().wait();
}

} // namespace

UpdateTab::UpdateTab(PluginIE& plugin) : plugin_(plugin)
{
    std::promise<void> ready;
    thread_ = std::thread([this, &ready] { run(ready); });
    // The windows and the thread's id are written on the other thread; they may be read only after
    // this wait.
    ready.get_future().wait();
    makeWorkerCurrent(worker_);
}

UpdateTab::~UpdateTab()
{
    if (PluginIE* published = PluginIE::instance())
        published->removeWorkerWindow(worker_);
    // Makes GetMessageW return 0, which ends the loop in run() so that the join can finish.
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
}

bool UpdateTab::hasResult(UINT message)
{
    return result(message).message == message;
}

UpdateTab::Result UpdateTab::result(UINT message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Result& result : results_) {
        if (result.message == message)
            return result;
    }
    // Message 0 matches neither updater message, so hasResult() answers false for both.
    return Result{0, E_UNEXPECTED, L"", E_UNEXPECTED};
}

LRESULT UpdateTab::workerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages sent during the window's creation arrive before run() has stored the object
    // pointer; they leave here, before it is used.
    if (message != kMessageUpdateDownloaded && message != kMessageUpdateUnpacked)
        return DefWindowProcW(window, message, wParam, lParam);
    UpdateTab* tab = reinterpret_cast<UpdateTab*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const std::wstring path = reinterpret_cast<const wchar_t*>(lParam);
    const BstrHolder copy = makeBstr(path);
    const HRESULT reported = static_cast<HRESULT>(wParam);
    const HRESULT answered = message == kMessageUpdateDownloaded
        ? tab->plugin_.onDownloadComplete(reported, copy.get())
        : tab->plugin_.onUnpackComplete(reported, copy.get());
    // Locked only after the updater has answered, so result() is not held up meanwhile.
    std::lock_guard<std::mutex> lock(tab->mutex_);
    tab->results_.push_back(Result{message, reported, path, answered});
    return answered;
}

void UpdateTab::run(std::promise<void>& ready)
{
    static const bool registered = [] {
        WNDCLASSW browser = {0, &DefWindowProcW, nullptr, L"UpdateTestBrowser"};
        WNDCLASSW worker = {0, &UpdateTab::workerProc, nullptr, L"UpdateTestWorker"};
        return RegisterClassW(&browser) && RegisterClassW(&worker);
    }();
    (void)registered;
    threadId_ = GetCurrentThreadId();
    browser_ = CreateWindowExW(0, L"UpdateTestBrowser", L"", 0, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    worker_ = CreateWindowExW(0, L"UpdateTestWorker", L"", WS_CHILD, 0, 0, 0, 0, browser_, nullptr, nullptr,
                              nullptr);
    SetWindowLongPtrW(worker_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ready.set_value();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Destroys the child worker window too, and must run on the thread that created them.
    DestroyWindow(browser_);
}

} // namespace tesvara::test
