// test-labels: platform-module threads
// The auto-updater from the offer to the unpacked module: the package is
// downloaded from a loopback server, reported to the current tab's worker
// window, the dialog is pressed as a user would, and the real cabinet is
// unpacked (or the installer handed to the desktop) and reported back.
#include "core/utils/TextUtils.h"
#include "core/utils/ThreadQueue.h"
#include "platform/ie/CUpdate.h"
#include "platform/ie/PluginIE.h"
#include "platform/shim/base/ThreadPool.h"
#include "platform/shim/dialog/Dialog.h"
#include "platform/shim/shell/UrlOpener.h"
#include "support/CabinetWriter.h"
#include "support/FakeWebBrowser.h"
#include "support/PreferencesEnvironment.h"
#include "support/UpdateTesting.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

// Makes the worker window current in the published application object, as
// a tab's activated page does.
void makeWorkerCurrent(HWND worker)
{
    PluginIE* published = PluginIE::instance();
    ASSERT_TRUE(published);
    published->addWorkerWindow(worker);
    // One page for every tab of the test: activating it with a tab's worker
    // window makes that window current.
    static const auto browser = test::FakeWebBrowser::make();
    static const auto document = test::FakeBrowserDocument::make(browser, L"http://pages.test/update");
    std::promise<void> activated;
    ThreadQueue::getInstance()->post([&] {
        published->activatePage(document.get(), worker);
        activated.set_value();
    });
    activated.get_future().wait();
}

// A browser tab: a browser window and its hidden worker window (a child),
// on a thread of their own with a message loop. The worker window hands the
// updater's results to the application object and records them. The
// constructor lists the worker window with the published application object
// and makes it current there; the destructor removes it.
class UpdateTab {
public:
    struct Result {
        UINT message;
        HRESULT reported;
        std::wstring path;
        HRESULT answered;
    };

    explicit UpdateTab(PluginIE& plugin);
    ~UpdateTab();
    UpdateTab(const UpdateTab&) = delete;
    UpdateTab& operator=(const UpdateTab&) = delete;

    HWND browser() const { return browser_; }
    HWND worker() const { return worker_; }
    bool hasResult(UINT message);
    // The first result of that message; message 0 when there is none.
    Result result(UINT message);

private:
    static LRESULT workerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void run(std::promise<void>& ready);

    PluginIE& plugin_;
    std::thread thread_;
    DWORD threadId_ = 0;
    HWND browser_ = nullptr;
    HWND worker_ = nullptr;
    std::mutex mutex_;
    std::vector<Result> results_;
};

// The programs the desktop was asked to start, recorded in place of
// starting them.
class DesktopStarts {
public:
    DesktopStarts();
    ~DesktopStarts();
    std::vector<std::vector<std::string>> started();

private:
    std::mutex mutex_;
    std::vector<std::vector<std::string>> started_;
};


UpdateTab::UpdateTab(PluginIE& plugin) : plugin_(plugin)
{
    std::promise<void> ready;
    thread_ = std::thread([this, &ready] { run(ready); });
    ready.get_future().wait();
    makeWorkerCurrent(worker_);
}

UpdateTab::~UpdateTab()
{
    if (PluginIE* published = PluginIE::instance())
        published->removeWorkerWindow(worker_);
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
    return Result{0, E_UNEXPECTED, L"", E_UNEXPECTED};
}

LRESULT UpdateTab::workerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kMessageUpdateDownloaded && message != kMessageUpdateUnpacked)
        return DefWindowProcW(window, message, wParam, lParam);
    UpdateTab* tab = reinterpret_cast<UpdateTab*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const std::wstring path = reinterpret_cast<const wchar_t*>(lParam);
    const test::BstrHolder copy = test::makeBstr(path);
    const HRESULT reported = static_cast<HRESULT>(wParam);
    const HRESULT answered = message == kMessageUpdateDownloaded
        ? tab->plugin_.onDownloadComplete(reported, copy.get())
        : tab->plugin_.onUnpackComplete(reported, copy.get());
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
    DestroyWindow(browser_);
}

DesktopStarts::DesktopStarts()
{
    setProgramStarter([this](const std::vector<std::string>& arguments) {
        std::lock_guard<std::mutex> lock(mutex_);
        started_.push_back(arguments);
        return true;
    });
}

DesktopStarts::~DesktopStarts()
{
    setProgramStarter(ProgramStarter());
}

std::vector<std::vector<std::string>> DesktopStarts::started()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

// A tab whose worker window is the current one, a package server, the
// signing key installed, fresh settings.
class UpdateFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::clearUpdaterSettings();
        key.install();
        folder = test::updateDownloadFolder();
        tab.reset(new UpdateTab(plugin));
    }
    void TearDown() override
    {
        EXPECT_TRUE(waitForWorkItems(10000));
        tab.reset();
    }

    // Offers the package through the application object and waits for the
    // dialog.
    HWND offerAndWaitForDialog(const std::string& name, const std::string& bytes,
                               const std::wstring& version = L"1.8.0.4273")
    {
        plugin.offerUpdate(version, server.add(name, bytes), key.sign(bytes));
        return test::waitForWindow(test::kUpdateDialogTitle);
    }

    test::SigningKey key;
    test::PackageServer server;
    std::string folder;
    PluginIE plugin;
    std::unique_ptr<UpdateTab> tab;
};

} // namespace

TEST_F(UpdateFlow, UpdateNowUnpacksTheCabinetWhereItWasDownloaded)
{
    const std::string cabinet = test::makeCabinet({{"tesvara.dll", "the new module"}, {"readme.txt", "notes"}});
    const HWND dialog = offerAndWaitForDialog("update.cab", cabinet);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialogButtonHasShield(GetDlgItem(dialog, CUpdate::kButtonUpdateNow)));
    EXPECT_EQ(test::readFileBytes(folder + "update.cab"), cabinet);

    // Meanwhile no other updater shows a dialog of its own.
    const boost::intrusive_ptr<CUpdate> other = test::newUpdater(key.sign(cabinet));
    auto second = std::async(std::launch::async,
                             [&] { return other->DownloadComplete(S_OK, test::makeBstr(fromUtf8(folder + "update.cab")).get()); });
    ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(second.get(), E_FAIL);

    test::pressButton(dialog, CUpdate::kButtonUpdateNow);
    ASSERT_TRUE(test::waitUntil([&] { return tab->hasResult(kMessageUpdateUnpacked); }));
    const UpdateTab::Result downloaded = tab->result(kMessageUpdateDownloaded);
    EXPECT_EQ(downloaded.reported, S_OK);
    EXPECT_EQ(downloaded.path, fromUtf8(folder + "update.cab"));
    EXPECT_EQ(downloaded.answered, S_OK);
    const UpdateTab::Result unpacked = tab->result(kMessageUpdateUnpacked);
    EXPECT_EQ(unpacked.reported, S_OK);
    EXPECT_EQ(unpacked.path, fromUtf8(folder + "tesvara.dll"));
    EXPECT_EQ(unpacked.answered, S_OK);
    EXPECT_EQ(test::readFileBytes(folder + "tesvara.dll"), "the new module");
    EXPECT_EQ(test::readFileBytes(folder + "readme.txt"), "notes");
}

TEST_F(UpdateFlow, TheOtherAnswersOfTheDialog)
{
    const struct {
        const char* name;
        int button; // 0: the dialog is closed
        HRESULT answered;
        const wchar_t* skipped;
    } cases[] = {
        {"remind.cab", CUpdate::kButtonRemindMeLater, S_OK, L"(none)"},
        {"skip.cab", CUpdate::kButtonSkip, S_OK, L"1.8.0.5001"},
        {"closed.cab", 0, E_FAIL, L"(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::clearUpdaterSettings();
        PluginIE offered;
        UpdateTab own(offered);
        offered.offerUpdate(L"1.8.0.5001", server.add(c.name, std::string("package ") + c.name),
                            key.sign(std::string("package ") + c.name));
        const HWND dialog = test::waitForWindow(test::kUpdateDialogTitle);
        ASSERT_TRUE(dialog);
        if (c.button)
            test::pressButton(dialog, c.button);
        else
            shim::SendMessageW(dialog, WM_CLOSE, 0, 0);
        ASSERT_TRUE(test::waitUntil([&] { return own.hasResult(kMessageUpdateDownloaded); }));
        EXPECT_TRUE(waitForWorkItems(10000));
        EXPECT_EQ(own.result(kMessageUpdateDownloaded).answered, c.answered);
        EXPECT_FALSE(own.hasResult(kMessageUpdateUnpacked));
        EXPECT_EQ(test::updaterSetting(L"SkipVersion"), c.skipped);
    }
}

TEST_F(UpdateFlow, AnInstallerPackageIsOpenedByTheDesktopAndReportsNothing)
{
    DesktopStarts desktop;
    const HWND dialog = offerAndWaitForDialog("Setup.MSI", "installer bytes");
    ASSERT_TRUE(dialog);
    test::pressButton(dialog, CUpdate::kButtonUpdateNow);
    ASSERT_TRUE(test::waitUntil([&] { return !desktop.started().empty(); }));
    EXPECT_TRUE(waitForWorkItems(10000));

    std::vector<std::string> expected = desktopUrlOpenerCommand();
    expected.push_back("file://" + folder + "Setup.MSI");
    EXPECT_EQ(desktop.started(), std::vector<std::vector<std::string>>{expected});
    EXPECT_FALSE(tab->hasResult(kMessageUpdateUnpacked));
}

TEST_F(UpdateFlow, AFailedUnpackIsToldToTheUser)
{
    const HWND dialog = offerAndWaitForDialog("broken.cab", "this is no cabinet");
    ASSERT_TRUE(dialog);
    test::pressButton(dialog, CUpdate::kButtonUpdateNow);

    const HWND box = test::waitForWindow(L"Update Failed");
    ASSERT_TRUE(box);
    // Owned by the tab's browser window, the owner of the dialog before.
    EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtrW(box, GWLP_HWNDPARENT)), tab->browser());
    test::pressButton(box, IDOK);
    ASSERT_TRUE(test::waitUntil([&] { return tab->hasResult(kMessageUpdateUnpacked); }));
    const UpdateTab::Result unpacked = tab->result(kMessageUpdateUnpacked);
    EXPECT_EQ(unpacked.reported, E_FAIL);
    EXPECT_EQ(unpacked.answered, E_FAIL);
}

TEST_F(UpdateFlow, ASecondOfferOfTheProcessDoesNothing)
{
    const HWND dialog = offerAndWaitForDialog("first.cab", "first");
    ASSERT_TRUE(dialog);
    plugin.offerUpdate(L"1.9.0.0", server.add("second.cab", "second"), key.sign("second"));
    test::pressButton(dialog, CUpdate::kButtonRemindMeLater);
    EXPECT_TRUE(waitForWorkItems(10000));
    EXPECT_EQ(server.hits("first.cab"), 1);
    EXPECT_EQ(server.hits("second.cab"), 0);
}

