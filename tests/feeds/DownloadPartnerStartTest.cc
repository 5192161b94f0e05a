// test-labels: widgets-search
// A partner stored in the preferences before the search list is first built:
// its description loads at start-up and its provider ends the list as the
// default.
#include "feeds/DownloadPartner.h"

#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "feeds/SearchProvider.h"
#include "feeds/SearchProviders.h"
#include "support/BitmapLoaderFixture.h"
#include "support/PreferencesEnvironment.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <string>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Initialised before main() runs the tests, so googletest sets the environment up ahead of the
// first one. Googletest takes ownership of the object, which must not be deleted here.
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment);

class DownloadPartnerStart : public BitmapLoaderFixture {};

} // namespace

TEST_F(DownloadPartnerStart, AStoredPartnerBecomesTheDefaultOnceItsDescriptionArrives)
{
    // The addresses are asked of the running server, so the description has to be put together
    // here and cannot be a fixed fixture.
    const std::string icon = toUtf8(server.url("/partner.png"));
    const std::string description = "<OpenSearchDescription><ShortName>Partner</ShortName>"
                                    "<Url type=\"application/rss+xml\" template=\"" +
                                    toUtf8(server.url("/partner.rss")) +
                                    "?q={searchTerms}\"/><Image type=\"image/png\" width=\"20\" height=\"20\">" +
                                    icon + "</Image></OpenSearchDescription>";
    server.serve("/partner.xml", std::vector<uint8_t>(description.begin(), description.end()), "text/xml");
    // 400 pixels fill the 20 by 20 image, the size that the description declares and the icon
    // check below expects.
    server.serve("/partner.png", encodePng(20, 20, std::vector<Rgba>(400, Rgba{0, 90, 200, 255})), "image/png");
    Storage* storage = Storage::getInstance();
    // Both values must be stored before the first call of SearchProviders::instance() below, which
    // builds the list and starts the partner's loading.
    ASSERT_TRUE(storage->setValue(L"Prefs", L"DownloadPartner", L"dlpId", L"4242"));
    ASSERT_TRUE(storage->setValue(L"Prefs", L"DownloadPartner", L"dlpOpenSearch", server.url("/partner.xml")));

    SearchProviders* list = SearchProviders::instance();
    // The partner's id is known at once, but the partner is not counted among the providers until
    // its description has been read. Until then the default is one of the first eight.
    EXPECT_EQ(list->size(), 8);
    EXPECT_EQ(list->defaultProvider()->name(), L"Google");
    EXPECT_EQ(DownloadPartner::instance()->id(), L"4242");
    ASSERT_TRUE(runQueueUntil(queue, [&] { return list->size() == 9; }));
    // The new provider is appended, so it sits at index 8, while its id is 9.
    SearchProvider* partner = list->at(8);
    EXPECT_EQ(partner->id(), 9);
    EXPECT_EQ(partner->name(), L"Partner");
    EXPECT_EQ(partner->icon().width, 20.0f);
    EXPECT_EQ(list->defaultProvider(), partner);
}
