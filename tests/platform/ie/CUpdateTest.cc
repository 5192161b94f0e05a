// test-labels: platform-module threads
// The auto-updater's rules: which offers are downloaded and under what name,
// the settings it keeps, the signature every package must carry, and the
// dialog shown by one process at a time. Downloads are real, from a loopback
// server into the user's data folder; keys are made at test time.
#include "core/utils/Base64.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CUpdate.h"
#include "platform/ie/CUpdateDownload.h"
#include "platform/ie/ClassIds.h"
#include "platform/ie/ComServer.h"
#include "platform/ie/UpdateSignature.h"
#include "platform/shim/base/NamedMutex.h"
#include "platform/shim/base/ThreadPool.h"
#include "platform/shim/com/ClassFactory.h"
#include "platform/shim/net/UrlDownload.h"
#include "platform/win/RegistryWrappers.h"
#include "support/PreferencesEnvironment.h"
#include "support/UpdateTesting.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <thread>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

// Drives the updater from offer to answered dialog. DoUpdate weighs an offer against the module's
// version and the stored settings and starts the download, CUpdateDownload turns a URL into a file
// in the download folder, and DownloadComplete checks the signature before any dialog may appear.
// Settings, the update key and the download folder outlive a single test, so tests that depend on
// them set them up first. Downloads run on the thread pool, so their effects are checked only
// after waitForWorkItems. Rules about a second process run in a child, which answers by exit code
// or output.
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

// Offers the version directly to a new updater and waits for its download.
void offer(const std::wstring& version, const std::wstring& url)
{
    const boost::intrusive_ptr<CUpdate> update = test::newUpdater();
    EXPECT_EQ(update->DoUpdate(test::makeBstr(version).get(), test::makeBstr(url).get()), S_OK);
    // DoUpdate can return while the download is still running, so hit counts and files mean
    // nothing until the pool is idle. ASSERT_TRUE leaves only this helper when the ten seconds run
    // out; the calling test goes on to its own checks.
    ASSERT_TRUE(waitForWorkItems(10000));
}

// Runs DownloadComplete on its own thread; a dialog it wrongly shows is
// closed so that the test fails instead of hanging.
HRESULT downloadCompleteWithoutDialog(CUpdate& update, HRESULT download, const std::wstring& file)
{
    // The lambda captures by reference, which holds because the loop and get() keep this frame
    // until the thread is done. A temporary updater passed by the caller also lives long enough,
    // to the end of the full call expression.
    auto done = std::async(std::launch::async,
                           [&] { return update.DownloadComplete(download, test::makeBstr(file).get()); });
    // DownloadComplete does not return while its dialog is open, so the wait is cut into slices of
    // 20 ms with a look for the window after each.
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (HWND dialog = FindWindowW(nullptr, test::kUpdateDialogTitle)) {
            ADD_FAILURE() << "a dialog was shown";
            shim::SendMessageW(dialog, WM_CLOSE, 0, 0);
        }
    }
    return done.get();
}

bool exists(const std::string& path)
{
    return boost::filesystem::exists(path);
}

} // namespace

TEST(CUpdate, PackagesAreStoredUnderThePlainFileNameOfTheirUrl)
{
    // Query and fragment have to go before the last slash is looked for: in the second row the
    // text after the last slash of the whole URL would be "y#top", not "update.cab". The reserved
    // prefix counts only at the start of a name, so "x.checked-0123.cab" is still allowed.
    const struct {
        const wchar_t* url;
        const wchar_t* name;
    } cases[] = {
        {L"http://example.com/files/update.cab", L"update.cab"},
        // Query and fragment belong to the request, not to the file.
        {L"https://example.com/update.cab?session=1&x=/../y#top", L"update.cab"},
        {L"http://example.com/Setup.MSI#x", L"Setup.MSI"},
        // Escapes are not decoded: they stay harmless characters of the name.
        {L"http://example.com/a%2F..%2Fb.cab", L"a%2F..%2Fb.cab"},
        // No plain file name: nothing is stored.
        {L"http://example.com/files/", L""},
        {L"http://example.com", L""},
        {L"http://example.com/files/..", L""},
        {L"http://example.com/.", L""},
        {L"http://example.com/dir\\..\\x.cab", L""},
        {L"http://example.com/a\tb.cab", L""},
        // The names of checked packages are never a download's.
        {L"http://example.com/.checked-0123.cab", L""},
        {L"http://example.com/x.checked-0123.cab", L"x.checked-0123.cab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUpdateDownload::packageFileName(c.url), c.name) << toUtf8(c.url);

    // The whole path has room for 259 characters.
    const std::wstring folder = L"/tmp/";
    std::wstring path;
    // The limit counts folder and name together. "/tmp/" takes 5 characters, so a name of 254 just
    // fits (5 + 254 = 259) and one of 255 makes 260.
    EXPECT_EQ(CUpdateDownload::packagePath(folder, std::wstring(254, L'a'), path), S_OK);
    EXPECT_EQ(path.size(), 259u);
    EXPECT_EQ(CUpdateDownload::packagePath(folder, std::wstring(255, L'a'), path), kPathTooLong);
}

TEST(CUpdate, TheDownloaderFetchesOnlyWebUrlsThatNameAFile)
{
    // Each entry breaks one condition: a scheme other than http or https, no scheme at all, no
    // host, no file name, or no text.
    const wchar_t* const refused[] = {
        L"file:///etc/passwd", L"ftp://example.com/update.cab", L"javascript:alert(1)//x.cab",
        L"update.cab", L"http:///update.cab", L"http://example.com/", L"",
    };
    for (const wchar_t* url : refused) {
        void* object = nullptr;
        ASSERT_EQ(CUpdateDownload::create(IID_ITesvaraUpdateDownloader, &object), S_OK);
        // create hands over a reference that is already counted; false makes the pointer adopt it
        // instead of adding a second one that nobody would release.
        boost::intrusive_ptr<ITesvaraUpdateDownloader> downloader(static_cast<ITesvaraUpdateDownloader*>(object),
                                                                  false);
        EXPECT_EQ(downloader->DoDownload(test::makeBstr(url).get()), E_INVALIDARG) << toUtf8(url);
    }
    void* object = nullptr;
    ASSERT_EQ(CUpdateDownload::create(IID_ITesvaraUpdateDownloader, &object), S_OK);
    boost::intrusive_ptr<ITesvaraUpdateDownloader> downloader(static_cast<ITesvaraUpdateDownloader*>(object), false);
    // Scheme, host and file name are all fine here, so the length alone is refused: 19 + 2070 + 4
    // = 2093 characters. The different error code shows that the URL got past the checks that give
    // E_INVALIDARG.
    EXPECT_EQ(downloader->DoDownload(test::makeBstr(L"http://example.com/" + std::wstring(2070, L'x') + L".cab").get()),
              kPathTooLong);
    EXPECT_TRUE(waitForWorkItems(10000));
}

TEST(CUpdate, OnlyOffersNewerThanThisModuleAreDownloaded)
{
    test::clearUpdaterSettings();
    test::PackageServer server;
    const struct {
        const wchar_t* version;
        const char* file;
        bool downloaded;
    } cases[] = {
        {L"1.8.0.4272", "own.cab", false},
        {L"1.7.9.9999", "older.cab", false},
        {L"1.8.0.4273", "newer.cab", true},
        {L"1.10.0.0", "minor.cab", true},
    };
    const std::string folder = test::updateDownloadFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        offer(c.version, server.add(c.file, std::string("package ") + c.file));
        // Both sides are checked: a refused offer must cause no request to the server and also
        // leave no file in the folder.
        EXPECT_EQ(server.hits(c.file), c.downloaded ? 1 : 0);
        EXPECT_EQ(exists(folder + c.file), c.downloaded);
    }
    EXPECT_EQ(test::readFileBytes(folder + "newer.cab"), "package newer.cab");
}

TEST(CUpdate, ASkippedVersionIsNotDownloadedUntilANewerOneIsOffered)
{
    test::clearUpdaterSettings();
    test::PackageServer server;
    test::setRegistryText(HKEY_CURRENT_USER, test::kUpdaterSettingsKey, L"SkipVersion", L"1.8.1.0");

    offer(L"1.8.1.0", server.add("skipped.cab", "skipped"));
    EXPECT_EQ(server.hits("skipped.cab"), 0);
    EXPECT_EQ(test::updaterSetting(L"SkipVersion"), L"1.8.1.0");

    // The skip names one exact version: an older offer leaves it.
    offer(L"1.8.0.9999", server.add("older.cab", "older"));
    EXPECT_EQ(test::updaterSetting(L"SkipVersion"), L"1.8.1.0");

    // An offer above the skipped version ends the skip: the package is fetched and the setting is
    // removed, not replaced by the new number.
    offer(L"1.8.2.0", server.add("newer.cab", "newer"));
    EXPECT_EQ(server.hits("newer.cab"), 1);
    EXPECT_EQ(test::updaterSetting(L"SkipVersion"), L"(none)");
}

TEST(CUpdate, TheEarlierSettingsFormatIsMigratedOnce)
{
    test::clearUpdaterSettings();
    test::PackageServer server;
    const wchar_t* const legacy[] = {L"NeverPrompt", L"PromptAgainTime", L"UpdateUrl", L"UpdateVersion"};

    // Without the key nothing is created.
    offer(L"1.0.0.0", server.add("none.cab", "x"));
    // A user without updater settings must not get a key merely because an offer was looked at, so
    // opening it has to fail.
    HKEY key = nullptr;
    EXPECT_NE(regOpenKey(HKEY_CURRENT_USER, test::kUpdaterSettingsKey, &key), S_OK);

    for (const wchar_t* name : legacy)
        test::setRegistryText(HKEY_CURRENT_USER, test::kUpdaterSettingsKey, name, L"old");
    // UpdaterVersion tells the formats apart. With 1.0 stored, the next offer deletes the four old
    // names and writes 2.0; with 2.0 stored, later offers skip that step.
    test::setRegistryText(HKEY_CURRENT_USER, test::kUpdaterSettingsKey, L"UpdaterVersion", L"1.0");
    offer(L"1.0.0.0", server.add("first.cab", "x"));
    for (const wchar_t* name : legacy)
        EXPECT_EQ(test::updaterSetting(name), L"(none)") << toUtf8(name);
    EXPECT_EQ(test::updaterSetting(L"UpdaterVersion"), L"2.0");

    // Once migrated, values of those names are left alone.
    for (const wchar_t* name : legacy)
        test::setRegistryText(HKEY_CURRENT_USER, test::kUpdaterSettingsKey, name, L"again");
    offer(L"1.0.0.0", server.add("second.cab", "x"));
    for (const wchar_t* name : legacy)
        EXPECT_EQ(test::updaterSetting(name), L"again") << toUtf8(name);
}

TEST(CUpdate, AnOfferThatDoesNotFitIsIgnored)
{
    test::clearUpdaterSettings();
    test::PackageServer server;
    // This value serves as a probe: it is one of the names that migration deletes, so finding it
    // unchanged at the end shows that the offers were dropped before the settings were handled.
    test::setRegistryText(HKEY_CURRENT_USER, test::kUpdaterSettingsKey, L"NeverPrompt", L"old");

    // The version text is 7 + 25 = 32 characters long. Its number would be far above the module's,
    // so it is not refused for being old. DoUpdate still returns S_OK, as offer() expects: an
    // unfit offer is ignored, not reported.
    offer(std::wstring(L"1.8.0.5") + std::wstring(25, L'0'), server.add("long-version.cab", "x"));
    const std::wstring url = server.add("long-url.cab", "x") + L"?";
    // The padding fills the query up to exactly kMaxUrlLength + 1 characters, one past the limit.
    // The file name stays short, so only the URL's length can be the reason.
    offer(L"1.8.0.5000", url + std::wstring(CUpdate::kMaxUrlLength + 1 - url.size(), L'x'));

    EXPECT_EQ(server.hits("long-version.cab"), 0);
    EXPECT_EQ(server.hits("long-url.cab"), 0);
    // Not even the settings were touched.
    EXPECT_EQ(test::updaterSetting(L"NeverPrompt"), L"old");
}

TEST(CUpdate, PackagesAreTrustedOnlyWithAValidSignatureFromTheConfiguredKey)
{
    test::TempDir dir;
    const std::string package = dir.file("update.cab");
    test::writeFileBytes(package, "the package's bytes");
    test::SigningKey key;
    test::SigningKey otherKey;
    const std::wstring good = key.sign("the package's bytes");

    // Three failures are kept apart. A key that is absent or has only 31 bytes counts as missing,
    // a signature that is empty or cut to 40 characters counts as unsigned, and only a complete
    // signature that does not match gives kUpdateBadSignature.
    const struct {
        const char* name;
        std::function<void()> setUp;
        std::wstring signature;
        HRESULT expected;
    } cases[] = {
        {"valid", [&] { key.install(); }, good, S_OK},
        {"no key configured", [&] { test::removeUpdateKey(); }, good, kUpdateKeyMissing},
        {"key too short",
         [&] {
             test::setRegistryText(HKEY_LOCAL_MACHINE, kUpdateKeyPath, kUpdatePublicKeyValue,
                        fromUtf8(base64Encode(std::string(31, 'k'), '=')));
         },
         good, kUpdateKeyMissing},
        {"another key", [&] { otherKey.install(); }, good, kUpdateBadSignature},
        {"signature of other bytes", [&] { key.install(); }, key.sign("other bytes"), kUpdateBadSignature},
        {"no signature", [&] { key.install(); }, L"", kUpdateUnsigned},
        {"signature cut short", [&] { key.install(); }, good.substr(0, 40), kUpdateUnsigned},
    };
    for (const auto& c : cases) {
        // The configured key is shared registry state, so each row puts it in place itself and
        // does not rely on what the row before left behind.
        c.setUp();
        EXPECT_EQ(checkUpdateSignature(fromUtf8(package), c.signature), c.expected) << c.name;
    }

    key.install();
    test::writeFileBytes(package, "the package's bytes, changed");
    // The signature covers the file's present content: the same key and signature that passed
    // above fail once the bytes differ. A file that cannot be read gives the same error, not a
    // separate one.
    EXPECT_EQ(checkUpdateSignature(fromUtf8(package), good), kUpdateBadSignature);
    EXPECT_EQ(checkUpdateSignature(fromUtf8(dir.file("missing.cab")), good), kUpdateBadSignature);
}

TEST(CUpdate, AFailedOrUntrustedDownloadEndsWithoutAsking)
{
    test::TempDir dir;
    const std::string package = dir.file("update.cab");
    test::writeFileBytes(package, "bytes");
    test::SigningKey key;
    key.install();
    const std::wstring good = key.sign("bytes");

    boost::intrusive_ptr<CUpdate> update = test::newUpdater(good);
    // The download's own error comes back unchanged and the file is not touched, as the read below
    // confirms. The package and signature are valid, so a dialog would appear if the error were
    // ignored.
    EXPECT_EQ(downloadCompleteWithoutDialog(*update, INET_E_RESOURCE_NOT_FOUND, fromUtf8(package)),
              INET_E_RESOURCE_NOT_FOUND);
    EXPECT_EQ(downloadCompleteWithoutDialog(*update, S_OK, L""), E_INVALIDARG);
    EXPECT_EQ(test::readFileBytes(package), "bytes");
    EXPECT_EQ(downloadCompleteWithoutDialog(*test::newUpdater(key.sign("other")), S_OK, fromUtf8(package)),
              kUpdateBadSignature);
    // A package that fails its check is deleted, and so is its checked copy.
    EXPECT_FALSE(boost::filesystem::exists(package));
    EXPECT_TRUE(test::checkedPackages(dir.path() + "/").empty());
    // The check before this one deleted the package, so it has to be written again for each
    // further case.
    test::writeFileBytes(package, "bytes");
    EXPECT_EQ(downloadCompleteWithoutDialog(*test::newUpdater(), S_OK, fromUtf8(package)), kUpdateUnsigned);
    test::writeFileBytes(package, "bytes");
    test::removeUpdateKey();
    // This updater still holds the good signature; only the removed key makes the check fail, and
    // the package is deleted in that case too.
    EXPECT_EQ(downloadCompleteWithoutDialog(*update, S_OK, fromUtf8(package)), kUpdateKeyMissing);
    EXPECT_FALSE(boost::filesystem::exists(package));
}

TEST(CUpdate, TheUpdaterClassMakesAnUpdaterAndNothingElse)
{
    void* object = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_TesvaraUpdater, IID_IClassFactory, &object), S_OK);
    boost::intrusive_ptr<IClassFactory> factory(static_cast<IClassFactory*>(object), false);
    // The variable can be reused because the factory pointer has already adopted the reference it
    // held.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITesvaraUpdater, &object), S_OK);
    boost::intrusive_ptr<ITesvaraUpdater> updater(static_cast<ITesvaraUpdater*>(object), false);
    ASSERT_EQ(updater->QueryInterface(IID_IUnknown, &object), S_OK);
    // A successful QueryInterface adds a reference, which has to be given back here.
    static_cast<IUnknown*>(object)->Release();
    for (const IID& iid : {IID_ITesvaraUpdateDownloader, IID_ITesvaraUpdateUnpacker}) {
        // Starts with a value that is not null, so that the check below proves QueryInterface
        // cleared the pointer on failure, as COM requires.
        object = &object;
        EXPECT_EQ(updater->QueryInterface(iid, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
    }
}

// --- Two processes ---------------------------------------------------------------

TESVARA_CHILD_MAIN(secondProcessDownloadComplete)
{
    const boost::intrusive_ptr<CUpdate> update = test::newUpdater(fromUtf8(std::getenv("UPDATE_TEST_SIGNATURE")));
    // A dialog shown here is answered, so that the parent sees it was shown.
    std::atomic<bool> finished{false};
    std::thread answer([&] {
        HWND dialog = nullptr;
        // finished is tested first, so once DownloadComplete has returned no window is looked up
        // and dialog stays null.
        test::waitUntil([&] { return finished || (dialog = FindWindowW(nullptr, test::kUpdateDialogTitle)) != nullptr; });
        if (dialog)
            test::pressButton(dialog, CUpdate::kButtonRemindMeLater);
    });
    const HRESULT hr = update->DownloadComplete(S_OK, test::makeBstr(fromUtf8(std::getenv("UPDATE_TEST_PACKAGE"))).get());
    // Has to be set before join: if no dialog appears, this flag is what ends the other thread's
    // wait early.
    finished = true;
    answer.join();
    // Exit code 0 means the updater gave up with E_FAIL, 2 that it finished with S_OK, and 1 any
    // other result, such as a failed signature check.
    return hr == E_FAIL ? 0 : hr == S_OK ? 2 : 1;
}

TEST(CUpdate, WhileOneProcessShowsTheDialogAnotherGivesUpWithoutOne)
{
    test::TempDir dir;
    const std::string package = dir.file("update.cab");
    test::writeFileBytes(package, "package");
    test::SigningKey key;
    key.install();
    // The child gets the parent's preferences environment along with the package and signature. It
    // has to find the key installed above, or the check would fail before the dialog is reached.
    // The cast is valid because the object was created as a PreferencesEnvironment.
    std::map<std::string, std::string> environment =
        static_cast<const test::PreferencesEnvironment*>(preferences)->childEnvironment();
    environment["UPDATE_TEST_PACKAGE"] = package;
    environment["UPDATE_TEST_SIGNATURE"] = toUtf8(key.sign("package"));

    // TRUE makes this thread the owner at once, so the parent plays the process that is showing
    // the dialog while the child runs.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Local\\UpdateDialogMutex");
    ASSERT_TRUE(mutex);
    EXPECT_EQ(test::runChild("secondProcessDownloadComplete", environment), 0);
    ReleaseMutex(mutex);
    CloseHandle(mutex);

    // Without the other process the dialog is shown (and answered). The
    // first run's unanswered package was deleted: the download comes anew.
    test::writeFileBytes(package, "package");
    // The mutex has been released and closed by now, so the same child with the same input gets
    // its dialog and reports 2.
    EXPECT_EQ(test::runChild("secondProcessDownloadComplete", environment), 2);
}

TESVARA_CHILD_MAIN(printDownloadFolder)
{
    std::wstring folder;
    if (FAILED(CUpdateDownload::downloadFolder(folder)))
        return 1;
    // Nothing else may be printed to standard output, because the parent compares the whole text.
    std::cout << toUtf8(folder);
    return 0;
}

TEST(CUpdate, InProtectedModePackagesGoToTheLowFormOfTheDataFolder)
{
    const std::string base = std::getenv("XDG_DATA_HOME");
    std::string output;
    ASSERT_EQ(test::runChild("printDownloadFolder", {{"TESVARA_PROTECTED_MODE", "1"}}, &output), 0);
    // "Low" is added to the base folder's own name and is not a folder below it: a base of
    // /home/u/data gives /home/u/dataLow/Halvoran/update/. The trailing slash belongs to the
    // result, so a file name can be appended directly.
    EXPECT_EQ(output, base + "Low/Halvoran/update/");
    // Asking for the folder also creates it, since the child did nothing else.
    EXPECT_TRUE(boost::filesystem::is_directory(base + "Low/Halvoran/update"));
    ASSERT_EQ(test::runChild("printDownloadFolder", {{"TESVARA_PROTECTED_MODE", "0"}}, &output), 0);
    EXPECT_EQ(output, base + "/Halvoran/update/");
}
