#pragma once

// A browser tab's window side for tests of code that reads live pages: a
// shown page window and a hidden worker window (its child) that serves the
// transform requests of the tab's pages, both on the creating thread; and
// the pages such a tab shows.
//
//   test::LiveTab tab(RECT{100, 50, 900, 650});
//   DomDocumentIE document(page, tab.worker());

#include "platform/ie/DomDocumentIE.h"
#include "platform/shim/html/LiveDocument.h"
#include "platform/shim/msg/Messages.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <string>

namespace tesvara::test {

// The page of a fixture under tests/fixtures/live-pages.
boost::intrusive_ptr<shim::LiveDocument> livePage(const std::string& name);

// The page of the UTF-8 HTML read as the program reads a tab's page: upper-case
// tag names, element-only children, no documentElement. Without a worker
// window its elements' rectangles read as zero.
boost::shared_ptr<DomDocumentIE> livePageDocument(const std::string& html, shim::HWND worker = nullptr);

// For tests that run page handlers on both DOMs: a page parsed from its bytes
// (lower-case tags, text and comment nodes) or a browser tab's live page.
enum class PageKind { Parsed, Live };
boost::shared_ptr<DomDocument> pageDocument(PageKind kind, const std::string& html);
// "Parsed" or "Live", for test names.
const char* pageKindName(PageKind kind);

class LiveTab {
public:
    // The page window takes that screen rectangle.
    explicit LiveTab(const shim::RECT& pageRect);
    // On the creating thread.
    ~LiveTab();
    LiveTab(const LiveTab&) = delete;
    LiveTab& operator=(const LiveTab&) = delete;

    shim::HWND pageWindow() const { return page_; }
    shim::HWND worker() const { return worker_; }
    // Destroys both windows (on the creating thread).
    void close();
    // The thread that served the latest transform request; 0 before any.
    shim::DWORD lastServingThread() const { return servingThread_; }

private:
    static shim::LRESULT workerProc(shim::HWND window, shim::UINT message, shim::WPARAM wParam, shim::LPARAM lParam);

    shim::HWND page_ = nullptr;
    shim::HWND worker_ = nullptr;
    std::atomic<shim::DWORD> servingThread_{0};
};

} // namespace tesvara::test
