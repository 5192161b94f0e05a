// test-labels: platform-browser
// The module's helper object as the stand-in browser runs it: found through
// the registry, made by the module's class object, one per tab on the tab's
// thread, fed the browser's and the pages' events. The program's queue is
// the manual one, run here, so that what the tabs post can be counted.
#include "host/Browser.h"
#include "host/BrowserExtensions.h"
#include "host/BrowserRegistry.h"
#include "platform/ie/ComServer.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/ie/PluginIE.h"
#include "platform/shim/com/Bstr.h"
#include "platform/shim/com/Variant.h"
#include "platform/win/WinServices.h"
#include "support/ChildProcess.h"
#include "support/FeedServer.h"
#include "support/LinkedModule.h"
#include "support/ScopedRegistry.h"
#include "support/StatsServer.h"
#include "support/TestClock.h"

#include "core/utils/TextUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <string>

using namespace tesvara;
using namespace tesvara::host;
using namespace tesvara::shim;

namespace {

// The program's queue of this test program: the thread that runs the tests
// is the program's thread.
ManualThreadQueue& programQueue()
{
    static ManualThreadQueue queue;
    return queue;
}

class ThroughTheHost : public ::testing::Test {
protected:
    ThroughTheHost()
        : server_({{"/album.html", "live-pages/top.html"},
                   {"/frame.html", "live-pages/frame.html"},
                   {"/inner.html", "live-pages/inner.html"}})
    {
    }

    void SetUp() override
    {
        programQueue();
        // Not the first start, which opens the welcome page in a front tab:
        // the first start has a process of its own (below).
        test::markWelcomed();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        ASSERT_TRUE(BrowserRegistry::recordVersion());
        extensions_.useModule(toUtf8(getModuleFileName()), test::linkedModule());
        std::string error;
        ASSERT_TRUE(extensions_.load(error)) << error;
        ASSERT_EQ(extensions_.helperClasses().size(), 1u);
        // Published and started here, on the program's thread; the tabs find
        // it published.
        plugin_ = PluginIE::instance();
        ASSERT_TRUE(plugin_);
        browser_ = Browser::create();
        for (const BrowserTab::HelperMaker& make : extensions_.helperMakers())
            browser_->addHelper(make);
    }

    void TearDown() override
    {
        if (browser_)
            browser_->quit();
        programQueue().runUntilIdle();
        EXPECT_EQ(plugin_ ? plugin_->pageCount() : 0u, 0u) << "the tabs' pages go when they quit";
    }

    // Lets every tab handle what it was handed; what they post waits.
    void settleTabs() { ASSERT_TRUE(browser_->settle()); }
    // ... and then the program's thread runs what they posted.
    void settle()
    {
        settleTabs();
        programQueue().runUntilIdle();
    }

    std::wstring url(const std::string& path) const { return fromUtf8(server_.url(path)); }

    std::wstring currentUrl()
    {
        WebPage* page = plugin_->currentPage();
        return page ? page->url() : L"(none)";
    }

    // The documents a tab shows now: the top one, then its frames'.
    std::vector<boost::intrusive_ptr<LiveDocument>> documentsOf(const boost::shared_ptr<BrowserTab>& tab)
    {
        std::vector<boost::intrusive_ptr<LiveDocument>> documents;
        EXPECT_TRUE(tab->thread()->call([&] {
            std::vector<boost::intrusive_ptr<BrowserObject>> browsers{tab->topBrowser()};
            for (size_t i = 0; i < browsers.size(); ++i) {
                if (!browsers[i])
                    continue;
                documents.push_back(browsers[i]->document());
                browsers.insert(browsers.end(), browsers[i]->frames().begin(), browsers[i]->frames().end());
            }
        }));
        return documents;
    }

    // Sinks advised on the documents' events and on their windows' events.
    size_t sinksOn(const boost::shared_ptr<BrowserTab>& tab,
                   const std::vector<boost::intrusive_ptr<LiveDocument>>& documents)
    {
        size_t sinks = 0;
        EXPECT_TRUE(tab->thread()->call([&] {
            for (const auto& document : documents) {
                if (document)
                    sinks += document->documentEvents().sinkCount() + document->windowEvents().sinkCount();
            }
        }));
        return sinks;
    }


    test::ScopedRegistry registry_;
    test::FeedServer server_;
    BrowserExtensions extensions_;
    PluginIE* plugin_ = nullptr;
    boost::shared_ptr<Browser> browser_;
};

} // namespace

// The tab's number tags its browser object once; a later completion leaves
// a number there alone and replaces anything else.
TEST_F(ThroughTheHost, TheTabNumberPropertyIsNotRewritten)
{
    const boost::shared_ptr<BrowserTab> tab = browser_->openTab(url("/inner.html"));
    settle();
    const boost::intrusive_ptr<BrowserObject> top = tab->topBrowser();
    ASSERT_TRUE(top);
    BSTR name = SysAllocString(PluginIE::kTabNumberProperty);
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(top->GetProperty(name, &value), S_OK);
    ASSERT_EQ(value.vt, VT_UI4);
    const ULONG number = value.ulVal;
    EXPECT_GE(number, 1u);

    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"7");
    VARIANT signedNumber;
    VariantInit(&signedNumber);
    signedNumber.vt = VT_I4;
    signedNumber.lVal = 7;
    VARIANT otherNumber;
    VariantInit(&otherNumber);
    otherNumber.vt = VT_UI4;
    otherNumber.ulVal = 777;
    const struct {
        VARIANT* put;
        ULONG after;
    } cases[] = {
        {&otherNumber, 777},
        {&text, number},
        {&signedNumber, number},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(top->PutProperty(name, *c.put), S_OK);
        tab->navigate(url("/inner.html"));
        settle();
        VARIANT read;
        VariantInit(&read);
        ASSERT_EQ(top->GetProperty(name, &read), S_OK);
        EXPECT_EQ(read.vt, VT_UI4) << "put as type " << c.put->vt;
        EXPECT_EQ(read.ulVal, c.after) << "put as type " << c.put->vt;
        VariantClear(&read);
    }
    VariantClear(&text);
    SysFreeString(name);
}

// Entering a launchable element posts one job; entering it again posts
// nothing, nor does a tag that launches nothing; leaving the element posts
// its own job.
TEST_F(ThroughTheHost, AnImageHoverGivesOneElementJob)
{
    const boost::shared_ptr<BrowserTab> tab = browser_->openTab(url("/album.html"));
    settle();
    const struct {
        const char* how;
        std::function<bool()> hover;
        size_t jobs;
    } steps[] = {
        {"onto the cover image", [&] { return tab->hover(L"cover"); }, 1},
        {"onto it again", [&] { return tab->hover(L"cover"); }, 0},
        {"onto bold text (mouse-out of the cover)", [&] { return tab->hoverTag(L"b", 1); }, 1},
        {"onto the second image", [&] { return tab->hoverTag(L"img", 2); }, 1},
        {"onto the image in the frame", [&] { return tab->hover(L"avatar"); }, 2},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(step.hover()) << step.how;
        settleTabs();
        EXPECT_EQ(programQueue().pendingCount(), step.jobs) << step.how;
        programQueue().runUntilIdle();
    }
}

// A new tab completes "about:blank" first, and that completion is the one
// skipped: the page asked for becomes the current page, with a page for each
// of its two frames.
TEST_F(ThroughTheHost, TheFirstCompletionOfATabIsSkipped)
{
    browser_->openTab(url("/album.html"));
    settle();
    EXPECT_EQ(currentUrl(), url("/album.html"));
    EXPECT_EQ(plugin_->pageCount(), 3u);
}

// A hidden tab's frames become pages as they complete; its top page becomes
// current only once the tab is shown.
TEST_F(ThroughTheHost, AFrameAddsAPageWhileItsTabIsHidden)
{
    browser_->openTab(url("/inner.html"));
    settle();
    ASSERT_EQ(currentUrl(), url("/inner.html"));
    ASSERT_EQ(plugin_->pageCount(), 1u);

    const boost::shared_ptr<BrowserTab> hidden = browser_->openTab(url("/album.html"), true);
    settle();
    EXPECT_EQ(plugin_->pageCount(), 3u) << "the two frames' pages";
    EXPECT_EQ(currentUrl(), url("/inner.html"));

    browser_->showTab(hidden);
    settle();
    EXPECT_EQ(currentUrl(), url("/album.html"));
    EXPECT_EQ(plugin_->pageCount(), 4u);
}

// Navigating the top page posts its page's departure and ends every page
// and window subscription of the tab and its frames.
TEST_F(ThroughTheHost, ATopLevelNavigationDropsThePageAndItsSubscriptions)
{
    const boost::shared_ptr<BrowserTab> tab = browser_->openTab(url("/album.html"));
    settle();
    const std::vector<boost::intrusive_ptr<LiveDocument>> before = documentsOf(tab);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(sinksOn(tab, before), 6u) << "document and window events of the page and its two frames";
    const size_t pages = plugin_->pageCount();

    tab->navigate(url("/inner.html"));
    settle();
    EXPECT_EQ(sinksOn(tab, before), 0u);
    EXPECT_EQ(currentUrl(), url("/inner.html"));
    EXPECT_EQ(plugin_->pageCount(), pages) << "the album's page went, the new page came";
}

// A first start in a process of its own, a home that never started and a
// configured product site: the welcome page opens in a front tab of its own
// once the user's tab has a current page, and becomes the current page. The
// toolbar button of the user's tab is not pressed while the welcome tab is in
// front; brought back, the user's page is current again, and the press posts
// the launch with it current. It prints what it saw, a line each.
TESVARA_CHILD_MAIN(firstStartBesideTheWelcomePage)
{
    ManualThreadQueue& queue = programQueue();
    test::TestClock clock;
    test::StatsServer site;
    site.install();
    test::FeedServer pages({{"/album.html", "live-pages/top.html"},
                            {"/frame.html", "live-pages/frame.html"},
                            {"/inner.html", "live-pages/inner.html"}});
    if (DllRegisterServer() != S_OK || !BrowserRegistry::recordVersion())
        return 2;
    BrowserExtensions extensions;
    extensions.useModule(toUtf8(getModuleFileName()), test::linkedModule());
    std::string error;
    if (!extensions.load(error))
        return 3;
    // The service start: the welcome page waits for a current page.
    PluginIE* plugin = PluginIE::instance();
    const boost::shared_ptr<Browser> browser = Browser::create();
    for (const BrowserTab::HelperMaker& make : extensions.helperMakers())
        browser->addHelper(make);
    browser->setButtonMaker(extensions.buttonMaker());
    // The tabs, the program's queue and the transfers they start, until
    // each has done what the others handed it.
    const auto settle = [&] {
        for (int i = 0; i < 4; ++i) {
            browser->settle();
            test::finishOutsideWork(queue);
            queue.runUntilIdle();
        }
    };
    const auto current = [&] {
        WebPage* page = plugin->currentPage();
        const std::wstring url = page ? page->url() : L"(none)";
        return startsWith(url, fromUtf8(site.url("/welcome/"))) ? std::string("the welcome page")
               : url == fromUtf8(pages.url("/album.html")) ? std::string("the album")
                                                            : toUtf8(url);
    };
    const boost::shared_ptr<BrowserTab> album = browser->openTab(fromUtf8(pages.url("/album.html")));
    settle();
    std::cout << "opened: " << current() << "\n";
    // Its open is tried again on a timer.
    clock.step(1.0);
    settle();
    const std::vector<boost::shared_ptr<BrowserTab>> tabs = browser->tabs();
    std::cout << "tabs: " << tabs.size() << "\n";
    std::cout << "in front: " << (browser->shownTab() == album ? "the album" : "another tab") << "\n";
    std::cout << "current: " << current() << "\n";
    std::cout << "press behind: " << (browser->pressToolbarButton(album) == S_FALSE ? "refused" : "pressed")
              << ", jobs " << queue.pendingCount() << "\n";
    browser->showTab(album);
    settle();
    std::cout << "brought back: " << current() << "\n";
    std::cout << "press in front: " << (browser->pressToolbarButton(album) == S_OK ? "pressed" : "refused")
              << ", jobs " << queue.pendingCount() << ", current " << current() << "\n";
    // The tabs' last jobs let their helper objects go.
    browser->quit();
    settle();
    return 0;
}

TEST(ThroughTheHostFirstStart, TheWelcomePageTakesTheFrontAndThePressWaitsForTheUsersTab)
{
    test::ScopedRegistry registry;
    test::TempDir data;
    std::map<std::string, std::string> environment = registry.childEnvironment();
    environment["XDG_DATA_HOME"] = data.path();
    std::string seen;
    ASSERT_EQ(test::runChild("firstStartBesideTheWelcomePage", environment, &seen), 0) << seen;
    EXPECT_EQ(seen, "opened: the album\n"
                    "tabs: 2\n"
                    "in front: another tab\n"
                    "current: the welcome page\n"
                    "press behind: refused, jobs 0\n"
                    "brought back: the album\n"
                    "press in front: pressed, jobs 1, current the album\n");
}
