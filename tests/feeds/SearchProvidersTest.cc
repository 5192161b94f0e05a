// test-labels: widgets-search
// The built-in search providers: their result addresses, the OpenSearch
// template filling, the list's order and default, and its listener.
#include "feeds/SearchProviders.h"

#include "feeds/ContentFeed.h"
#include "feeds/ContentSource.h"
#include "feeds/OpenSearchProvider.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "render/BitmapManager.h"
#include "sites/SiteSearchProviders.h"
#include "support/ConfigText.h"
#include "support/PreferencesEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;

namespace {

// Checks the shared list of search providers against literal addresses, names and ids. Tests reach
// the list through providers(), which first sets the bitmap folder and a configuration naming a
// category server, so that the list has its icons and its category entry whichever test runs
// first. Because the list is shared, a test that changes the configuration, the listener or the
// default puts it back before it ends. Tests that use the list also keep a ManualThreadQueue on
// their stack for the whole body.
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

const char kCategoryServer[] = "<Tesvara><SearchProviders><CategoryServer>categories.example.com"
                               "</CategoryServer></SearchProviders></Tesvara>";

// The list, its icons cut from the installed atlas, built with a category
// service configured.
SearchProviders* providers()
{
    // The folder and the configuration come before instance(), because the list takes its icons
    // and its category entry from them when it is built.
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    test::applyConfigText(kCategoryServer);
    return SearchProviders::instance();
}

SearchProvider* providerWithId(int id)
{
    SearchProviders* list = providers();
    // Searches by id because places do not follow ids: SmugMug has id 5 but stands at index 6. An
    // unknown id gives null, which the callers' dynamic_cast passes on to their ASSERT_TRUE.
    for (int i = 0; i < list->size(); ++i)
        if (list->at(i)->id() == id)
            return list->at(i);
    return nullptr;
}

struct CountingListener : SearchProviders::Listener {
    void searchProvidersChanged() override { ++calls; }
    int calls = 0;
};

} // namespace

TEST(SearchProviders, SiteSearchesEndTheirResultAddressWithTheEncodedTerms)
{
    ManualThreadQueue queue;
    // Ids 5 and 10 are left out: SmugMug fills an OpenSearch template and Amazon opens a menu. The
    // space in "red car" must become %20, not a plus sign, also for id 6, where the terms are a
    // path segment instead of a query value.
    const struct {
        int id;
        const wchar_t* url;
        int source;
    } cases[] = {
        {1, L"http://images.google.com/images?gbv=1&imgsz=large|xlarge|xxlarge|huge&q=red%20car",
         ContentSourceGoogleImages},
        {2, L"http://images.search.yahoo.com/search/images?js=0&imgsz=large&p=red%20car", ContentSourceYahooImages},
        {3, L"http://www.youtube.com/results?search_query=red%20car", ContentSourceYouTube},
        {4, L"http://www.flickr.com/search/?q=red%20car", ContentSourceFlickr},
        {6, L"http://www.photobucket.com/images/red%20car", ContentSourcePhotobucket},
        {7, L"http://search.deviantart.com/?section=browse&qh=boost:popular&q=red%20car", ContentSourceDeviantArt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto* provider = dynamic_cast<SiteSearchProvider*>(providerWithId(c.id));
        ASSERT_TRUE(provider);
        EXPECT_TRUE(provider->queryTemplate().empty());
        EXPECT_TRUE(provider->icon().bitmap);
        const boost::shared_ptr<ContentFeed> feed = provider->createFeed(L"red car");
        ASSERT_TRUE(feed);
        EXPECT_EQ(feed->url(), c.url);
        EXPECT_EQ(feed->source(), c.source);
    }
}

TEST(SearchProviders, OpenSearchTemplatesTakeTheTermsAndDropOtherParameters)
{
    ManualThreadQueue queue;
    auto* smugMug = dynamic_cast<OpenSearchProvider*>(providerWithId(5));
    ASSERT_TRUE(smugMug);
    // The ampersand must be encoded too: left raw it would end the Data parameter after "cats ".
    EXPECT_EQ(smugMug->searchUrl(L"cats & dogs"),
              L"http://www.smugmug.com/hack/feed.mg?Type=search&format=rss200&Data=cats%20%26%20dogs");
    const boost::shared_ptr<ContentFeed> feed = smugMug->createFeed(L"red car");
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->source(), ContentSourceRss);
    EXPECT_EQ(feed->url(), L"http://www.smugmug.com/hack/feed.mg?Type=search&format=rss200&Data=red%20car");

    // Constructing a provider also enters it in the shared list and its destructor takes it out,
    // so these locals are gone before another test counts the entries. Their ids stay clear of the
    // built-in ones.
    OpenSearchProvider paged(
        42, L"Paged", BitmapSlice(),
        L"http://feeds.example/find?q={searchTerms}&count={count}&start={startIndex?}&lang={language}x");
    // Braces in the terms come out as %7B and %7D, so typed text is not taken for a parameter. The
    // other parameters leave nothing behind, optional or not, while the literal x after {language}
    // stays.
    EXPECT_EQ(paged.searchUrl(L"{red} car"), L"http://feeds.example/find?q=%7Bred%7D%20car&count=&start=&lang=x");
    OpenSearchProvider twice(43, L"Twice", BitmapSlice(), L"http://f.example/{searchTerms}/{searchTerms}");
    EXPECT_EQ(twice.searchUrl(L"a+b"), L"http://f.example/a%2Bb/a%2Bb");
}

TEST(SearchProviders, ListsTheBuiltInProvidersInMenuOrderWithGoogleTheDefault)
{
    ManualThreadQueue queue;
    SearchProviders* list = providers();
    std::vector<std::wstring> names;
    std::vector<int> ids;
    for (int i = 0; i < list->size(); ++i) {
        names.push_back(list->at(i)->name());
        ids.push_back(list->at(i)->id());
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Amazon", L"Google", L"Flickr", L"Yahoo", L"YouTube",
                                                L"deviantART", L"SmugMug", L"Photobucket"}));
    EXPECT_EQ(ids, (std::vector<int>{10, 1, 4, 2, 3, 7, 5, 6}));
    ASSERT_TRUE(list->defaultProvider());
    EXPECT_EQ(list->defaultProvider()->name(), L"Google");
    // An index just outside either end gives null, so callers may probe without checking size()
    // first.
    EXPECT_EQ(list->at(-1), nullptr);
    EXPECT_EQ(list->at(list->size()), nullptr);

    // The first entry opens the category menu rather than searching.
    std::wstring menuUrl;
    EXPECT_TRUE(SearchProviders::categoryMenuUrl(list->at(0)->queryTemplate(), menuUrl));
    EXPECT_EQ(menuUrl, L"http://categories.example.com/public/category.xml");
    // An address written after the prefix is returned as it stands, in place of one on the
    // configured server. A plain search template, such as SmugMug's at index 6 below, is refused.
    EXPECT_TRUE(SearchProviders::categoryMenuUrl(L"HV.CategoryMenu:http://a.example/m.xml", menuUrl));
    EXPECT_EQ(menuUrl, L"http://a.example/m.xml");
    EXPECT_FALSE(SearchProviders::categoryMenuUrl(list->at(6)->queryTemplate(), menuUrl));
}

TEST(SearchProviders, TheCategoryMenuIsOnTheConfiguredServiceOnly)
{
    const struct {
        const char* setting; // null: not set
        const wchar_t* menu;
    } cases[] = {
        {"categories.example.com", L"http://categories.example.com/public/category.xml"},
        {"https://categories.example.com:8443/", L"https://categories.example.com:8443/public/category.xml"},
        {nullptr, L""},
        {"categories.example.com/elsewhere", L""},
        {"ftp://categories.example.com", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(not set)");
        test::applySetting("SearchProviders", "CategoryServer", c.setting);
        EXPECT_EQ(SearchProviders::categoryMenuAddress(), c.menu);
    }
    // The last case leaves an ftp address configured, so the usual server is put back.
    test::applyConfigText(kCategoryServer);
}

TEST(SearchProviders, TellsItsListenerOfEachChangeButNotOfAStranger)
{
    ManualThreadQueue queue;
    SearchProviders* list = providers();
    // New providers are appended, so the old size is also the index at which the extra one
    // appears.
    const int before = list->size();
    CountingListener listener;
    list->setListener(&listener);
    {
        // The constructor itself adds the provider, which is why the listener is set beforehand
        // and already counts one call here.
        OpenSearchProvider extra(50, L"Extra", BitmapSlice(), L"http://x.example/?q={searchTerms}");
        EXPECT_EQ(listener.calls, 1);
        EXPECT_EQ(list->at(before), &extra);
        // A new default is told; the same one again is not.
        list->setDefault(&extra);
        list->setDefault(&extra);
        EXPECT_EQ(listener.calls, 2);
        list->remove(&extra);
        EXPECT_EQ(listener.calls, 3);
        EXPECT_EQ(list->size(), before);
        // A removed default is not left behind.
        EXPECT_EQ(list->defaultProvider(), nullptr);
        list->remove(&extra);
        EXPECT_EQ(listener.calls, 3);
    }
    // The destructor's removal finds nothing left to remove.
    EXPECT_EQ(listener.calls, 3);
    // The listener lives on this stack while the list lives on, so it must be detached before the
    // test returns. Index 1 is Google, which is made the default again because removing the extra
    // provider left none.
    list->setListener(nullptr);
    list->setDefault(list->at(1));
}
