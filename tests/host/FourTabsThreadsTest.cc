// test-labels: platform-browser threads
// Four tabs of the stand-in browser, each with the module's helper object on
// its own thread, load framed pages and are hovered at once while the
// program's thread takes what they post; then they quit, and the services
// stop only when the last one has.
#include "host/Browser.h"
#include "host/BrowserExtensions.h"
#include "host/BrowserRegistry.h"
#include "platform/ie/ComServer.h"
#include "platform/ie/PluginIE.h"
#include "platform/win/WinServices.h"
#include "stats/ConfigUpdater.h"
#include "stats/StatsUpdater.h"
#include "support/FeedServer.h"
#include "support/LinkedModule.h"
#include "support/ScopedRegistry.h"
#include "support/StatsServer.h"
#include "support/ServiceStartTrace.h"

#include "core/utils/TextUtils.h"
#include "core/utils/ThreadQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using namespace tesvara;
using namespace tesvara::host;

namespace {

// Runs after every job posted to the program's thread before it.
template <class Result>
Result onProgramThread(const std::function<Result()>& job)
{
    auto done = std::make_shared<std::promise<Result>>();
    std::future<Result> result = done->get_future();
    ThreadQueue::getInstance()->post([done, job] { done->set_value(job()); });
    EXPECT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return result.get();
}

struct ServiceState {
    size_t pages;
    bool stopped;
};

ServiceState serviceState()
{
    return onProgramThread<ServiceState>([] {
        PluginIE* plugin = PluginIE::instance();
        return ServiceState{plugin ? plugin->pageCount() : 0,
                            !StatsUpdater::instance()->hasTimer() && !ConfigUpdater::instance()->hasTimer()};
    });
}

template <class Each>
void atOnce(int count, const Each& each)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&each, i] { each(i); });
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

TEST(FourTabs, PostAtOnceAndTheLastQuitShutsTheServicesDownOnce)
{
    test::ScopedRegistry registry;
    // No welcome page opens a fifth tab.
    test::markWelcomed();
    test::FeedServer server({{"/album.html", "live-pages/top.html"},
                             {"/frame.html", "live-pages/frame.html"},
                             {"/inner.html", "live-pages/inner.html"}});
    ASSERT_EQ(DllRegisterServer(), shim::S_OK);
    ASSERT_TRUE(BrowserRegistry::recordVersion());
    BrowserExtensions extensions;
    extensions.useModule(toUtf8(getModuleFileName()), test::linkedModule());
    std::string error;
    ASSERT_TRUE(extensions.load(error)) << error;
    const boost::shared_ptr<Browser> browser = Browser::create();
    for (const BrowserTab::HelperMaker& make : extensions.helperMakers())
        browser->addHelper(make);

    // The first tab in front, the others behind it; their first events
    // race to publish and start the application object.
    std::vector<boost::shared_ptr<BrowserTab>> tabs(4);
    atOnce(4, [&](int i) { tabs[i] = browser->openTab(fromUtf8(server.url("/album.html")), i != 0); });
    // The pages load beside the tabs' threads; the mouse moves over them once
    // they show.
    ASSERT_TRUE(browser->settle());
    atOnce(4, [&](int i) {
        EXPECT_TRUE(tabs[i]->hover(L"cover"));
        EXPECT_TRUE(tabs[i]->hoverTag(L"b", 1));
        EXPECT_TRUE(tabs[i]->hover(L"avatar"));
        tabs[i]->mouseOut();
    });
    ASSERT_TRUE(browser->settle());
    ServiceState state = serviceState();
    EXPECT_EQ(state.pages, 9u) << "two frames of each tab and the shown tab's top page";
    EXPECT_FALSE(state.stopped);

    atOnce(3, [&](int i) { browser->closeTab(tabs[i + 1]); });
    state = serviceState();
    EXPECT_FALSE(state.stopped) << "a tab is still open";
    EXPECT_EQ(state.pages, 3u);
    browser->closeTab(tabs[0]);
    state = serviceState();
    EXPECT_TRUE(state.stopped) << "the last tab quit";
    EXPECT_EQ(state.pages, 0u);

    // A tab opened afterwards counts as live again; the services are not
    // started a second time.
    test::ServiceStartTrace trace;
    browser->openTab(fromUtf8(server.url("/inner.html")));
    ASSERT_TRUE(browser->settle());
    EXPECT_EQ(serviceState().pages, 1u);
    EXPECT_EQ(trace.size(), 0u);
    browser->quit();
    serviceState();
}
