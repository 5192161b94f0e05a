// test-labels: widgets-search hostile-input
// OpenSearch descriptions read from a loopback server, and the download
// partner whose description gives the search list its default provider.
#include "feeds/OpenSearchLoader.h"

#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "feeds/DownloadPartner.h"
#include "feeds/OpenSearchProvider.h"
#include "feeds/SearchProviders.h"
#include "support/BitmapLoaderFixture.h"
#include "support/FeedFixtures.h"
#include "support/LowSpeedWindow.h"
#include "support/PreferencesEnvironment.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Answers held back wait for the test's release, however busy the machine.
const bool lowSpeedWindowSet = test::setLowSpeedWindow(test::kLongerThanAnyTest);

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment);

struct RecordingListener : OpenSearchLoader::OpenSearchLoaderListener {
    void openSearchLoaderDone(OpenSearchLoader* loader) override
    {
        ++calls;
        lastState = loader->state();
    }
    int calls = 0;
    int lastState = -1;
};

std::wstring storedPartnerValue(const wchar_t* key)
{
    std::wstring value;
    Storage::getInstance()->getValue(L"Prefs", L"DownloadPartner", key, value);
    return value;
}

int partnerProviderCount()
{
    int count = 0;
    SearchProviders* list = SearchProviders::instance();
    for (int i = 0; i < list->size(); ++i)
        count += list->at(i)->id() == DownloadPartner::providerId;
    return count;
}

class OpenSearchLoaderTest : public BitmapLoaderFixture {
protected:
    void SetUp() override
    {
        BitmapLoaderFixture::SetUp();
        for (const char* name : {"harbour-64", "harbour-16", "harbour-20", "harbour-19", "tie-16", "tie-24",
                                 "large-64", "large-none", "caps-20", "caps-18"}) {
            const int side = name[std::string(name).size() - 1] == '4' ? 24 : 16;
            server.serve(std::string("/icons/") + name + ".png",
                         encodePng(side, side, std::vector<Rgba>(side * side, Rgba{200, 40, 40, 255})),
                         "image/png");
        }
    }

    // The fixture under /descriptions/<name>, its addresses on this server.
    std::wstring describe(const std::string& name, int status = 200)
    {
        std::string text = fixtureText("opensearch/" + name);
        const std::string server_ = toUtf8(server.url(""));
        for (size_t at; (at = text.find("@SERVER@")) != std::string::npos;)
            text.replace(at, 8, server_);
        const std::string path = "/descriptions/" + name;
        server.serve(path, std::vector<uint8_t>(text.begin(), text.end()), "application/opensearchdescription+xml",
                     status);
        return server.url(path);
    }

    // Runs until the loader reported or gave up fetching without a report.
    void settle(OpenSearchLoader& loader)
    {
        EXPECT_TRUE(runQueueUntil(queue, [&] {
            return loader.state() != OpenSearchLoader::Loading ||
                   (!loader.isFetching() && (!loader.icon() || loader.icon()->state() != Bitmap::New));
        }));
        queue.runUntilIdle();
    }

    RecordingListener listener;
};

} // namespace

TEST_F(OpenSearchLoaderTest, ReadsNameTemplateAndTheIconNearestTwentyPixels)
{
    OpenSearchLoader loader(describe("harbour.xml"));
    loader.setListener(&listener);
    settle(loader);
    EXPECT_EQ(loader.state(), OpenSearchLoader::Done);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(loader.shortName(), L"Harbour Photos");
    EXPECT_EQ(loader.urlTemplate(), server.url("/search.rss?q={searchTerms}&n={count?}"));
    ASSERT_TRUE(loader.icon());
    // "20px" reads as 20, and the 19 after it is not looked at.
    EXPECT_EQ(loader.icon()->url(), server.url("/icons/harbour-20.png"));
    EXPECT_EQ(server.lastHeader("/descriptions/harbour.xml", "Connection"), "close");
    EXPECT_EQ(server.hits("/icons/harbour-19.png"), 0);
}

TEST_F(OpenSearchLoaderTest, ChoosesAmongIconsByTheirLargerSideAndExactType)
{
    const struct {
        const char* description;
        const char* icon;
    } cases[] = {
        // 16 and 24 lie equally far from 20: the earlier wins.
        {"tie.xml", "/icons/tie-16.png"},
        // "image/PNG" is not an image type; the 12 by 18 jpg counts as 18.
        {"capitals.xml", "/icons/caps-18.png"},
        // Sides past any screen are no icons, also where their digits
        // overflow 32 bits (4294967316 once wrapped to a perfect 20).
        {"huge-sizes.xml", "/icons/harbour-16.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        OpenSearchLoader loader(describe(c.description));
        settle(loader);
        EXPECT_EQ(loader.state(), OpenSearchLoader::Done);
        ASSERT_TRUE(loader.icon());
        EXPECT_EQ(loader.icon()->url(), server.url(c.icon));
    }
}

TEST_F(OpenSearchLoaderTest, IncompleteOrUnreadableDescriptionsStaySilent)
{
    const struct {
        const char* description;
        int status;
    } cases[] = {
        {"large-icon.xml", 200},    // 64 by 64 is never chosen, a size without digits neither
        {"no-short-name.xml", 200}, // no name
        {"no-rss-url.xml", 200},    // no feed template
        {"other-root.xml", 200},    // not an OpenSearch description
        {"not-xml.xml", 200},       // not XML at all
        {"harbour.xml", 404},       // not found
        {"local-template.xml", 200}, // a template that is no web address
        {"local-icon.xml", 200},     // an icon that is no web address
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        OpenSearchLoader loader(describe(c.description, c.status));
        loader.setListener(&listener);
        settle(loader);
        EXPECT_FALSE(loader.isFetching());
        EXPECT_EQ(loader.state(), OpenSearchLoader::Loading);
        EXPECT_TRUE(loader.shortName().empty());
        EXPECT_FALSE(loader.icon());
    }
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(server.hits("/icons/large-64.png"), 0);
}

TEST_F(OpenSearchLoaderTest, AnIconThatFailsEndsInTheFailedState)
{
    OpenSearchLoader loader(describe("missing-icon.xml"));
    loader.setListener(&listener);
    settle(loader);
    EXPECT_EQ(loader.state(), OpenSearchLoader::Failed);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.lastState, OpenSearchLoader::Failed);
}

TEST_F(OpenSearchLoaderTest, ALoaderDeletedMidFetchNeverReports)
{
    const std::wstring url = describe("harbour.xml");
    server.hold("/descriptions/harbour.xml");
    {
        OpenSearchLoader loader(url);
        loader.setListener(&listener);
        EXPECT_TRUE(runQueueUntil(queue, [&] { return server.hits("/descriptions/harbour.xml") == 1; }));
    }
    server.releaseAll();
    queue.runUntilIdle();
    EXPECT_EQ(listener.calls, 0);
}

TEST_F(OpenSearchLoaderTest, ThePartnerKeepsItsValuesInThePreferences)
{
    DownloadPartner* partner = DownloadPartner::instance();
    partner->setId(L"77");
    EXPECT_EQ(partner->id(), L"77");
    EXPECT_EQ(storedPartnerValue(L"dlpId"), L"77");
    // The same id again writes nothing.
    Storage::getInstance()->setValue(L"Prefs", L"DownloadPartner", L"dlpId", L"written behind its back");
    partner->setId(L"77");
    EXPECT_EQ(storedPartnerValue(L"dlpId"), L"written behind its back");
    partner->setId(L"78");
    EXPECT_EQ(storedPartnerValue(L"dlpId"), L"78");

    // Only a web address counts as the partner's description: another is
    // refused, and what was stored stays.
    partner->setOpenSearchUrl(L"file:///etc/passwd");
    EXPECT_EQ(storedPartnerValue(L"dlpOpenSearch"), L"");
    EXPECT_FALSE(partner->hasOpenSearch());
    EXPECT_FALSE(partner->loaderForTesting());
}

TEST_F(OpenSearchLoaderTest, ThePartnersProviderJoinsTheListAsTheDefaultAndIsReplacedByTheNext)
{
    DownloadPartner* partner = DownloadPartner::instance();
    partner->setId(L"3100");
    const std::wstring first = describe("harbour.xml");
    partner->setOpenSearchUrl(first);
    EXPECT_TRUE(partner->hasOpenSearch());
    EXPECT_EQ(storedPartnerValue(L"dlpOpenSearch"), first);
    ASSERT_TRUE(runQueueUntil(queue, [&] { return partner->provider() && !partner->loaderForTesting(); }));
    SearchProviders* list = SearchProviders::instance();
    EXPECT_EQ(list->defaultProvider(), partner->provider());
    EXPECT_EQ(list->at(list->size() - 1), partner->provider());
    EXPECT_EQ(partner->provider()->name(), L"Harbour Photos");
    EXPECT_EQ(partner->provider()->icon().width, 16.0f);
    auto* provider = dynamic_cast<OpenSearchProvider*>(partner->provider());
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->searchUrl(L"red car"), server.url("/search.rss?q=red%20car&n="));

    // A second description while one loads: the first is dropped unheard,
    // and the partner still has one provider, the default.
    // Counted from here: under load the network layer may have sent the
    // first request again.
    const int asked = server.hits("/descriptions/harbour.xml");
    server.hold("/descriptions/harbour.xml");
    partner->setOpenSearchUrl(first);
    EXPECT_TRUE(runQueueUntil(queue, [&] { return server.hits("/descriptions/harbour.xml") > asked; }));
    partner->setOpenSearchUrl(describe("tie.xml"));
    ASSERT_TRUE(runQueueUntil(queue, [&] { return partner->provider()->name() == L"Tie"; }));
    server.releaseAll();
    queue.runUntilIdle();
    EXPECT_TRUE(finishOutsideWork(queue));
    EXPECT_EQ(partner->provider()->name(), L"Tie");
    EXPECT_EQ(partnerProviderCount(), 1);
    EXPECT_EQ(list->defaultProvider(), partner->provider());
    EXPECT_EQ(list->at(list->size() - 1), partner->provider());
}
