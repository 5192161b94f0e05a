// test-labels: stats-net
#include "stats/StatsStream.h"

#include "core/utils/DomDocument.h"
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CXmlDomDocument.h"
#include "stats/EmConfig.h"
#include "stats/StatsStreamUpdater.h"
#include "support/ConfigText.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/StatsServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::StatsServer;
using tesvara::test::TestClock;

namespace {

// The pointer is never read. Its initializer runs before main, which registers the environment in
// time for googletest to set it up ahead of the first test; googletest then owns it and deletes
// it.
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new tesvara::test::PreferencesEnvironment);

// 10^9 s: t="1000000000000" in every event.
const char* const T = "1000000000000";

// Installs a configuration whose one filter samples every feed with the
// switches given, and shows a feed.
void sample(const std::string& switches, const std::string& rest = std::string())
{
    // rest goes in front of the filter, so a test can add a cookie or buffering limits to the same
    // document.
    const std::string xml = "<c>" + rest + "<uriFilter regex='.'><logSampling percent='100' " + switches +
                            "/></uriFilter></c>";
    const boost::shared_ptr<DomDocument> document = CXmlDomDocument::parse(std::vector<char>(xml.begin(), xml.end()));
    EmConfig::instance()->parse(document->documentElement());
    // The decision uses the filters just parsed, so it has to come after parse. The regex "."
    // matches this address and percent is 100, which leaves nothing to chance.
    EmConfig::instance()->decideSampling(L"http://feeds.example/f.xml");
}

// Each recorded event ends in a newline of its own, so expected texts are built from such lines.
std::string line(const std::string& element)
{
    return element + "\n";
}

// No separator is added, since the events bring their own newlines. The result compares directly
// with a sum of line() texts.
std::string joined(const std::vector<std::wstring>& events)
{
    std::string text;
    for (const std::wstring& event : events)
        text += toUtf8(event);
    return text;
}

// The stream and the configuration are singletons that outlive a test, so the fixture empties the
// stream before and after each one and installs its own configuration. Events take their time from
// the clock member, which stands still unless a test steps it; that is why one constant T fits
// them.
class StatsStreamTest : public ::testing::Test {
protected:
    // Clearing also restarts the ids at 0, which the expected texts count on. All three switches
    // start on; a test that needs others calls sample again.
    void SetUp() override
    {
        StatsStream::instance()->clear();
        sample("adEvents='true' contentEvents='true' wallEvents='true'");
    }
    void TearDown() override
    {
        StatsStream::instance()->clear();
        // The configuration would otherwise stay in place for whichever test runs next.
        EmConfig::instance()->parse(boost::shared_ptr<DomNode>());
    }

    std::string showDefinition(const char* id, const char* type = "wallContent")
    {
        return line(std::string("<") + type + " col=\"2\" id=\"" + id + "\" linkUri=\"http://x/a?b=1&amp;c\" row=\"1\" t=\"" +
                    T + "\" type=\"IMAGE\"/>");
    }
    // idref repeats the id given by the item's definition, which ties the event to its item.
    std::string event(const char* name, const char* id) { return line(std::string("<") + name + " idref=\"" + id + "\" t=\"" + T + "\"/>"); }

    // Replies to uploads wait here until a test runs the queue, so the test decides when an upload
    // completes.
    ManualThreadQueue queue;
    TestClock clock{1.0e9};
    StatsStream* stream = StatsStream::instance();
};

} // namespace

// A key gets its id and a definition line at its first show. Later events carry only the id, until
// clear() forgets the keys.
TEST_F(StatsStreamTest, AnItemIsDefinedAtItsFirstShowAndAgainAfterAnUpload)
{
    stream->logShow(L"a", 1, 2, L"image/jpeg", L"http://x/a?b=1&c", false);
    stream->logHide(L"a");
    // The second show of "a" adds just a show line with id 0. "b" is new and therefore gets id 1
    // and a definition.
    stream->logShow(L"a", 1, 2, L"image/jpeg", L"http://x/a?b=1&c", false);
    stream->logShow(L"b", 0, 0, L"video/mp4", L"", false);
    EXPECT_EQ(joined(stream->events()),
              showDefinition("0") + event("show", "0") + event("hide", "0") + event("show", "0") +
                  line(std::string("<wallContent col=\"0\" id=\"1\" linkUri=\"\" row=\"0\" t=\"") + T +
                       "\" type=\"VIDEO\"/>") +
                  event("show", "1"));

    stream->clear();
    EXPECT_EQ(stream->eventCount(), 0);
    // The same key is defined again because the next upload must be readable without the one
    // before it.
    stream->logShow(L"a", 1, 2, L"image/jpeg", L"http://x/a?b=1&c", false);
    EXPECT_EQ(joined(stream->events()), showDefinition("0") + event("show", "0")) << "ids restart at 0";
}

// An event passes only if its class is switched on: advertisement, content or wall. The class of
// an item is learned at its show, so a dropped show has consequences for the events after it.
TEST_F(StatsStreamTest, ClassSwitchesDecideWhatIsRecorded)
{
    // Advertisement events off: an advertisement's show is dropped; its hide
    // counts as content and gets a fresh id without a definition.
    sample("adEvents='false' contentEvents='true'");
    stream->logShow(L"ad", 0, 0, L"image/png", L"http://ads/", true);
    EXPECT_EQ(stream->eventCount(), 0);
    stream->logHide(L"ad");
    // The id is 0 because the dropped show did not use one up.
    EXPECT_EQ(joined(stream->events()), event("hide", "0"));
    // Known keys of kind 0 and unknown keys: nothing.
    stream->logSelect(L"ad", L"WALL");
    // This key has no earlier event at all, and the count stays at the one hide.
    stream->logMouseIn(L"never-shown");
    EXPECT_EQ(stream->eventCount(), 1);
    // The configuration above doesn't mention wallEvents, and an absent switch counts as off.
    stream->logStartWall(L"http://feeds.example/f.xml");
    EXPECT_EQ(stream->eventCount(), 1) << "wall events off";
    stream->clear();

    // Now the other way round: of the calls below, the two for "item" must leave no trace, while
    // those for "ad" and the wall are recorded.
    sample("adEvents='true' contentEvents='false' wallEvents='true'");
    stream->logShow(L"ad", 3, 4, L"application/x-shockwave-flash", L"", true);
    stream->logShow(L"item", 0, 0, L"image/png", L"", false);
    stream->logSelect(L"ad", L"DETAIL");
    stream->logSelect(L"item", L"WALL");
    stream->logValue(L"ad", L"abc");
    // endWall and startWall take their mode from here, whereas a select carries the mode passed
    // with it (DETAIL above).
    stream->setModes(L"SEARCH", L"SEARCH");
    stream->logEndWall();
    stream->logStartWall(L"http://f/?q=a&b");
    EXPECT_EQ(joined(stream->events()),
              line(std::string("<wallAd col=\"4\" id=\"0\" linkUri=\"\" row=\"3\" t=\"") + T + "\" type=\"FLASH\"/>") +
                  event("show", "0") +
                  line(std::string("<select idref=\"0\" mode=\"DETAIL\" t=\"") + T + "\"/>") +
                  line(std::string("<imageHash idref=\"0\" t=\"") + T + "\" value=\"abc\"/>") +
                  line(std::string("<endWall mode=\"SEARCH\" t=\"") + T + "\"/>") +
                  line(std::string("<startWall feedUri=\"http://f/?q=a&amp;b\" mode=\"SEARCH\" t=\"") + T + "\"/>"));
    // The stream is shared with the other tests, so the modes are put back to empty.
    stream->setModes(L"", L"");

    // No sampling entry: nothing at all.
    stream->clear();
    // The switches were all but one on a moment ago; without a sampling entry even the wall event
    // is dropped.
    EmConfig::instance()->clearSampling();
    stream->logShow(L"item", 0, 0, L"image/png", L"", false);
    stream->logEndWall();
    EXPECT_EQ(stream->eventCount(), 0);
}

// Matching ignores case and doesn't need a full type: "x-img" is enough for IMAGE. Whatever fits
// no known kind, the empty string included, gives UNKNOWN.
TEST_F(StatsStreamTest, MediaTypeNames)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"application/x-Shockwave-Flash", L"FLASH"}, {L"VIDEO/flv", L"VIDEO"}, {L"image/jpeg", L"IMAGE"},
        {L"x-img", L"IMAGE"}, {L"text/html", L"UNKNOWN"}, {L"", L"UNKNOWN"}};
    for (const auto& c : cases)
        EXPECT_EQ(StatsStream::mediaTypeName(c.first), c.second) << toUtf8(c.first);
}

// The cookie is unescaped by the parser and escaped again on output, so "a&amp;b" survives the
// round trip. An empty cookie and a missing one both come out as <cookie/>.
TEST_F(StatsStreamTest, TheUploadDocumentCarriesTheCookie)
{
    const struct {
        const char* cookie;
        const char* element;
    } cases[] = {
        {"<cookie>a&amp;b</cookie>", "<cookie>a&amp;b</cookie>"},
        {"<cookie></cookie>", "<cookie/>"},
        {"", "<cookie/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cookie);
        sample("contentEvents='true'", c.cookie);
        // Without this the second round would find "a" already defined and its id in use, and the
        // expected text would not fit.
        stream->clear();
        stream->logShow(L"a", 1, 2, L"image/jpeg", L"http://x/a?b=1&c", false);
        // The cookie line is indented by a tab, but the events follow exactly as they were
        // recorded, without indentation.
        EXPECT_EQ(toUtf8(stream->serialize()), std::string("<?xml version=\"1.0\"?>\n<userActivity t=\"") + T +
                                                   "\">\n\t" + c.element + "\n" + showDefinition("0") +
                                                   event("show", "0") + "</userActivity>\n");
    }
}

// Adds the way out of the stream: the updater takes the buffered events at a tick or a flush and
// posts them to the test server, and the reply comes back through the queue. pendingCount() tells
// whether an upload is still under way, uploaded() how many have arrived.
class StatsStreamUploadTest : public StatsStreamTest {
protected:
    void SetUp() override
    {
        StatsStreamTest::SetUp();
        server.install();
    }

    // Only content events are on, which is what show() records. maxEvents counts single events,
    // not items, and maxDelay is in seconds.
    void configure(const char* maxEvents, const char* maxDelay)
    {
        sample("contentEvents='true'", std::string("<cookie>c</cookie><logBufferingParams maxEvents='") + maxEvents +
                                           "' maxDelay='" + maxDelay + "'/>");
    }
    // Each new key yields two events, its definition and its show. The number of uploads is part
    // of the key, so keys are new after an upload: k0 at first, k100 after one.
    void show(int count)
    {
        for (int i = 0; i < count; ++i)
            stream->logShow(L"k" + std::to_wstring(uploaded() * 100 + i), 0, i, L"image/png", L"", false);
    }
    // Steps to the next tick and lets what it sent complete.
    void tick()
    {
        clock.step(10);
        // The reply is handled only while the queue runs. When the tick sent nothing, the
        // condition holds from the start.
        ASSERT_TRUE(test::runQueueUntil(queue, [this] { return updater.pendingCount() == 0; }));
    }
    // Only requests to the log path count; the cast lets tests compare with plain int literals.
    int uploaded() { return static_cast<int>(server.requestsTo(StatsServer::logPath).size()); }

    // Its tick may also be run by the test itself.
    class TickedUpdater : public StatsStreamUpdater {
    public:
        using StatsStreamUpdater::update;
    };

    // Declared before the updater, and so destroyed after it: the updater never outlives the
    // server it posts to, nor the queue and the clock of the base class.
    StatsServer server;
    TickedUpdater updater;
};

TEST_F(StatsStreamUploadTest, ThresholdsDecideTheTickThatUploads)
{
    configure("3", "1000");
    // One show gives two events, and the hide below makes three, exactly the limit.
    show(1);
    stream->logHide(L"k0");
    tick();
    EXPECT_EQ(uploaded(), 0) << "three events are not more than 3";
    // The fourth event passes the limit, yet recording it sends nothing by itself.
    stream->logHide(L"k0");
    EXPECT_EQ(uploaded(), 0) << "the upload waits for the tick";
    tick();
    ASSERT_EQ(uploaded(), 1);
    const StatsServer::Request request = server.requestsTo(StatsServer::logPath)[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, StatsServer::logPath + toUtf8(Storage::getInstance()->getInstanceId()));
    EXPECT_EQ(request.header("Content-Type"), "text/xml");
    EXPECT_EQ(request.header("Connection"), "close");
    // The definition travels in front of the events that refer to it.
    EXPECT_EQ(request.eventNames(), (std::vector<std::string>{"wallContent", "show", "hide", "hide"}));
    EXPECT_EQ(stream->eventCount(), 0);

    // By age: an event older than maxDelay goes at the next tick.
    configure("100", "15");
    // Two events are far below 100, so only age can trigger. After the first tick they are 10 s
    // old, under the limit of 15; after the second they are 20 s old.
    show(1);
    tick();
    EXPECT_EQ(uploaded(), 1);
    tick();
    EXPECT_EQ(uploaded(), 2) << "20 s old";

    // 0 and 0: any event goes at the next tick; an empty buffer never does.
    configure("0", "0");
    // The stream is empty after the last upload, so even limits of zero send nothing.
    tick();
    EXPECT_EQ(uploaded(), 2);
    show(1);
    tick();
    EXPECT_EQ(uploaded(), 3);
}

TEST_F(StatsStreamUploadTest, ASecondUploadWaitsForTheFirst)
{
    configure("0", "0");
    show(1);
    // start() sends at once, without waiting for a tick.
    updater.start();
    EXPECT_EQ(updater.pendingCount(), 1u);
    show(1);
    // Neither the flush nor a tick sends while the first is pending (its
    // reply waits in the queue).
    updater.start();
    updater.update();
    EXPECT_EQ(updater.pendingCount(), 1u);
    // Just the second show is left: the first one's events were taken out when they were sent, not
    // when the reply came.
    EXPECT_EQ(stream->eventCount(), 2);
    ASSERT_TRUE(test::runQueueUntil(queue, [this] { return updater.pendingCount() == 0; }));
    // The completed reply doesn't start the next upload; the waiting events go at the following
    // tick.
    tick();
    EXPECT_EQ(uploaded(), 2);
    EXPECT_EQ(stream->eventCount(), 0);
}

TEST_F(StatsStreamUploadTest, TheFlushPostsTheExactDocument)
{
    // Two shows' worth of events come nowhere near these limits, so the request below can only
    // stem from start().
    configure("100", "1000");
    stream->logShow(L"a", 1, 2, L"image/jpeg", L"http://x/a?b=1&c", false);
    stream->logMouseIn(L"a");
    const std::string expected = std::string("<?xml version=\"1.0\"?>\n<userActivity t=\"") + T +
                                 "\">\n\t<cookie>c</cookie>\n" + showDefinition("0") + event("show", "0") +
                                 event("mouseIn", "0") + "</userActivity>\n";
    updater.start();
    ASSERT_TRUE(test::runQueueUntil(queue, [this] { return updater.pendingCount() == 0; }));
    ASSERT_EQ(uploaded(), 1);
    EXPECT_EQ(server.requestsTo(StatsServer::logPath)[0].body, expected);

    updater.start();
    EXPECT_EQ(updater.pendingCount(), 0u) << "nothing buffered, nothing sent";
}

TEST_F(StatsStreamUploadTest, AnEventServerThatIsNoAddressIsNoneUntilOneIsConfigured)
{
    configure("0", "0");
    show(2);
    // A setting that is no server: no request, and the events go nowhere
    // rather than pile up.
    test::applySetting("Stats", "EventServer", "bad host");
    // Called directly, so neither the limits nor the tick play a part in the result.
    updater.upload();
    EXPECT_EQ(updater.pendingCount(), 0u);
    EXPECT_EQ(stream->eventCount(), 0);
    // Configured, the server gets the events from then on.
    server.install();
    show(1);
    tick();
    ASSERT_EQ(uploaded(), 1);
    // These two are the definition and the show of the new item. The four events dropped above are
    // not sent later.
    EXPECT_EQ(server.requestsTo(StatsServer::logPath)[0].eventNames().size(), 2u);
}
