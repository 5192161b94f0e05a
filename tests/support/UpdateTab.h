#pragma once

// A browser tab for the auto-updater's tests: a browser window and its
// worker window on a thread of their own, current in the published
// application object, recording what the updater reports to it.

#include "platform/ie/PluginIE.h"
#include "platform/shim/msg/Messages.h"

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tesvara::test {

// A browser tab: a browser window and its hidden worker window (a child),
// on a thread of their own with a message loop. The worker window hands the
// updater's results to the application object and records them. The
// constructor lists the worker window with the published application object
// and makes it current there; the destructor removes it.
class UpdateTab {
public:
    struct Result {
        shim::UINT message;
        shim::HRESULT reported;
        std::wstring path;
        shim::HRESULT answered;
    };

    explicit UpdateTab(PluginIE& plugin);
    ~UpdateTab();
    UpdateTab(const UpdateTab&) = delete;
    UpdateTab& operator=(const UpdateTab&) = delete;

    shim::HWND browser() const { return browser_; }
    shim::HWND worker() const { return worker_; }
    bool hasResult(shim::UINT message);
    // The first result of that message; message 0 when there is none.
    Result result(shim::UINT message);

private:
    static shim::LRESULT workerProc(shim::HWND window, shim::UINT message, shim::WPARAM wParam, shim::LPARAM lParam);
    void run(std::promise<void>& ready);

    PluginIE& plugin_;
    std::thread thread_;
    shim::DWORD threadId_ = 0;
    shim::HWND browser_ = nullptr;
    shim::HWND worker_ = nullptr;
    std::mutex mutex_;
    std::vector<Result> results_;
};

} // namespace tesvara::test
