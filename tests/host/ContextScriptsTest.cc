// test-labels: platform-popups threads
// The object pages create by class id, as the stand-in browser's pages
// create it: made in a tab's page or frame on the tab's thread, asked for
// its safety options, and called by name only where it grants them. The
// configured product site and its look-alikes are served on loopback; the
// program's queue is the manual one, run here.
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "feeds/RssContentFeed.h"
#include "host/Browser.h"
#include "host/BrowserExtensions.h"
#include "host/BrowserRegistry.h"
#include "platform/ie/CTesvaraContext.h"
#include "platform/ie/ClassIds.h"
#include "platform/ie/ComServer.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/ie/PluginIE.h"
#include "platform/shim/com/ClassFactory.h"
#include "platform/shim/net/LoopbackHosts.h"
#include "platform/win/WinServices.h"
#include "support/ConfigText.h"
#include "support/FeedServer.h"
#include "support/LinkedModule.h"
#include "support/PreferencesEnvironment.h"
#include "support/ScopedRegistry.h"
#include "support/TestClock.h"
#include "ui/viewer/UIController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace tesvara;
using namespace tesvara::host;
using namespace tesvara::shim;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

// The program's queue of this test program: the thread that runs the tests
// is the program's thread.
ManualThreadQueue& programQueue()
{
    static ManualThreadQueue queue;
    return queue;
}

std::wstring storedEffectsMode()
{
    std::wstring value;
    Storage::getInstance()->getValue(L"Prefs", L"LocalConfig", L"EffectsMode", value);
    return value;
}

const char* const kHosts[] = {"www.example.com",         "example.com",         "photos.example.com",
                              "www.example.com.evil.net", "www.example.community", "elsewhere.test"};

const char kProductSite[] = "<Tesvara><Stats><ProductSite>http://www.example.com</ProductSite></Stats></Tesvara>";

class ContextScripts : public ::testing::Test {
protected:
    ContextScripts()
        : server_({{"/inner.html", "live-pages/inner.html"}, {"/scripted.html", "script-pages/scripted.html"}})
    {
    }

    void SetUp() override
    {
        programQueue();
        const std::string url = server_.url("/");
        const int port = std::stoi(url.substr(url.rfind(':') + 1));
        for (const char* host : kHosts)
            LoopbackHosts::map(host, port);
        ASSERT_EQ(DllRegisterServer(), S_OK);
        ASSERT_TRUE(BrowserRegistry::recordVersion());
        extensions_.useModule(toUtf8(getModuleFileName()), test::linkedModule());
        std::string error;
        ASSERT_TRUE(extensions_.load(error)) << error;
        ASSERT_TRUE(PluginIE::instance());
        // After the start, which opens no welcome page without a site.
        test::applyConfigText(kProductSite);
        make_ = extensions_.scriptObjectMaker(CLSID_TesvaraContext, error);
        ASSERT_TRUE(make_) << error;
        browser_ = Browser::create();
        for (const BrowserTab::HelperMaker& make : extensions_.helperMakers())
            browser_->addHelper(make);
    }

    void TearDown() override
    {
        if (browser_)
            browser_->quit();
        finishOutsideWork();
        LoopbackHosts::clear();
        test::applyConfigText("<Tesvara/>");
    }

    // What a page and the first start set off on the network thread reports
    // back as jobs at a moment of that thread's choosing: tests that count
    // jobs let it land first.
    void finishOutsideWork()
    {
        EXPECT_TRUE(test::finishOutsideWork(programQueue()));
    }

    boost::shared_ptr<BrowserTab> openSettled(const std::string& url)
    {
        const boost::shared_ptr<BrowserTab> tab = browser_->openTab(fromUtf8(url));
        EXPECT_TRUE(browser_->settle());
        finishOutsideWork();
        return tab;
    }

    // Runs the script on the tab's thread; with `serve`, this thread serves
    // the program's queue meanwhile, for calls that wait for it.
    ScriptRun script(const boost::shared_ptr<BrowserTab>& tab, int frame, const std::vector<ScriptCall>& calls,
                     bool serve = false)
    {
        if (!serve)
            return tab->runScript(frame, make_, calls);
        std::future<ScriptRun> run =
            std::async(std::launch::async, [&] { return tab->runScript(frame, make_, calls); });
        while (run.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            programQueue().runUntilIdle();
        return run.get();
    }

    std::string port() const
    {
        const std::string url = server_.url("/");
        return url.substr(url.rfind(':') + 1, url.size() - url.rfind(':') - 2);
    }

    test::ScopedRegistry registry_;
    test::FeedServer server_;
    BrowserExtensions extensions_;
    ScriptObjectMaker make_;
    boost::shared_ptr<Browser> browser_;
};

} // namespace

// Scripting is granted on pages of the configured product site's host, and
// on nothing else: not another host of its domain, nor one that merely
// looks like it, nor any page without a site configured. The frame that
// holds the object decides, not the tab's top page.
TEST_F(ContextScripts, SafetyIsGrantedOnlyOnTheProductSitesOwnPages)
{
    const struct {
        std::string url;
        int frame;
        HRESULT safety;
        bool siteConfigured = true;
    } cases[] = {
        {"http://www.example.com/inner.html", 0, S_OK},
        {"http://WWW.Example.COM/inner.html", 0, S_OK},
        {"http://example.com/inner.html", 0, E_FAIL},
        {"http://photos.example.com/inner.html", 0, E_FAIL},
        {"http://www.example.com.evil.net/inner.html", 0, E_FAIL},
        {"http://www.example.community/inner.html", 0, E_FAIL},
        {"http://user@www.example.com/inner.html", 0, E_FAIL},
        {"http://www.example.com:" + port() + "/inner.html", 0, E_FAIL},
        {"http://www.example.com/scripted.html", 0, S_OK},
        {"http://www.example.com/scripted.html", 1, E_FAIL},
        {"http://www.example.com/inner.html", 0, E_FAIL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " frame " + std::to_string(c.frame) + (c.siteConfigured ? "" : ", no site"));
        test::applyConfigText(c.siteConfigured ? kProductSite : "<Tesvara/>");
        const boost::shared_ptr<BrowserTab> tab = openSettled(c.url);
        const ScriptRun run = script(tab, c.frame, {{L"version", {}}});
        ASSERT_EQ(run.created, S_OK);
        EXPECT_EQ(run.safety, c.safety);
        EXPECT_EQ(run.granted, c.safety == S_OK);
        if (c.safety == S_OK) {
            EXPECT_EQ(run.supported, 11u);
            EXPECT_EQ(run.enabled, 11u);
            ASSERT_EQ(run.calls.size(), 1u);
            EXPECT_EQ(run.calls[0].value, L"1.8.0.4272");
        } else {
            EXPECT_EQ(run.supported, 0u);
            EXPECT_TRUE(run.calls.empty());
        }
        browser_->closeTab(tab);
    }
}

// A relative feed URL is resolved against the page when the call is made;
// the page changing afterwards does not change what was posted. Only web
// feeds open; empty key and value select no item.
TEST_F(ContextScripts, LaunchPostsTheResolvedWebFeedOnly)
{
    const boost::shared_ptr<BrowserTab> tab = openSettled("http://www.example.com/inner.html");
    const auto shownBefore = UIController::instance()->currentFeed();
    ScriptRun run = script(tab, 0, {{L"launch", {L"feeds/a.xml?x=1", L"uid", L"item-7"}}});
    ASSERT_TRUE(run.granted);
    EXPECT_EQ(run.calls[0].result, S_OK);
    // Posted to the program's thread, not run on the tab's (beside it, a
    // timer of the program's may have come due).
    EXPECT_GE(programQueue().pendingCount(), 1u);
    EXPECT_EQ(UIController::instance()->currentFeed(), shownBefore);
    tab->navigate(L"http://www.example.com/scripted.html");
    ASSERT_TRUE(browser_->settle());
    programQueue().runUntilIdle();
    auto feed = boost::dynamic_pointer_cast<RssContentFeed>(UIController::instance()->currentFeed());
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->url(), L"http://www.example.com/feeds/a.xml?x=1");
    EXPECT_EQ(feed->startKey(), L"uid");
    EXPECT_EQ(feed->startValue(), L"item-7");

    for (const wchar_t* refused : {L"javascript:alert(1)", L"file:///etc/passwd", L"data:text/xml,<rss/>"}) {
        run = script(tab, 0, {{L"launch", {refused, L"", L""}}});
        ASSERT_TRUE(run.granted);
        EXPECT_EQ(run.calls[0].result, S_OK) << "page methods answer S_OK even when they do nothing";
        programQueue().runUntilIdle();
        EXPECT_EQ(UIController::instance()->currentFeed(), feed) << refused << " " << toUtf8(UIController::instance()->currentFeed()->url());
    }

    run = script(tab, 0, {{L"launch", {L"http://elsewhere.test/other.xml", L"", L""}}});
    programQueue().runUntilIdle();
    feed = boost::dynamic_pointer_cast<RssContentFeed>(UIController::instance()->currentFeed());
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->url(), L"http://elsewhere.test/other.xml");
    EXPECT_EQ(feed->startKey(), L"");
    EXPECT_EQ(feed->startValue(), L"");
}

// The preference is written from a page of the product's own site only:
// the object is asked directly, as the safety answer does not bind code
// that holds it.
TEST_F(ContextScripts, SetEffectsModeWritesOnlyOnAPrivilegedPage)
{
    const struct {
        const char* url;
        const wchar_t* mode;
        const wchar_t* stored;
    } cases[] = {
        {"http://www.example.com/inner.html", L"none", L"none"},
        {"http://www.example.com.evil.net/inner.html", L"all", L"none"},
        {"http://photos.example.com/inner.html", L"all", L"none"},
        {"http://WWW.EXAMPLE.COM/inner.html", L"all", L"all"},
        {"http://elsewhere.test/inner.html", L"none", L"all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const boost::shared_ptr<BrowserTab> tab = openSettled(c.url);
        // Called past the safety check, through the interface itself.
        std::future<void> done = std::async(std::launch::async, [&] {
            tab->thread()->call([&] {
                boost::intrusive_ptr<IUnknown> object;
                ASSERT_EQ(make_(object), S_OK);
                void* raw = nullptr;
                ASSERT_EQ(object->QueryInterface(IID_ITesvaraContext, &raw), S_OK);
                boost::intrusive_ptr<ITesvaraContext> context(static_cast<ITesvaraContext*>(raw), false);
                ASSERT_EQ(object->QueryInterface(IID_IObjectWithSite, &raw), S_OK);
                boost::intrusive_ptr<IObjectWithSite> sited(static_cast<IObjectWithSite*>(raw), false);
                sited->SetSite(static_cast<IServiceProvider*>(tab->topBrowser().get()));
                BSTR mode = SysAllocString(c.mode);
                EXPECT_EQ(context->setEffectsMode(mode), S_OK);
                SysFreeString(mode);
                sited->SetSite(nullptr);
            });
        });
        while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            programQueue().runUntilIdle();
        done.get();
        EXPECT_EQ(storedEffectsMode(), c.stored);
        browser_->closeTab(tab);
    }
}

// IDispatch as the type library drives it: the one type info, its locale
// rule, names to ids, and the version read as a property.
TEST(CTesvaraContext, ServesIDispatchFromTheModulesTypeLibrary)
{
    void* raw = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_TesvaraContext, IID_IClassFactory, &raw), S_OK);
    boost::intrusive_ptr<IClassFactory> factory(static_cast<IClassFactory*>(raw), false);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &raw), S_OK);
    boost::intrusive_ptr<IDispatch> dispatch(static_cast<IDispatch*>(raw), false);

    UINT count = 0;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = nullptr;
    EXPECT_EQ(dispatch->GetTypeInfo(1, 0x0409, &info), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(dispatch->GetTypeInfo(0, 0x040C, &info), E_FAIL) << "French";
    EXPECT_EQ(info, nullptr);
    for (LCID locale : {0x0409u, 0x0809u, 0x0000u, 0x0400u}) {
        ASSERT_EQ(dispatch->GetTypeInfo(0, locale, &info), S_OK) << locale;
        info->Release();
    }

    const struct {
        const wchar_t* name;
        DISPID id;
    } names[] = {{L"version", 1}, {L"LAUNCH", 2}, {L"setEffectsMode", 3}, {L"DoUpdate", DISPID_UNKNOWN}};
    for (const auto& n : names) {
        std::wstring name = n.name;
        LPOLESTR list[] = {&name[0]};
        DISPID id = 0;
        EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, list, 1, 0x0409, &id),
                  n.id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK)
            << n.name;
        EXPECT_EQ(id, n.id) << n.name;
    }

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(dispatch->Invoke(1, IID_NULL, 0x0409, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(result.bstrVal), L"1.8.0.4272");
    VariantClear(&result);
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0x0409, DISPATCH_PROPERTYPUT, &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);

    // Without a site nothing is privileged and nothing happens; both
    // methods still answer S_OK.
    void* safetyRaw = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IObjectSafety, &safetyRaw), S_OK);
    boost::intrusive_ptr<IObjectSafety> safety(static_cast<IObjectSafety*>(safetyRaw), false);
    DWORD supported = 7, enabled = 7;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_ITesvaraContext, &supported, &enabled), E_FAIL);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IObjectSafety, &supported, &enabled), E_NOINTERFACE);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3), E_FAIL);
    raw = nullptr;
    void* siteRaw = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IObjectWithSite, &siteRaw), S_OK);
    boost::intrusive_ptr<IObjectWithSite> sited(static_cast<IObjectWithSite*>(siteRaw), false);
    EXPECT_EQ(sited->GetSite(IID_IUnknown, &raw), E_FAIL);
    EXPECT_EQ(raw, nullptr);
}
