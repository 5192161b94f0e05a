// test-labels: platform-browser
#include "platform/ie/CLaunchButtonHandler.h"
#include "platform/ie/ClassIds.h"
#include "platform/ie/ComServer.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/shim/com/ClassFactory.h"
#include "platform/shim/com/ObjectSafety.h"

#include "feeds/ContentFeed.h"
#include "feeds/WebPage.h"
#include "feeds/WebPageHandler.h"
#include "ui/viewer/UIController.h"

#include "support/ScopedHandlerPlace.h"
#include "support/RecordingSink.h"
#include "support/TestPlugin.h"

#include <boost/make_shared.hpp>

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

using namespace tesvara;
using namespace tesvara::shim;
using tesvara::test::RecordingSink;

namespace {

// Makes the toolbar button's handler through the module's class factory and checks its COM parts,
// the site it holds and the launch it posts. newHandler returns the command part and sitePartOf
// the site part of the same object. Exec only queues a job; runUntilIdle on the ManualThreadQueue
// carries it out, and then the plugin's current page and the feed offered for it decide what
// UIController shows. The plugin and UIController are shared by the whole process, so the last
// test sets both before it presses.
template <class Interface>
boost::intrusive_ptr<Interface> adopt(void* object)
{
    // Takes over the reference the callee already added, without counting it again.
    return boost::intrusive_ptr<Interface>(static_cast<Interface*>(object), false);
}

// A handler as the browser gets it: through the module's class object.
boost::intrusive_ptr<IOleCommandTarget> newHandler()
{
    void* object = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_LaunchButtonHandler, IID_IClassFactory, &object), S_OK);
    boost::intrusive_ptr<IClassFactory> factory = adopt<IClassFactory>(object);
    // EXPECT_EQ does not stop the function, so a missing factory has to be caught before it is
    // used; callers assert on the empty pointer.
    if (!factory)
        return nullptr;
    object = nullptr;
    // The null first argument asks for an object of its own, not one aggregated into another.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IOleCommandTarget, &object), S_OK);
    return adopt<IOleCommandTarget>(object);
}

// The result holds its own reference, so the handler lives on even when the caller's pointer was a
// temporary.
boost::intrusive_ptr<IObjectWithSite> sitePartOf(IOleCommandTarget* handler)
{
    void* object = nullptr;
    EXPECT_EQ(handler->QueryInterface(IID_IObjectWithSite, &object), S_OK);
    return adopt<IObjectWithSite>(object);
}

// {0B4C19E5-6F0A-4D8E-8E1B-2A7C9D3F5E61}: a command group the handler does
// not know.
constexpr GUID kOtherGroup = {0x0B4C19E5, 0x6F0A, 0x4D8E, {0x8E, 0x1B, 0x2A, 0x7C, 0x9D, 0x3F, 0x5E, 0x61}};

} // namespace

TEST(CLaunchButtonHandler, AnswersItsSitePartForUnknownAndItsCommandPartAndNothingElse)
{
    boost::intrusive_ptr<IOleCommandTarget> handler = newHandler();
    ASSERT_TRUE(handler);
    boost::intrusive_ptr<IObjectWithSite> site = sitePartOf(handler.get());

    void* object = nullptr;
    ASSERT_EQ(handler->QueryInterface(IID_IUnknown, &object), S_OK);
    boost::intrusive_ptr<IUnknown> unknown = adopt<IUnknown>(object);
    // Both parts derive from IUnknown, but the object may show only one identity: asked through
    // the command part, it gives the site part's.
    EXPECT_EQ(unknown.get(), static_cast<IUnknown*>(site.get()));
    ASSERT_EQ(site->QueryInterface(IID_IOleCommandTarget, &object), S_OK);
    EXPECT_EQ(adopt<IOleCommandTarget>(object), handler);

    for (const IID& iid : {IID_IDispatch, IID_IObjectSafety, IID_IClassFactory}) {
        // Preset to non-null, so that the null below proves the refusal cleared it.
        object = &object;
        EXPECT_EQ(handler->QueryInterface(iid, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
    }
    object = &object;
    // The site cannot be read back, yet the out pointer is still cleared.
    EXPECT_EQ(site->GetSite(IID_IUnknown, &object), E_NOTIMPL);
    EXPECT_EQ(object, nullptr);
}

TEST(CLaunchButtonHandler, KeepsOneCountedSiteAndLetsItGoOnNullAndAtTheEnd)
{
    RecordingSink* first = new RecordingSink;
    RecordingSink* second = new RecordingSink;
    // The temporary command pointer is gone after this statement, which makes site the only
    // reference to the handler.
    boost::intrusive_ptr<IObjectWithSite> site = sitePartOf(newHandler().get());
    ASSERT_TRUE(site);

    EXPECT_EQ(site->SetSite(first), S_OK);
    // One reference is the test's from creation, the other the handler's.
    EXPECT_EQ(first->refs(), 2u);
    EXPECT_EQ(site->SetSite(first), S_OK);
    EXPECT_EQ(first->refs(), 2u) << "the same site is not counted twice";
    // Replacing the site moves the handler's reference: first drops from 2 to 1, second rises from
    // 1 to 2.
    EXPECT_EQ(site->SetSite(second), S_OK);
    EXPECT_EQ(first->refs(), 1u);
    EXPECT_EQ(second->refs(), 2u);
    EXPECT_EQ(site->SetSite(nullptr), S_OK);
    EXPECT_EQ(second->refs(), 1u);

    // Set once more so that the handler still holds a site when it is destroyed: first goes to 2
    // here and back to 1 after the reset.
    EXPECT_EQ(site->SetSite(first), S_OK);
    site.reset();
    EXPECT_EQ(first->refs(), 1u) << "the last release lets the site go";
    first->Release();
    second->Release();
}

// The browser asks for the button's state on any page and in any state; the
// answer is always supported and enabled.
TEST(CLaunchButtonHandler, ReportsEveryCommandSupportedAndEnabled)
{
    boost::intrusive_ptr<IOleCommandTarget> handler = newHandler();
    ASSERT_TRUE(handler);
    // The flags start out different to show that they are overwritten, not added to: the latched
    // command would otherwise end as 4 + 3 = 7 instead of 3, which is supported (1) plus enabled
    // (2).
    OLECMD commands[] = {{0, 0}, {1, OLECMDF_LATCHED}, {0xFFFFFFFFu, OLECMDF_NINCHED | OLECMDF_SUPPORTED}};
    // Filled with recognisable values, because the handler must leave the text alone even when it
    // is handed over.
    OLECMDTEXT text = {7, 3, 1, {L'x'}};
    for (const GUID* group : {static_cast<const GUID*>(nullptr), &kOtherGroup, &CLSID_LaunchButtonHandler}) {
        ASSERT_EQ(handler->QueryStatus(group, 3, commands, &text), S_OK);
        for (const OLECMD& command : commands)
            EXPECT_EQ(command.cmdf, 3u) << command.cmdID;
    }
    EXPECT_EQ(text.cmdtextf, 7u);
    EXPECT_EQ(text.cwActual, 3u);
    EXPECT_EQ(text.rgwz[0], L'x');
    // A null array is fine for zero commands, but an error as soon as one is announced.
    EXPECT_EQ(handler->QueryStatus(nullptr, 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(handler->QueryStatus(nullptr, 1, nullptr, nullptr), E_POINTER);
}

TEST(CLaunchButtonHandler, AnyCommandPostsOneLaunchToTheProgramsThread)
{
    // Nothing runs this queue here, so the posted jobs stay countable.
    ManualThreadQueue queue;
    boost::intrusive_ptr<IOleCommandTarget> handler = newHandler();
    ASSERT_TRUE(handler);
    VARIANT in;
    VariantInit(&in);
    in.vt = VT_I4;
    in.lVal = 12;
    VARIANT out;
    VariantInit(&out);

    EXPECT_EQ(handler->Exec(nullptr, 0, 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(handler->Exec(&kOtherGroup, 0xFFFFFFFFu, 2, &in, &out), S_OK);
    // Group, command id, option and input make no difference, and two presses are not merged into
    // one job.
    EXPECT_EQ(queue.pendingCount(), 2u);
    EXPECT_EQ(out.vt, VT_EMPTY);
}

namespace {

class PlainFeed : public ContentFeed {
public:
    explicit PlainFeed(const std::wstring& url) : ContentFeed(ContentSourceRss, url) {}
};

// Offers one feed for every page, from a registry place tests may use.
class PageFeedHandler : public WebPageHandler {
public:
    // Hands out the same object for any page, so the test can recognise it by comparing pointers.
    bool feedForPage(WebPage&, boost::shared_ptr<ContentFeed>& given) override
    {
        given = feed;
        return true;
    }

    boost::shared_ptr<ContentFeed> feed = boost::make_shared<PlainFeed>(L"http://127.0.0.1/page-feed.xml");
    // Declared after feed, so the feed exists before this handler is put in its place and is
    // destroyed only after the place is.
    test::ScopedHandlerPlace place{Hi5Place, this};
};

} // namespace

// A press runs on the program's thread: with no current page it leaves the
// viewer alone, later it shows the current page's feed.
TEST(CLaunchButtonHandler, APressOpensTheViewerOnTheCurrentPageOnceThereIsOne)
{
    ManualThreadQueue queue;
    PageFeedHandler handler;
    test::TestPlugin& plugin = test::TestPlugin::published();
    plugin.current = nullptr;
    const boost::shared_ptr<ContentFeed> shown = boost::make_shared<PlainFeed>(L"http://127.0.0.1/shown.xml");
    // A known feed is set first, so that "left alone" can be told from "cleared" and from
    // "replaced".
    UIController::instance()->setCurrentFeed(shown);

    boost::intrusive_ptr<IOleCommandTarget> button = newHandler();
    ASSERT_TRUE(button);
    ASSERT_EQ(button->Exec(nullptr, 0, 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(UIController::instance()->currentFeed(), shown) << "nothing runs before the program's thread does";
    // The first job runs now, finds no current page and changes nothing.
    queue.runUntilIdle();
    EXPECT_EQ(UIController::instance()->currentFeed(), shown);

    WebPage page(L"http://127.0.0.1/album.html", nullptr);
    // The plugin gets the address of a local page, which is why it is set back to null before the
    // test ends.
    plugin.current = &page;
    ASSERT_EQ(button->Exec(&kOtherGroup, 4242, 0, nullptr, nullptr), S_OK);
    button.reset(); // the job does not need the handler
    // The page is looked up when the job runs, and its feed replaces the one shown before.
    queue.runUntilIdle();
    EXPECT_EQ(UIController::instance()->currentFeed(), handler.feed);
    plugin.current = nullptr;
}
