/*
 * Makes page documents from HTML and runs the pair of windows that stands for a browser tab. The
 * constructor creates the page window, then the worker as its child, handing over the LiveTab
 * pointer that workerProc later finds in the window's user data. Transform requests reach the
 * worker as messages and are answered in workerProc.
 */
#include "support/LiveTab.h"

#include "platform/ie/TransformRequest.h"
#include "platform/win/DomDocumentWin.h"
#include "support/Fixtures.h"

#include <boost/make_shared.hpp>

#include <fstream>
#include <sstream>

namespace tesvara::test {

using namespace shim;

namespace {

LRESULT pageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerClasses(WNDPROC workerProc)
{
    // Runs for each LiveTab with the results ignored, so a name already registered does not stop
    // construction.
    WNDCLASSW page = {0, pageProc, nullptr, L"TestLivePageWindow"};
    RegisterClassW(&page);
    WNDCLASSW worker = {0, workerProc, nullptr, L"TestLiveTabWorker"};
    RegisterClassW(&worker);
}

} // namespace

boost::intrusive_ptr<LiveDocument> livePage(const std::string& name)
{
    std::ifstream in(fixturePath("live-pages/" + name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return LiveDocument::fromHtml(text.str());
}

boost::shared_ptr<DomDocumentIE> livePageDocument(const std::string& html, HWND worker)
{
    const boost::intrusive_ptr<LiveDocument> page = LiveDocument::fromHtml(html);
    return boost::make_shared<DomDocumentIE>(page.get(), worker);
}

boost::shared_ptr<DomDocument> pageDocument(PageKind kind, const std::string& html)
{
    if (kind == PageKind::Live)
        return livePageDocument(html);
    return DomDocumentWin::parse(std::vector<char>(html.begin(), html.end()));
}

const char* pageKindName(PageKind kind)
{
    return kind == PageKind::Live ? "Live" : "Parsed";
}

LiveTab::LiveTab(const RECT& pageRect)
{
    registerClasses(workerProc);
    // The rectangle holds edges, the call wants sizes: {100, 50, 900, 650} gives 800 x 600 at
    // (100, 50).
    page_ = CreateWindowExW(0, L"TestLivePageWindow", L"", 0, pageRect.left, pageRect.top,
                            pageRect.right - pageRect.left, pageRect.bottom - pageRect.top, nullptr, nullptr,
                            nullptr, nullptr);
    ShowWindow(page_, SW_SHOWNA);
    worker_ = CreateWindowExW(0, L"TestLiveTabWorker", L"", WS_CHILD, 0, 0, 0, 0, page_, nullptr, nullptr, this);
}

LiveTab::~LiveTab()
{
    close();
}

void LiveTab::close()
{
    // Destroying the page window takes its child, the worker, with it. Clearing the handles makes
    // a second close, such as the destructor's, do nothing.
    if (page_)
        DestroyWindow(page_);
    page_ = nullptr;
    worker_ = nullptr;
}

LRESULT LiveTab::workerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        auto create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    if (message == kTransformPointsMessage) {
        // Recorded before serve, so the thread is known once the sender has its answer.
        if (auto tab = reinterpret_cast<LiveTab*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            tab->servingThread_ = GetCurrentThreadId();
        return static_cast<LRESULT>(reinterpret_cast<TransformRequest*>(lParam)->serve());
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace tesvara::test
