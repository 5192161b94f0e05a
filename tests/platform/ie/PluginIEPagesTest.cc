// test-labels: platform-browser
#include "platform/ie/PluginIE.h"

#include "feeds/PageElement.h"
#include "feeds/WebPageHandler.h"
#include "platform/ie/DomDocumentIE.h"
#include "platform/win/LaunchButtonWin.h"
#include "support/ScopedHandlerPlace.h"
#include "support/DesktopOpens.h"
#include "support/FakeDom.h"
#include "support/FakeWebBrowser.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::DesktopOpens;
using tesvara::test::FakeBrowserDocument;
using tesvara::test::FakeWebBrowser;
using tesvara::test::TestClock;

namespace {

// googletest takes ownership of the environment and sets it up before the first test. The constant
// exists so that the registration runs during static initialization.
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new tesvara::test::PreferencesEnvironment);

// Logs what the pages tell the handlers, and launches every element.
class RecordingHandler : public WebPageHandler {
public:
    void pageChanged(WebPage& page) override
    {
        // Whether the page has a document is noted at the moment of the call, so the log also
        // shows that the document was there before the handler heard of the page.
        log.push_back(L"changed " + page.url() + (page.document() ? L" with document" : L" without document"));
    }
    void pageReady(WebPage& page) override { log.push_back(L"ready " + page.url()); }
    void pageClosed(WebPage& page) override { log.push_back(L"closed " + page.url()); }
    // Accepting every element lets the hover test expect the launch button for any image.
    bool canHandleElement(WebPage&, const PageElement&) override { return true; }

    std::vector<std::wstring> log;
};

// The tests use these handles as plain numbers to be compared. No window stands behind them.
shim::HWND fakeWindow(uintptr_t value)
{
    return reinterpret_cast<shim::HWND>(value);
}

// Members are built in the order declared and destroyed in reverse. The queue and the clock
// therefore exist before the plugin is made and are still there when it goes, so keep this order
// when adding members.
class PluginIEPages : public ::testing::Test {
protected:
    ~PluginIEPages() override
    {
        // The button is a single object shared by the whole process, so one left showing would
        // carry over into the next test. This body runs before any member is destroyed.
        LaunchButtonWin::getInstance()->hide();
    }

    ManualThreadQueue queue;
    TestClock clock;
    DesktopOpens desktop;
    RecordingHandler handler;
    // Declared after the handler it points to, so the handler is taken out of its place before it
    // is destroyed.
    test::ScopedHandlerPlace place{WebPageHandler::AolImagesPlace, &handler};
    PluginIE plugin;
};

} // namespace

// A call with a tab's number answers with the flag's present value and leaves it set, so
// successive tabs all get true. Only an open that reaches the browser clears it, as the openUrl
// test shows.
TEST_F(PluginIEPages, EveryTabSkipsItsFirstDocument)
{
    EXPECT_TRUE(plugin.shouldSkipFirstDocument(1));
    EXPECT_TRUE(plugin.shouldSkipFirstDocument(2));
    // A number of 0 is no tab's: it skips nothing, and still leaves the flag set.
    EXPECT_FALSE(plugin.shouldSkipFirstDocument(0));
    EXPECT_TRUE(plugin.shouldSkipFirstDocument(3));
}

TEST_F(PluginIEPages, DocumentsOfOneFrameMakeOnePageAndEachFrameItsOwn)
{
    // Each fake browser stands for one frame. Pages are told apart by browser object, so two
    // documents made with the same browser share a page, although their addresses differ.
    const auto frame = FakeWebBrowser::make();
    const auto otherFrame = FakeWebBrowser::make();
    const auto first = FakeBrowserDocument::make(frame, L"http://pages.test/first");
    const auto second = FakeBrowserDocument::make(frame, L"http://pages.test/second");
    const auto inOtherFrame = FakeBrowserDocument::make(otherFrame, L"http://pages.test/other");

    plugin.addPage(first.get(), fakeWindow(0x10));
    plugin.addPage(second.get(), fakeWindow(0x10));
    ASSERT_EQ(plugin.pageCount(), 1u);
    WebPage* page = plugin.pageOf(second.get());
    ASSERT_EQ(page, plugin.pageOf(first.get()));
    // The second document is only matched to the existing page. The page keeps the address and the
    // document it was made with.
    EXPECT_EQ(page->url(), L"http://pages.test/first");
    // The page reads its document through the live-page DOM of the tab.
    const auto document = boost::dynamic_pointer_cast<DomDocumentIE>(page->document());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->document(), first.get());

    plugin.addPage(inOtherFrame.get(), fakeWindow(0x10));
    EXPECT_EQ(plugin.pageCount(), 2u);
    EXPECT_NE(plugin.pageOf(inOtherFrame.get()), page);
    // Each new page gives one changed and then one ready. The second document of the first frame
    // adds nothing, so three calls of addPage leave four entries.
    EXPECT_EQ(handler.log, (std::vector<std::wstring>{
                               L"changed http://pages.test/first with document", L"ready http://pages.test/first",
                               L"changed http://pages.test/other with document", L"ready http://pages.test/other"}));
    // Adding a page makes none current.
    EXPECT_EQ(plugin.currentPage(), nullptr);
}

TEST_F(PluginIEPages, ActivatingADocumentMakesItsPageAndItsTabsWorkerWindowCurrent)
{
    const auto tab = FakeWebBrowser::make();
    const auto otherTab = FakeWebBrowser::make();
    const auto document = FakeBrowserDocument::make(tab, L"http://pages.test/shown");
    const auto otherDocument = FakeBrowserDocument::make(otherTab, L"http://pages.test/hidden");
    plugin.addWorkerWindow(fakeWindow(0x10));
    plugin.addWorkerWindow(fakeWindow(0x20));
    // Listing the same window twice is allowed, and it can still become current.
    plugin.addWorkerWindow(fakeWindow(0x10));

    // The document has no page yet, so activating it first registers one, with the same changed
    // and ready calls as addPage, and then makes it current.
    plugin.activatePage(document.get(), fakeWindow(0x10));
    ASSERT_EQ(plugin.pageCount(), 1u);
    EXPECT_EQ(plugin.currentPage(), plugin.pageOf(document.get()));
    EXPECT_EQ(plugin.currentWorkerWindow(), fakeWindow(0x10));
    EXPECT_EQ(handler.log, (std::vector<std::wstring>{L"changed http://pages.test/shown with document",
                                                      L"ready http://pages.test/shown"}));

    // A worker window that is not listed (its tab has none) is not current.
    plugin.activatePage(otherDocument.get(), fakeWindow(0x30));
    EXPECT_EQ(plugin.currentPage(), plugin.pageOf(otherDocument.get()));
    EXPECT_EQ(plugin.currentWorkerWindow(), nullptr);

    // Activating a known document again makes no second page.
    plugin.activatePage(document.get(), fakeWindow(0x20));
    EXPECT_EQ(plugin.pageCount(), 2u);
    EXPECT_EQ(plugin.currentPage(), plugin.pageOf(document.get()));
    EXPECT_EQ(plugin.currentWorkerWindow(), fakeWindow(0x20));

    // The current worker window's tab quits; another's leaves it current.
    plugin.removeWorkerWindow(fakeWindow(0x10));
    EXPECT_EQ(plugin.currentWorkerWindow(), fakeWindow(0x20));
    plugin.removeWorkerWindow(fakeWindow(0x20));
    EXPECT_EQ(plugin.currentWorkerWindow(), nullptr);
    // Once removed, a window is no longer listed, so activating a page with its handle can't bring
    // it back. A tab has to call addWorkerWindow again for that.
    plugin.activatePage(document.get(), fakeWindow(0x20));
    EXPECT_EQ(plugin.currentWorkerWindow(), nullptr);
}

TEST_F(PluginIEPages, ADocumentWhoseAddressOrBrowserCannotBeReadGetsNoPage)
{
    // Each row breaks one thing a page needs. The first three spoil the address, by an error, a
    // null text or an empty text, and the last keeps a good address but cuts off the browser
    // object that would identify the page.
    const struct {
        const char* name;
        const wchar_t* url;
        shim::HRESULT answer;
        bool browserReached;
    } cases[] = {
        {"failed read", L"http://pages.test/unread", shim::E_FAIL, true},
        {"no text", nullptr, shim::S_OK, true},
        {"empty text", L"", shim::S_OK, true},
        {"browser out of reach", L"http://pages.test/unreached", shim::S_OK, false},
    };
    const auto shownTab = FakeWebBrowser::make();
    const auto shown = FakeBrowserDocument::make(shownTab, L"http://pages.test/shown");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round starts with a page current, so the null checked at its end must come from
        // activating the unreadable document. The page is made in the first round and found again
        // in the later ones, which keeps the count at 1.
        plugin.activatePage(shown.get(), nullptr);
        ASSERT_NE(plugin.currentPage(), nullptr);
        const auto unread = FakeBrowserDocument::make(FakeWebBrowser::make(), c.url, c.answer);
        if (!c.browserReached)
            unread->closeTab();
        plugin.addPage(unread.get(), nullptr);
        EXPECT_EQ(plugin.pageCount(), 1u);
        // The tab now shown has no page: no other tab's page stays current.
        plugin.activatePage(unread.get(), nullptr);
        EXPECT_EQ(plugin.pageCount(), 1u);
        EXPECT_EQ(plugin.currentPage(), nullptr);
    }
}

// A document's page is found by the browser object each page was made in:
// registering a frame's page, finding it, or making a known one current
// asks no other page's document for its browser (a tab's document answers
// from the tab's thread), so it costs the same however many pages there are.
TEST_F(PluginIEPages, RegisteringAPageAsksNoOtherPagesDocument)
{
    std::vector<boost::intrusive_ptr<FakeBrowserDocument>> known;
    for (int i = 0; i < 50; ++i) {
        known.push_back(FakeBrowserDocument::make(FakeWebBrowser::make(), L"http://pages.test/frame"));
        plugin.addPage(known.back().get(), nullptr);
    }
    std::vector<int> asked;
    // The counts are taken after all fifty pages exist, so the comparison below sees only the
    // requests caused by the calls that follow.
    for (const auto& document : known)
        asked.push_back(document->servicesAsked());
    const auto added = FakeBrowserDocument::make(FakeWebBrowser::make(), L"http://pages.test/added");
    plugin.addPage(added.get(), nullptr);
    WebPage* page = plugin.pageOf(added.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->url(), L"http://pages.test/added");
    plugin.activatePage(known[10].get(), nullptr);
    EXPECT_EQ(plugin.currentPage(), plugin.pageOf(known[10].get()));
    // Fifty known pages and the added one make 51. Activating a known document adds none.
    EXPECT_EQ(plugin.pageCount(), 51u);
    for (size_t i = 0; i < known.size(); ++i) {
        // Only the document made current is asked, for its own page.
        if (i != 10) {
            EXPECT_EQ(asked[i], known[i]->servicesAsked()) << i;
        }
    }
}

TEST_F(PluginIEPages, RemovingTheCurrentPageLeavesNoneCurrentAndRemovingAnotherKeepsIt)
{
    const auto shown = FakeBrowserDocument::make(FakeWebBrowser::make(), L"http://pages.test/shown");
    const auto other = FakeBrowserDocument::make(FakeWebBrowser::make(), L"http://pages.test/other");
    const auto unknown = FakeBrowserDocument::make(FakeWebBrowser::make(), L"http://pages.test/unknown");
    plugin.addPage(other.get(), nullptr);
    plugin.activatePage(shown.get(), nullptr);
    // The pointer is kept to check that removing another page leaves this very object current, not
    // an equal one made anew.
    WebPage* current = plugin.currentPage();
    handler.log.clear();

    // Removing a document that has no page does nothing and tells the handlers nothing, so the log
    // below holds only two closings.
    plugin.removePage(unknown.get());
    plugin.removePage(other.get());
    EXPECT_EQ(plugin.pageCount(), 1u);
    EXPECT_EQ(plugin.currentPage(), current);
    EXPECT_EQ(plugin.pageOf(other.get()), nullptr);

    plugin.removePage(shown.get());
    EXPECT_EQ(plugin.pageCount(), 0u);
    EXPECT_EQ(plugin.currentPage(), nullptr);
    EXPECT_EQ(handler.log, (std::vector<std::wstring>{L"closed http://pages.test/other", L"closed http://pages.test/shown"}));
}

TEST_F(PluginIEPages, AQuittingTabDropsItsOwnPagesAndThoseWhoseBrowserIsGone)
{
    const auto tab = FakeWebBrowser::make();
    const auto tabsFrame = FakeWebBrowser::make();
    const auto otherTab = FakeWebBrowser::make();
    const auto untagged = FakeWebBrowser::make();
    const auto signedTag = FakeWebBrowser::make();
    const auto unreadable = FakeWebBrowser::make();
    // The tag ties a browser to a tab's instance number. The top document and its frame have
    // separate browsers but share tag 1, so they leave together.
    tab->tag(1);
    tabsFrame->tag(1);
    otherTab->tag(2);
    // This property has the right number in the wrong type. A signed 1 must not count as the tag
    // of instance 1, so the page of this browser is kept.
    shim::VARIANT wrongType;
    shim::VariantInit(&wrongType);
    wrongType.vt = shim::VT_I4;
    wrongType.lVal = 1;
    signedTag->setProperty(wrongType);

    const auto top = FakeBrowserDocument::make(tab, L"http://pages.test/top");
    const auto frame = FakeBrowserDocument::make(tabsFrame, L"http://pages.test/frame");
    const auto other = FakeBrowserDocument::make(otherTab, L"http://pages.test/other");
    const auto plain = FakeBrowserDocument::make(untagged, L"http://pages.test/untagged");
    const auto signedPage = FakeBrowserDocument::make(signedTag, L"http://pages.test/signed");
    // The ways a closed tab's browser object is gone: out of reach (as the
    // browser says it, or disconnected), or unable to read its properties.
    const auto noInterface = FakeBrowserDocument::make(FakeWebBrowser::make(), L"http://pages.test/gone-1");
    const auto disconnected = FakeBrowserDocument::make(FakeWebBrowser::make(), L"http://pages.test/gone-2");
    const auto unread = FakeBrowserDocument::make(unreadable, L"http://pages.test/gone-3");
    for (const auto& document : {frame, other, plain, signedPage, noInterface, disconnected, unread})
        plugin.addPage(document.get(), nullptr);
    // The top page is registered last, after the seven in the loop. The closings below are
    // expected in the order of registration, so it comes last there too.
    plugin.activatePage(top.get(), nullptr);
    ASSERT_EQ(plugin.pageCount(), 8u);
    // The browsers are lost only now because a document whose browser is already out of reach
    // would get no page to drop.
    noInterface->closeTab(shim::E_NOINTERFACE);
    disconnected->closeTab(static_cast<shim::HRESULT>(0x80010108u)); // RPC_E_DISCONNECTED
    unreadable->propertyAnswer = static_cast<shim::HRESULT>(0x80010108u);
    handler.log.clear();

    // Of the eight pages, two have tag 1 and three have lost their browser, so five close and
    // three stay. Pages with a lost browser can't tell whose they were, so any quitting tab takes
    // them along.
    plugin.dropPagesOfInstance(1);
    EXPECT_EQ(handler.log, (std::vector<std::wstring>{L"closed http://pages.test/frame", L"closed http://pages.test/gone-1",
                                                      L"closed http://pages.test/gone-2", L"closed http://pages.test/gone-3",
                                                      L"closed http://pages.test/top"}));
    EXPECT_EQ(plugin.pageCount(), 3u);
    EXPECT_EQ(plugin.currentPage(), nullptr);
    for (const auto& kept : {other, plain, signedPage})
        EXPECT_NE(plugin.pageOf(kept.get()), nullptr);

    // Only the page tagged 2 goes this time. The untagged page and the one with the signed
    // property belong to no instance and stay.
    plugin.dropPagesOfInstance(2);
    EXPECT_EQ(plugin.pageCount(), 2u);
    EXPECT_EQ(plugin.pageOf(other.get()), nullptr);
}

TEST_F(PluginIEPages, OpenUrlNavigatesTheCurrentPagesBrowserWithItsFlags)
{
    // The foreground choice matters only for a new tab: without one the flags are 0 either way,
    // with one they are 2048 in front and 4096 behind.
    const struct {
        bool newTab;
        bool foreground;
        shim::LONG flags;
    } cases[] = {
        {false, true, 0},
        {false, false, 0},
        {true, true, 2048},
        {true, false, 4096},
    };
    const auto tab = FakeWebBrowser::make();
    const auto shown = FakeBrowserDocument::make(tab, L"http://pages.test/shown");
    plugin.activatePage(shown.get(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags));
        tab->navigations.clear();
        // Every tab skips its first document until an open reaches the browser.
        ASSERT_TRUE(plugin.shouldSkipFirstDocument(1));
        // With a page current and the browser answering, the navigation happens inside the call.
        // No clock step or queue run is needed before checking it.
        plugin.openUrl(L"https://pages.test/opened", c.newTab, c.foreground);
        ASSERT_EQ(tab->navigations.size(), 1u);
        EXPECT_EQ(tab->navigations[0].url, L"https://pages.test/opened");
        EXPECT_EQ(tab->navigations[0].flagsType, shim::VT_I4);
        EXPECT_EQ(tab->navigations[0].flags, c.flags);
        EXPECT_TRUE(tab->navigations[0].restEmpty);
        // So the tab the open makes handles its first document.
        EXPECT_FALSE(plugin.shouldSkipFirstDocument(2));
        // The flag is used up by one tab. The question for tab 2 sets it again, so tab 3 skips its
        // first document, and the next round's check for tab 1 relies on that.
        EXPECT_TRUE(plugin.shouldSkipFirstDocument(3));
    }
    EXPECT_EQ(plugin.pendingOpenCount(), 0u);
    EXPECT_TRUE(desktop.urls.empty());
}

TEST_F(PluginIEPages, AnOpenWaitsForACurrentPage)
{
    // No page is current, so there is no browser to navigate. The open stays pending and is not
    // handed to the desktop.
    plugin.openUrl(L"http://pages.test/waiting", true, false);
    for (int tick = 0; tick < 3; ++tick) {
        // A retry needs both steps: the clock moves on by the retry interval, and the queue then
        // runs what has come due. No real time passes.
        clock.step(PluginIE::kOpenRetrySeconds);
        queue.runUntilIdle();
    }
    EXPECT_EQ(plugin.pendingOpenCount(), 1u);

    const auto tab = FakeWebBrowser::make();
    const auto shown = FakeBrowserDocument::make(tab, L"http://pages.test/shown");
    plugin.activatePage(shown.get(), nullptr);
    // Activating a page does not itself carry out the waiting open. The next retry does, with the
    // flags asked for at the start, 4096 for a new background tab.
    EXPECT_TRUE(tab->navigations.empty());
    clock.step(PluginIE::kOpenRetrySeconds);
    queue.runUntilIdle();
    ASSERT_EQ(tab->navigations.size(), 1u);
    EXPECT_EQ(tab->navigations[0].url, L"http://pages.test/waiting");
    EXPECT_EQ(tab->navigations[0].flags, 4096);
    EXPECT_EQ(plugin.pendingOpenCount(), 0u);

    // Nothing is opened again.
    clock.step(1.0);
    queue.runUntilIdle();
    EXPECT_EQ(tab->navigations.size(), 1u);
    EXPECT_TRUE(desktop.urls.empty());
}

TEST_F(PluginIEPages, ABrowserThatIsNotReadyIsAskedAgainAndARefusalGoesToTheDesktop)
{
    // The answers are what the browser returns to successive navigations. E_UNEXPECTED means not
    // ready and leads to another try, while another failure sends the address to the desktop at
    // once. When the retries run out, the desktop gets it as well.
    const struct {
        const char* name;
        std::vector<shim::HRESULT> answers;
        size_t navigations;
        bool byDesktop;
    } cases[] = {
        {"ready on the third try", {shim::E_UNEXPECTED, shim::E_UNEXPECTED, shim::S_OK}, 3, false},
        {"refused", {shim::E_FAIL}, 1, true},
        {"not ready, then refused", {shim::E_UNEXPECTED, shim::E_NOTIMPL}, 2, true},
        // The first try and every retry.
        {"never ready", std::vector<shim::HRESULT>(PluginIE::kOpenRetries + 1, shim::E_UNEXPECTED),
         PluginIE::kOpenRetries + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tab = FakeWebBrowser::make();
        const auto shown = FakeBrowserDocument::make(tab, L"http://pages.test/shown");
        plugin.activatePage(shown.get(), nullptr);
        tab->answers.assign(c.answers.begin(), c.answers.end());
        desktop.urls.clear();

        plugin.openUrl(L"http://pages.test/opened", true, true);
        // Two more ticks than there are retries give a surplus navigation the chance to happen, so
        // it would show in the count.
        for (int tick = 0; tick < PluginIE::kOpenRetries + 2; ++tick) {
            clock.step(PluginIE::kOpenRetrySeconds);
            queue.runUntilIdle();
        }
        EXPECT_EQ(tab->navigations.size(), c.navigations);
        // The address reaches the desktop once or not at all. An open that the browser accepted in
        // the end must not also appear there.
        EXPECT_EQ(desktop.urls, c.byDesktop ? std::vector<std::string>{"http://pages.test/opened"}
                                            : std::vector<std::string>());
        EXPECT_EQ(plugin.pendingOpenCount(), 0u);
        // Each round makes its own tab, so the old page is removed to keep its browser and its
        // answers out of the next one.
        plugin.removePage(shown.get());
    }
}

TEST_F(PluginIEPages, HoversReachThePluginWithTheirPageAndAnEmptyNodeEndsThem)
{
    const auto shown = FakeBrowserDocument::make(FakeWebBrowser::make(), L"http://pages.test/shown");
    const auto unknown = FakeBrowserDocument::make(FakeWebBrowser::make(), L"http://pages.test/unknown");
    plugin.addPage(shown.get(), nullptr);
    // The image comes from a separate fake DOM. The plugin finds the page by the document passed
    // with the hover, so the node need not belong to that document.
    const auto page = test::FakeDocument::make();
    const boost::shared_ptr<DomNode> image = page->root()->add(L"img", {{L"src", L"a.jpg"}});
    LaunchButtonWin* button = LaunchButtonWin::getInstance();

    // A hover from a document without a page is dropped: nothing counts as hovered and no button
    // appears.
    plugin.onElementHover(unknown.get(), image);
    EXPECT_EQ(plugin.hoveredPage(), nullptr);
    EXPECT_FALSE(button->isShown());

    plugin.onElementHover(shown.get(), image);
    EXPECT_EQ(plugin.hoveredPage(), plugin.pageOf(shown.get()));
    EXPECT_EQ(plugin.hoveredElement(), image);
    // The button appears because the recording handler in the fixture accepts every element.
    EXPECT_TRUE(button->isShown());

    plugin.onElementHover(shown.get(), boost::shared_ptr<DomNode>());
    EXPECT_EQ(plugin.hoveredPage(), nullptr);
    EXPECT_FALSE(plugin.hoveredElement());
    EXPECT_FALSE(button->isShown());

    // Removing the hovered page leaves nothing hovered.
    plugin.onElementHover(shown.get(), image);
    // No hover with an empty node comes before the removal, so removePage has to end the hover
    // itself. Otherwise the plugin would go on pointing to a page that is gone, with its button
    // still on screen.
    plugin.removePage(shown.get());
    EXPECT_EQ(plugin.hoveredPage(), nullptr);
    EXPECT_FALSE(button->isShown());
}
