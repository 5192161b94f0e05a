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
#include "support/UpdateTab.h"
#include "support/UpdateTesting.h"

#include <boost/filesystem.hpp>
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
        tab.reset(new test::UpdateTab(plugin));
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
    std::unique_ptr<test::UpdateTab> tab;
};

} // namespace

TEST_F(UpdateFlow, UpdateNowUnpacksTheCabinetWhereItWasDownloaded)
{
    const std::string cabinet = test::makeCabinet({{"tesvara.dll", "the new module"}, {"readme.txt", "notes"}});
    const HWND dialog = offerAndWaitForDialog("update.cab", cabinet);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialogButtonHasShield(GetDlgItem(dialog, CUpdate::kButtonUpdateNow)));
    // The checked package waits under a name of its own.
    const std::vector<std::string> checked = test::checkedPackages(folder);
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(test::readFileBytes(checked[0]), cabinet);
    EXPECT_FALSE(boost::filesystem::exists(folder + "update.cab"));

    // Meanwhile no other updater shows a dialog of its own, and its copy goes.
    test::writeFileBytes(folder + "other.cab", cabinet);
    const boost::intrusive_ptr<CUpdate> other = test::newUpdater(key.sign(cabinet));
    auto second = std::async(std::launch::async,
                             [&] { return other->DownloadComplete(S_OK, test::makeBstr(fromUtf8(folder + "other.cab")).get()); });
    ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(second.get(), E_FAIL);
    EXPECT_EQ(test::checkedPackages(folder), checked);

    test::pressButton(dialog, CUpdate::kButtonUpdateNow);
    ASSERT_TRUE(test::waitUntil([&] { return tab->hasResult(kMessageUpdateUnpacked); }));
    const test::UpdateTab::Result downloaded = tab->result(kMessageUpdateDownloaded);
    EXPECT_EQ(downloaded.reported, S_OK);
    EXPECT_EQ(downloaded.path, fromUtf8(folder + "update.cab"));
    EXPECT_EQ(downloaded.answered, S_OK);
    const test::UpdateTab::Result unpacked = tab->result(kMessageUpdateUnpacked);
    EXPECT_EQ(unpacked.reported, S_OK);
    EXPECT_EQ(unpacked.path, fromUtf8(folder + "tesvara.dll"));
    EXPECT_EQ(unpacked.answered, S_OK);
    EXPECT_EQ(test::readFileBytes(folder + "tesvara.dll"), "the new module");
    EXPECT_EQ(test::readFileBytes(folder + "readme.txt"), "notes");
    EXPECT_TRUE(test::checkedPackages(folder).empty());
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
        test::UpdateTab own(offered);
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
        // Neither the package nor its checked copy is left behind.
        EXPECT_FALSE(boost::filesystem::exists(folder + c.name));
        EXPECT_TRUE(test::checkedPackages(folder).empty());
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

    // The installer opens from the checked copy, which stays for it.
    const std::vector<std::string> checked = test::checkedPackages(folder);
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].substr(checked[0].size() - 4), ".MSI");
    EXPECT_EQ(test::readFileBytes(checked[0]), "installer bytes");
    std::vector<std::string> expected = desktopUrlOpenerCommand();
    expected.push_back("file://" + checked[0]);
    EXPECT_EQ(desktop.started(), std::vector<std::vector<std::string>>{expected});
    boost::filesystem::remove(checked[0]);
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
    const test::UpdateTab::Result unpacked = tab->result(kMessageUpdateUnpacked);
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

