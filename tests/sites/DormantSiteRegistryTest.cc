// test-labels: sites-dormant
// The adapters the registry does not install: none of their handlers holds a
// place, the feed history rebuilds none of their feeds, and only the photo
// community's feed has an icon in the atlas.
#include "feeds/ContentFeedState.h"
#include "feeds/WebPageHandler.h"
#include "sites/CurrentTvContentFeed.h"
#include "sites/CurrentTvPageHandler.h"
#include "sites/EtsyContentFeed.h"
#include "sites/EtsyPageHandler.h"
#include "sites/FotoCommunityContentFeed.h"
#include "sites/FotoCommunityPageHandler.h"
#include "sites/GoogleVideoContentFeed.h"
#include "sites/GoogleVideoPageHandler.h"
#include "sites/MetacafeContentFeed.h"
#include "sites/MetacafePageHandler.h"
#include "sites/PBaseContentFeed.h"
#include "sites/PBasePageHandler.h"
#include "sites/XkcdContentFeed.h"
#include "sites/XkcdPageHandler.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

using namespace tesvara;

TEST(DormantSites, TheRegistryHoldsNoneOfTheirHandlers)
{
    const std::vector<WebPageHandler*>& registry = WebPageHandler::registry();
    // The size counts empty places too, so adding or removing a place fails here even when none of
    // the casts below match.
    EXPECT_EQ(19u, registry.size());
    for (WebPageHandler* handler : registry) {
        // A place may be null. It has to be passed over before the trace line, because typeid on a
        // dereferenced null pointer throws std::bad_typeid.
        if (!handler)
            continue;
        SCOPED_TRACE(typeid(*handler).name());
        // dynamic_cast matches derived classes as well, so a registered subclass of one of these
        // handlers would also fail.
        EXPECT_FALSE(dynamic_cast<XkcdPageHandler*>(handler));
        EXPECT_FALSE(dynamic_cast<GoogleVideoPageHandler*>(handler));
        EXPECT_FALSE(dynamic_cast<MetacafePageHandler*>(handler));
        EXPECT_FALSE(dynamic_cast<CurrentTvPageHandler*>(handler));
        EXPECT_FALSE(dynamic_cast<FotoCommunityPageHandler*>(handler));
        EXPECT_FALSE(dynamic_cast<PBasePageHandler*>(handler));
        EXPECT_FALSE(dynamic_cast<EtsyPageHandler*>(handler));
    }
}

TEST(DormantSites, TheHistoryRebuildsNoneOfTheirFeeds)
{
    // Each source is paired with its expected number, so renumbering the enum fails below:
    // ContentSourceXkcd must stay 19 and ContentSourceCurrentTv 26.
    const std::pair<ContentSource, int> sources[] = {
        {ContentSourceXkcd, 19},     {ContentSourcePBase, 20},  {ContentSourceFotoCommunity, 22},
        {ContentSourceMetacafe, 23}, {ContentSourceGoogleVideo, 24}, {ContentSourceEtsy, 25},
        {ContentSourceCurrentTv, 26},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.second);
        EXPECT_EQ(source.second, static_cast<int>(source.first));
        // The arguments take the same form as those that rebuild a feed for ContentSourceFacebook
        // in FacebookTest.cc; for these sources createFeed() must return a null pointer.
        EXPECT_FALSE(ContentFeedState(source.first, L"http://www.example.com/", L"", L"", -1).createFeed());
    }
}

TEST(DormantSites, OnlyThePhotoCommunityHasAnIcon)
{
    const std::wstring url = L"http://www.example.com/";
    // Built directly from their classes, since the history gives no feed for these sources. The
    // photo community's feed is left out and checked after the loop.
    const boost::shared_ptr<ContentFeed> feeds[] = {
        boost::make_shared<XkcdContentFeed>(url),     boost::make_shared<GoogleVideoContentFeed>(url),
        boost::make_shared<MetacafeContentFeed>(url), boost::make_shared<CurrentTvContentFeed>(url),
        boost::make_shared<PBaseContentFeed>(url),    boost::make_shared<EtsyContentFeed>(url),
    };
    for (const auto& feed : feeds) {
        SCOPED_TRACE(feed->source());
        // A width of exactly zero is how a feed without an icon shows itself; any other width
        // fails.
        EXPECT_EQ(0.0f, feed->icon().width);
    }
    // The atlas piece's size, whether or not the atlas file is at hand.
    EXPECT_GT(boost::make_shared<FotoCommunityContentFeed>(url)->icon().width, 0.0f);
}
