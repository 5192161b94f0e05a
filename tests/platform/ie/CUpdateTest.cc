// test-labels: platform-module threads
// The auto-updater from the offer to the unpacked module: real downloads from
// a loopback server into the user's data folder, signatures made with a key
// pair of the test, the dialog pressed as a user would, real cabinets, and
// the named mutex held by another process.
#include "core/utils/Base64.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CUpdate.h"
#include "platform/ie/CUpdateDownload.h"
#include "platform/ie/ClassIds.h"
#include "platform/ie/ComServer.h"
#include "platform/ie/PluginIE.h"
#include "platform/ie/UpdateSignature.h"
#include "platform/shim/base/NamedMutex.h"
#include "platform/shim/base/ThreadPool.h"
#include "platform/shim/com/ClassFactory.h"
#include "platform/shim/dialog/MessageBox.h"
#include "platform/shim/net/UrlDownload.h"
#include "platform/shim/shell/UrlOpener.h"
#include "platform/win/RegistryWrappers.h"
#include "support/LoopbackServer.h"
#include "support/PreferencesEnvironment.h"

#include <boost/filesystem.hpp>
#include <cryptopp/osrng.h>
#include <cryptopp/xed25519.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <future>
#include <map>
#include <mutex>
#include <thread>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

const wchar_t* const kSettingsKey = L"Software\\halvoran\\tesvara";
const wchar_t* const kDialogTitle = L"Upgrade Tesvara";

// --- Registry ---------------------------------------------------------------

void setSetting(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(regCreateKey(root, path, &key), S_OK);
    ASSERT_EQ(regSetString(key, name, value.c_str()), S_OK);
    regCloseKey(key);
}

// The value, or "(none)" when it or its key is missing.
std::wstring setting(const wchar_t* name)
{
    HKEY key = nullptr;
    if (FAILED(regOpenKey(HKEY_CURRENT_USER, kSettingsKey, &key)))
        return L"(none)";
    std::wstring text;
    const HRESULT hr = regQueryAlloc(key, name, text);
    regCloseKey(key);
    return SUCCEEDED(hr) ? text : L"(none)";
}

void clearSettings()
{
    regDeleteTree(HKEY_CURRENT_USER, kSettingsKey);
}

// --- Signing ----------------------------------------------------------------

// A key pair made for the test; install() makes its public key the one
// packages are checked against.
class SigningKey {
public:
    SigningKey() { signer_.AccessPrivateKey().GenerateRandom(random_, CryptoPP::g_nullNameValuePairs); }

    std::wstring publicKeyText() const
    {
        const CryptoPP::ed25519::Verifier verifier(signer_);
        const auto& key = static_cast<const CryptoPP::ed25519PublicKey&>(verifier.GetPublicKey());
        return fromUtf8(base64EncodeBytes(key.GetPublicKeyBytePtr(), 32, '='));
    }
    void install() const { setSetting(HKEY_LOCAL_MACHINE, kUpdateKeyPath, kUpdatePublicKeyValue, publicKeyText()); }

    std::wstring sign(const std::string& bytes)
    {
        std::string signature(64, '\0');
        signer_.SignMessage(random_, reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size(),
                            reinterpret_cast<CryptoPP::byte*>(&signature[0]));
        return fromUtf8(base64Encode(signature, '='));
    }

private:
    CryptoPP::AutoSeededRandomPool random_;
    CryptoPP::ed25519::Signer signer_;
};

void removeKey()
{
    HKEY key = nullptr;
    if (SUCCEEDED(regOpenKey(HKEY_LOCAL_MACHINE, kUpdateKeyPath, &key))) {
        regDeleteValue(key, kUpdatePublicKeyValue);
        regCloseKey(key);
    }
}

// --- Files ------------------------------------------------------------------

std::string downloadFolder()
{
    std::wstring folder;
    EXPECT_EQ(CUpdateDownload::downloadFolder(folder), S_OK);
    return toUtf8(folder);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path)
{
    return boost::filesystem::exists(path);
}

// --- The package server -----------------------------------------------------

// Serves packages under "/pkg/<name>" and counts the requests of each path.
class PackageServer {
public:
    PackageServer()
    {
        server_.server().Get(R"(/pkg/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[request.path];
            const auto found = packages_.find(request.path);
            if (found == packages_.end()) {
                response.status = 404;
                return;
            }
            response.set_content(found->second, "application/octet-stream");
        });
        server_.start();
    }

    // The package's URL.
    std::wstring add(const std::string& path, const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        packages_["/pkg/" + path] = bytes;
        return fromUtf8(server_.url("/pkg/" + path));
    }
    int hits(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return hits_["/pkg/" + path];
    }

private:
    test::LoopbackServer server_;
    std::mutex mutex_;
    std::map<std::string, std::string> packages_;
    std::map<std::string, int> hits_;
};

std::unique_ptr<OLECHAR, void (*)(BSTR)> bstr(const std::wstring& text)
{
    return std::unique_ptr<OLECHAR, void (*)(BSTR)>(SysAllocString(text.c_str()), &SysFreeString);
}

boost::intrusive_ptr<CUpdate> newUpdate(const std::wstring& signature = std::wstring())
{
    boost::intrusive_ptr<CUpdate> update(CUpdate::make(), false);
    update->setSignature(signature);
    return update;
}

// Offers the version directly to a new updater and waits for its download.
void offer(const std::wstring& version, const std::wstring& url)
{
    const boost::intrusive_ptr<CUpdate> update = newUpdate();
    EXPECT_EQ(update->DoUpdate(bstr(version).get(), bstr(url).get()), S_OK);
    ASSERT_TRUE(waitForWorkItems(10000));
}

// Runs DownloadComplete on its own thread; a dialog it wrongly shows is
// cancelled so that the test fails instead of hanging.
HRESULT downloadCompleteWithoutDialog(CUpdate& update, HRESULT download, const std::wstring& file)
{
    auto done = std::async(std::launch::async, [&] { return update.DownloadComplete(download, bstr(file).get()); });
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (HWND dialog = FindWindowW(nullptr, kDialogTitle)) {
            ADD_FAILURE() << "a dialog was shown";
            SendMessageW(dialog, WM_CLOSE, 0, 0);
        }
    }
    return done.get();
}

// --- A browser tab ---------------------------------------------------------

// A tab's browser window and its hidden worker window (a child of it), on a
// thread of their own with a message loop. The worker window hands the
// updater's results to the application object under test and records them.
class UpdateTab {
public:
    struct Result {
        UINT message;
        HRESULT reported;
        std::wstring path;
        HRESULT answered;
    };

    explicit UpdateTab(PluginIE& plugin) : plugin_(plugin)
    {
        std::promise<void> ready;
        thread_ = std::thread([this, &ready] { run(ready); });
        ready.get_future().wait();
    }
    ~UpdateTab()
    {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    UpdateTab(const UpdateTab&) = delete;
    UpdateTab& operator=(const UpdateTab&) = delete;

    HWND browser() const { return browser_; }
    HWND worker() const { return worker_; }

    std::vector<Result> results()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return results_;
    }
    bool hasResult(UINT message)
    {
        for (const Result& result : results()) {
            if (result.message == message)
                return true;
        }
        return false;
    }
    Result result(UINT message)
    {
        for (const Result& result : results()) {
            if (result.message == message)
                return result;
        }
        return Result{0, E_UNEXPECTED, L"", E_UNEXPECTED};
    }

private:
    static LRESULT workerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != kMessageUpdateDownloaded && message != kMessageUpdateUnpacked)
            return DefWindowProcW(window, message, wParam, lParam);
        UpdateTab* tab = reinterpret_cast<UpdateTab*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        const std::wstring path = reinterpret_cast<const wchar_t*>(lParam);
        const auto copy = bstr(path);
        const HRESULT reported = static_cast<HRESULT>(wParam);
        const HRESULT answered = message == kMessageUpdateDownloaded
            ? tab->plugin_.onDownloadComplete(reported, copy.get())
            : tab->plugin_.onUnpackComplete(reported, copy.get());
        std::lock_guard<std::mutex> lock(tab->mutex_);
        tab->results_.push_back(Result{message, reported, path, answered});
        return answered;
    }

    void run(std::promise<void>& ready)
    {
        static const bool registered = [] {
            WNDCLASSW frame = {0, &DefWindowProcW, nullptr, L"UpdateTestBrowser"};
            WNDCLASSW worker = {0, &UpdateTab::workerProc, nullptr, L"UpdateTestWorker"};
            return RegisterClassW(&frame) && RegisterClassW(&worker);
        }();
        (void)registered;
        threadId_ = GetCurrentThreadId();
        browser_ = CreateWindowExW(0, L"UpdateTestBrowser", L"", 0, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                   nullptr);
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

    PluginIE& plugin_;
    std::thread thread_;
    DWORD threadId_ = 0;
    HWND browser_ = nullptr;
    HWND worker_ = nullptr;
    std::mutex mutex_;
    std::vector<Result> results_;
};

// Waits for the top-level window with the title (a dialog or message box).
HWND waitForWindow(const wchar_t* title)
{
    HWND window = nullptr;
    test::waitUntil([&] { return (window = FindWindowW(nullptr, title)) != nullptr; });
    return window;
}

// Presses the dialog's button as a click would.
void press(HWND dialog, int button)
{
    SendMessageW(GetDlgItem(dialog, button), BM_CLICK, 0, 0);
}

// The desktop's opener, replaced by a recorder of its arguments.
class DesktopOpens {
public:
    DesktopOpens()
    {
        setProgramStarter([this](const std::vector<std::string>& arguments) {
            std::lock_guard<std::mutex> lock(mutex_);
            started_.push_back(arguments);
            return true;
        });
    }
    ~DesktopOpens() { setProgramStarter(ProgramStarter()); }
    std::vector<std::vector<std::string>> started()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return started_;
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<std::string>> started_;
};

} // namespace

TEST(CUpdate, PackagesAreStoredUnderThePlainFileNameOfTheirUrl)
{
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUpdateDownload::packageFileName(c.url), c.name) << toUtf8(c.url);

    // The whole path has room for 259 characters.
    const std::wstring folder = L"/tmp/";
    std::wstring path;
    EXPECT_EQ(CUpdateDownload::packagePath(folder, std::wstring(254, L'a'), path), S_OK);
    EXPECT_EQ(path.size(), 259u);
    EXPECT_EQ(CUpdateDownload::packagePath(folder, std::wstring(255, L'a'), path), kPathTooLong);
}

TEST(CUpdate, TheDownloaderFetchesOnlyWebUrlsThatNameAFile)
{
    const wchar_t* const refused[] = {
        L"file:///etc/passwd", L"ftp://example.com/update.cab", L"javascript:alert(1)//x.cab",
        L"update.cab", L"http:///update.cab", L"http://example.com/", L"",
    };
    for (const wchar_t* url : refused) {
        void* object = nullptr;
        ASSERT_EQ(CUpdateDownload::create(IID_ITesvaraUpdateDownloader, &object), S_OK);
        boost::intrusive_ptr<ITesvaraUpdateDownloader> downloader(static_cast<ITesvaraUpdateDownloader*>(object),
                                                                  false);
        EXPECT_EQ(downloader->DoDownload(bstr(url).get()), E_INVALIDARG) << toUtf8(url);
    }
    void* object = nullptr;
    ASSERT_EQ(CUpdateDownload::create(IID_ITesvaraUpdateDownloader, &object), S_OK);
    boost::intrusive_ptr<ITesvaraUpdateDownloader> downloader(static_cast<ITesvaraUpdateDownloader*>(object), false);
    EXPECT_EQ(downloader->DoDownload(bstr(L"http://example.com/" + std::wstring(2070, L'x') + L".cab").get()),
              kPathTooLong);
    EXPECT_TRUE(waitForWorkItems(10000));
}

TEST(CUpdate, OnlyOffersNewerThanThisModuleAreDownloaded)
{
    clearSettings();
    PackageServer server;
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
    const std::string folder = downloadFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        offer(c.version, server.add(c.file, std::string("package ") + c.file));
        EXPECT_EQ(server.hits(c.file), c.downloaded ? 1 : 0);
        EXPECT_EQ(exists(folder + c.file), c.downloaded);
    }
    EXPECT_EQ(readFile(folder + "newer.cab"), "package newer.cab");
}

TEST(CUpdate, ASkippedVersionIsNotDownloadedUntilANewerOneIsOffered)
{
    clearSettings();
    PackageServer server;
    setSetting(HKEY_CURRENT_USER, kSettingsKey, L"SkipVersion", L"1.8.1.0");

    offer(L"1.8.1.0", server.add("skipped.cab", "skipped"));
    EXPECT_EQ(server.hits("skipped.cab"), 0);
    EXPECT_EQ(setting(L"SkipVersion"), L"1.8.1.0");

    // The skip names one exact version: an older offer leaves it.
    offer(L"1.8.0.9999", server.add("older.cab", "older"));
    EXPECT_EQ(setting(L"SkipVersion"), L"1.8.1.0");

    offer(L"1.8.2.0", server.add("newer.cab", "newer"));
    EXPECT_EQ(server.hits("newer.cab"), 1);
    EXPECT_EQ(setting(L"SkipVersion"), L"(none)");
}

TEST(CUpdate, TheEarlierSettingsFormatIsMigratedOnce)
{
    clearSettings();
    PackageServer server;
    const wchar_t* const legacy[] = {L"NeverPrompt", L"PromptAgainTime", L"UpdateUrl", L"UpdateVersion"};

    // Without the key nothing is created.
    offer(L"1.0.0.0", server.add("none.cab", "x"));
    HKEY key = nullptr;
    EXPECT_NE(regOpenKey(HKEY_CURRENT_USER, kSettingsKey, &key), S_OK);

    for (const wchar_t* name : legacy)
        setSetting(HKEY_CURRENT_USER, kSettingsKey, name, L"old");
    setSetting(HKEY_CURRENT_USER, kSettingsKey, L"UpdaterVersion", L"1.0");
    offer(L"1.0.0.0", server.add("first.cab", "x"));
    for (const wchar_t* name : legacy)
        EXPECT_EQ(setting(name), L"(none)") << toUtf8(name);
    EXPECT_EQ(setting(L"UpdaterVersion"), L"2.0");

    // Once migrated, values of those names are left alone.
    for (const wchar_t* name : legacy)
        setSetting(HKEY_CURRENT_USER, kSettingsKey, name, L"again");
    offer(L"1.0.0.0", server.add("second.cab", "x"));
    for (const wchar_t* name : legacy)
        EXPECT_EQ(setting(name), L"again") << toUtf8(name);
}

TEST(CUpdate, AnOfferThatDoesNotFitIsIgnored)
{
    clearSettings();
    PackageServer server;
    setSetting(HKEY_CURRENT_USER, kSettingsKey, L"NeverPrompt", L"old");

    offer(std::wstring(L"1.8.0.5") + std::wstring(25, L'0'), server.add("long-version.cab", "x"));
    const std::wstring url = server.add("long-url.cab", "x") + L"?";
    offer(L"1.8.0.5000", url + std::wstring(CUpdate::kMaxUrlLength + 1 - url.size(), L'x'));

    EXPECT_EQ(server.hits("long-version.cab"), 0);
    EXPECT_EQ(server.hits("long-url.cab"), 0);
    // Not even the settings were touched.
    EXPECT_EQ(setting(L"NeverPrompt"), L"old");
}

TEST(CUpdate, PackagesAreTrustedOnlyWithAValidSignatureFromTheConfiguredKey)
{
    test::TempDir dir;
    const std::string package = dir.file("update.cab");
    writeFile(package, "the package's bytes");
    SigningKey key;
    SigningKey otherKey;
    const std::wstring good = key.sign("the package's bytes");

    const struct {
        const char* name;
        std::function<void()> setUp;
        std::wstring signature;
        HRESULT expected;
    } cases[] = {
        {"valid", [&] { key.install(); }, good, S_OK},
        {"no key configured", [&] { removeKey(); }, good, kUpdateKeyMissing},
        {"key too short",
         [&] {
             setSetting(HKEY_LOCAL_MACHINE, kUpdateKeyPath, kUpdatePublicKeyValue,
                        fromUtf8(base64Encode(std::string(31, 'k'), '=')));
         },
         good, kUpdateKeyMissing},
        {"another key", [&] { otherKey.install(); }, good, kUpdateBadSignature},
        {"signature of other bytes", [&] { key.install(); }, key.sign("other bytes"), kUpdateBadSignature},
        {"no signature", [&] { key.install(); }, L"", kUpdateUnsigned},
        {"signature cut short", [&] { key.install(); }, good.substr(0, 40), kUpdateUnsigned},
    };
    for (const auto& c : cases) {
        c.setUp();
        EXPECT_EQ(checkUpdateSignature(fromUtf8(package), c.signature), c.expected) << c.name;
    }

    key.install();
    writeFile(package, "the package's bytes, changed");
    EXPECT_EQ(checkUpdateSignature(fromUtf8(package), good), kUpdateBadSignature);
    EXPECT_EQ(checkUpdateSignature(fromUtf8(dir.file("missing.cab")), good), kUpdateBadSignature);
}

TEST(CUpdate, AFailedOrUntrustedDownloadEndsWithoutAsking)
{
    test::TempDir dir;
    const std::string package = dir.file("update.cab");
    writeFile(package, "bytes");
    SigningKey key;
    key.install();
    const std::wstring good = key.sign("bytes");

    boost::intrusive_ptr<CUpdate> update = newUpdate(good);
    EXPECT_EQ(downloadCompleteWithoutDialog(*update, INET_E_RESOURCE_NOT_FOUND, fromUtf8(package)),
              INET_E_RESOURCE_NOT_FOUND);
    EXPECT_EQ(downloadCompleteWithoutDialog(*update, S_OK, L""), E_INVALIDARG);
    EXPECT_EQ(downloadCompleteWithoutDialog(*newUpdate(key.sign("other")), S_OK, fromUtf8(package)),
              kUpdateBadSignature);
    EXPECT_EQ(downloadCompleteWithoutDialog(*newUpdate(), S_OK, fromUtf8(package)), kUpdateUnsigned);
    removeKey();
    EXPECT_EQ(downloadCompleteWithoutDialog(*update, S_OK, fromUtf8(package)), kUpdateKeyMissing);
}

TEST(CUpdate, TheUpdaterClassMakesAnUpdaterAndNothingElse)
{
    void* object = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_TesvaraUpdater, IID_IClassFactory, &object), S_OK);
    boost::intrusive_ptr<IClassFactory> factory(static_cast<IClassFactory*>(object), false);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITesvaraUpdater, &object), S_OK);
    boost::intrusive_ptr<ITesvaraUpdater> updater(static_cast<ITesvaraUpdater*>(object), false);
    ASSERT_EQ(updater->QueryInterface(IID_IUnknown, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
    for (const IID& iid : {IID_ITesvaraUpdateDownloader, IID_ITesvaraUpdateUnpacker}) {
        object = &object;
        EXPECT_EQ(updater->QueryInterface(iid, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
    }
}

// --- From the offer to the unpacked module ------------------------------------

namespace {

// A tab whose worker window is the current one, a package server, the
// signing key installed, fresh settings.
class UpdateFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearSettings();
        key.install();
        folder = downloadFolder();
        tab.reset(new UpdateTab(plugin));
        makeWorkerCurrent(tab->worker());
    }
    void TearDown() override
    {
        EXPECT_TRUE(waitForWorkItems(10000));
        forgetWorker(tab->worker());
        tab.reset();
    }

    // Offers the package through the application object and waits for the
    // dialog.
    HWND offerAndWaitForDialog(const std::string& name, const std::string& bytes,
                               const std::wstring& version = L"1.8.0.4273")
    {
        plugin.offerUpdate(version, server.add(name, bytes), key.sign(bytes));
        return waitForWindow(kDialogTitle);
    }

    SigningKey key;
    PackageServer server;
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
    EXPECT_EQ(readFile(folder + "update.cab"), cabinet);

    // Meanwhile no other updater shows a dialog of its own.
    const boost::intrusive_ptr<CUpdate> other = newUpdate(key.sign(cabinet));
    auto second = std::async(std::launch::async,
                             [&] { return other->DownloadComplete(S_OK, bstr(fromUtf8(folder + "update.cab")).get()); });
    ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(second.get(), E_FAIL);

    press(dialog, CUpdate::kButtonUpdateNow);
    ASSERT_TRUE(test::waitUntil([&] { return tab->hasResult(kMessageUpdateUnpacked); }));
    const UpdateTab::Result downloaded = tab->result(kMessageUpdateDownloaded);
    EXPECT_EQ(downloaded.reported, S_OK);
    EXPECT_EQ(downloaded.path, fromUtf8(folder + "update.cab"));
    EXPECT_EQ(downloaded.answered, S_OK);
    const UpdateTab::Result unpacked = tab->result(kMessageUpdateUnpacked);
    EXPECT_EQ(unpacked.reported, S_OK);
    EXPECT_EQ(unpacked.path, fromUtf8(folder + "tesvara.dll"));
    EXPECT_EQ(unpacked.answered, S_OK);
    EXPECT_EQ(readFile(folder + "tesvara.dll"), "the new module");
    EXPECT_EQ(readFile(folder + "readme.txt"), "notes");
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
        clearSettings();
        PluginIE offered;
        UpdateTab own(offered);
        makeWorkerCurrent(own.worker());
        offered.offerUpdate(L"1.8.0.5001", server.add(c.name, std::string("package ") + c.name),
                            key.sign(std::string("package ") + c.name));
        const HWND dialog = waitForWindow(kDialogTitle);
        ASSERT_TRUE(dialog);
        if (c.button)
            press(dialog, c.button);
        else
            SendMessageW(dialog, WM_CLOSE, 0, 0);
        ASSERT_TRUE(test::waitUntil([&] { return own.hasResult(kMessageUpdateDownloaded); }));
        EXPECT_TRUE(waitForWorkItems(10000));
        EXPECT_EQ(own.result(kMessageUpdateDownloaded).answered, c.answered);
        EXPECT_FALSE(own.hasResult(kMessageUpdateUnpacked));
        EXPECT_EQ(setting(L"SkipVersion"), c.skipped);
        forgetWorker(own.worker());
    }
}

TEST_F(UpdateFlow, AnInstallerPackageIsOpenedByTheDesktopAndReportsNothing)
{
    DesktopOpens desktop;
    const HWND dialog = offerAndWaitForDialog("Setup.MSI", "installer bytes");
    ASSERT_TRUE(dialog);
    press(dialog, CUpdate::kButtonUpdateNow);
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
    press(dialog, CUpdate::kButtonUpdateNow);

    const HWND box = waitForWindow(L"Update Failed");
    ASSERT_TRUE(box);
    // Owned by the tab's browser window, the owner of the dialog before.
    EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtrW(box, GWLP_HWNDPARENT)), tab->browser());
    press(box, IDOK);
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
    press(dialog, CUpdate::kButtonRemindMeLater);
    EXPECT_TRUE(waitForWorkItems(10000));
    EXPECT_EQ(server.hits("first.cab"), 1);
    EXPECT_EQ(server.hits("second.cab"), 0);
}

// --- Two processes ---------------------------------------------------------------

TESVARA_CHILD_MAIN(secondProcessDownloadComplete)
{
    const boost::intrusive_ptr<CUpdate> update = newUpdate(fromUtf8(std::getenv("UPDATE_TEST_SIGNATURE")));
    // A dialog shown here is answered, so that the parent sees it was shown.
    std::atomic<bool> finished{false};
    std::thread answer([&] {
        HWND dialog = nullptr;
        test::waitUntil([&] { return finished || (dialog = FindWindowW(nullptr, kDialogTitle)) != nullptr; });
        if (dialog)
            press(dialog, CUpdate::kButtonRemindMeLater);
    });
    const HRESULT hr = update->DownloadComplete(S_OK, bstr(fromUtf8(std::getenv("UPDATE_TEST_PACKAGE"))).get());
    finished = true;
    answer.join();
    return hr == E_FAIL ? 0 : hr == S_OK ? 2 : 1;
}

TEST(CUpdate, WhileOneProcessShowsTheDialogAnotherGivesUpWithoutOne)
{
    test::TempDir dir;
    const std::string package = dir.file("update.cab");
    writeFile(package, "package");
    SigningKey key;
    key.install();
    std::map<std::string, std::string> environment =
        static_cast<const test::PreferencesEnvironment*>(preferences)->childEnvironment();
    environment["UPDATE_TEST_PACKAGE"] = package;
    environment["UPDATE_TEST_SIGNATURE"] = toUtf8(key.sign("package"));

    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Local\\UpdateDialogMutex");
    ASSERT_TRUE(mutex);
    EXPECT_EQ(test::runChild("secondProcessDownloadComplete", environment), 0);
    ReleaseMutex(mutex);
    CloseHandle(mutex);

    // Without the other process the dialog is shown (and answered).
    EXPECT_EQ(test::runChild("secondProcessDownloadComplete", environment), 2);
}

TESVARA_CHILD_MAIN(printDownloadFolder)
{
    std::wstring folder;
    if (FAILED(CUpdateDownload::downloadFolder(folder)))
        return 1;
    std::cout << toUtf8(folder);
    return 0;
}

TEST(CUpdate, InProtectedModePackagesGoToTheLowFormOfTheDataFolder)
{
    const std::string base = std::getenv("XDG_DATA_HOME");
    std::string output;
    ASSERT_EQ(test::runChild("printDownloadFolder", {{"TESVARA_PROTECTED_MODE", "1"}}, &output), 0);
    EXPECT_EQ(output, base + "Low/");
    EXPECT_TRUE(boost::filesystem::is_directory(base + "Low"));
    ASSERT_EQ(test::runChild("printDownloadFolder", {{"TESVARA_PROTECTED_MODE", "0"}}, &output), 0);
    EXPECT_EQ(output, base + "/");
}
