// test-labels: platform-module updater-race threads
// The bytes the updater unpacks or hands on are the bytes that passed its
// signature check, whatever lands in the shared download folder while the
// user looks at the dialog: another process's download under the same name,
// or the checked file itself changed on disk.
#include "core/utils/AppData.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CUpdate.h"
#include "platform/ie/PluginIE.h"
#include "platform/ie/UpdateSignature.h"
#include "platform/shim/base/ThreadPool.h"
#include "platform/shim/net/UrlDownload.h"
#include "support/CabinetWriter.h"
#include "support/DesktopOpens.h"
#include "support/PreferencesEnvironment.h"
#include "support/UpdateTab.h"
#include "support/UpdateTesting.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

mode_t permissionsOf(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

class UpdateRace : public ::testing::Test {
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

    // Offers the package through the application object (process A) and
    // waits for the dialog; the checked copy is then the only one.
    HWND offerAndWaitForDialog(const std::string& name, const std::string& bytes)
    {
        plugin.offerUpdate(L"1.8.0.4273", server.add(name, bytes), key.sign(bytes));
        const HWND dialog = test::waitForWindow(test::kUpdateDialogTitle);
        const std::vector<std::string> checked = test::checkedPackages(folder);
        EXPECT_EQ(checked.size(), 1u);
        checkedCopy = checked.empty() ? std::string() : checked[0];
        return dialog;
    }

    test::SigningKey key;
    test::PackageServer server;
    std::string folder;
    std::string checkedCopy;
    PluginIE plugin;
    std::unique_ptr<test::UpdateTab> tab;
};

} // namespace

TEST_F(UpdateRace, AnotherProcessesDownloadUnderTheSameNameNeverReplacesTheCheckedPackage)
{
    const std::string mine = test::makeCabinet({{"tesvara.dll", "A's module"}, {"readme.txt", "A's notes"}});
    const HWND dialog = offerAndWaitForDialog("update.cab", mine);
    ASSERT_TRUE(dialog);

    // The package lands in the updater's own folder, the user's alone; the
    // data folder's base holds no package.
    EXPECT_EQ(permissionsOf(folder), 0700u);
    EXPECT_EQ(permissionsOf(checkedCopy), 0600u);
    const std::string base = toUtf8(AppData::getInstance()->getBaseFolder());
    EXPECT_FALSE(boost::filesystem::exists(base + "/update.cab"));

    // Process B downloads an unsigned package of the same name into the
    // same folder and fails its check.
    const std::string theirs = test::makeCabinet({{"tesvara.dll", "B's module"}, {"evil.txt", "B's file"}});
    const std::wstring theirUrl = server.add("b/update.cab", theirs);
    const std::wstring theirPath = fromUtf8(folder + "update.cab");
    ASSERT_EQ(URLDownloadToFileW(nullptr, theirUrl.c_str(), theirPath.c_str(), 0, nullptr), S_OK);
    const boost::intrusive_ptr<CUpdate> other = test::newUpdater(key.sign("something else"));
    EXPECT_EQ(other->DownloadComplete(S_OK, test::makeBstr(theirPath).get()), kUpdateBadSignature);
    EXPECT_FALSE(boost::filesystem::exists(folder + "update.cab"));
    EXPECT_EQ(test::checkedPackages(folder), std::vector<std::string>{checkedCopy});

    test::pressButton(dialog, CUpdate::kButtonUpdateNow);
    ASSERT_TRUE(test::waitUntil([&] { return tab->hasResult(kMessageUpdateUnpacked); }));
    EXPECT_EQ(tab->result(kMessageUpdateUnpacked).reported, S_OK);
    EXPECT_EQ(test::readFileBytes(folder + "tesvara.dll"), "A's module");
    EXPECT_EQ(test::readFileBytes(folder + "readme.txt"), "A's notes");
    EXPECT_FALSE(boost::filesystem::exists(folder + "evil.txt"));
    EXPECT_TRUE(test::checkedPackages(folder).empty());
}

TEST_F(UpdateRace, ACheckedCabinetChangedOnDiskIsNotUnpacked)
{
    const HWND dialog = offerAndWaitForDialog("changed.cab", test::makeCabinet({{"tesvara.dll", "signed"}}));
    ASSERT_TRUE(dialog);
    test::writeFileBytes(checkedCopy, test::makeCabinet({{"tesvara.dll", "changed"}, {"changed.txt", "x"}}));

    test::pressButton(dialog, CUpdate::kButtonUpdateNow);
    const HWND box = test::waitForWindow(L"Update Failed");
    ASSERT_TRUE(box);
    test::pressButton(box, IDOK);
    ASSERT_TRUE(test::waitUntil([&] { return tab->hasResult(kMessageUpdateUnpacked); }));
    EXPECT_EQ(tab->result(kMessageUpdateUnpacked).reported, kUpdateBadSignature);
    EXPECT_FALSE(boost::filesystem::exists(folder + "changed.txt"));
    EXPECT_NE(test::readFileBytes(folder + "tesvara.dll"), "changed");
    EXPECT_TRUE(test::checkedPackages(folder).empty());
}

TEST_F(UpdateRace, ACheckedInstallerChangedOnDiskNeverReachesTheDesktop)
{
    test::DesktopOpens desktop;
    const HWND dialog = offerAndWaitForDialog("Setup.msi", "signed installer");
    ASSERT_TRUE(dialog);
    test::writeFileBytes(checkedCopy, "changed installer");

    test::pressButton(dialog, CUpdate::kButtonUpdateNow);
    ASSERT_TRUE(test::waitUntil([&] { return !boost::filesystem::exists(checkedCopy); }));
    EXPECT_TRUE(waitForWorkItems(10000));
    EXPECT_TRUE(desktop.urls.empty());
    EXPECT_FALSE(tab->hasResult(kMessageUpdateUnpacked));
}
