// test-labels: platform-module threads
// The exports that open the viewer and set the render-mode preference, called
// from other threads as browsers and other programs call them.
#include "core/utils/Storage.h"
#include "core/utils/ThreadQueue.h"
#include "feeds/RssContentFeed.h"
#include "platform/ie/ComServer.h"
#include "platform/ie/PluginIE.h"
#include "support/PreferencesEnvironment.h"
#include "ui/viewer/UIController.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>

using namespace tesvara;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

std::wstring storedEffectsMode()
{
    std::wstring value;
    Storage::getInstance()->getValue(L"Prefs", L"LocalConfig", L"EffectsMode", value);
    return value;
}

// Runs the function as a job of the program's thread and waits for it.
template <typename Result>
Result onProgramThread(const std::function<Result()>& function)
{
    auto done = std::make_shared<std::promise<Result>>();
    std::future<Result> result = done->get_future();
    ThreadQueue::getInstance()->post([done, function] { done->set_value(function()); });
    return result.get();
}

} // namespace

TEST(LaunchExports, SetEffectsModeFromAnotherThreadAnswersWhatTheStoreDid)
{
    EXPECT_TRUE(std::async(std::launch::async, [] { return HalvoranSetEffectsMode("none"); }).get());
    EXPECT_EQ(storedEffectsMode(), L"none");
    EXPECT_TRUE(PluginIE::instance());

    // On the program's thread it stores at once rather than waiting for
    // itself.
    EXPECT_TRUE(onProgramThread<bool>([] {
        return HalvoranSetEffectsMode("all") && storedEffectsMode() == L"all";
    }));

    // Nothing to store: false, and the stored value stays.
    EXPECT_FALSE(HalvoranSetEffectsMode(nullptr));
    EXPECT_EQ(storedEffectsMode(), L"all");
}

TEST(LaunchExports, LaunchFromFeedShowsTheFeedOnTheProgramsThread)
{
    std::async(std::launch::async, [] {
        HalvoranLaunchFromFeed("http://127.0.0.1:9/caf\xc3\xa9/feed.xml", "uid", "item-7");
    }).get();
    // Posted before this probe, so it has run when the probe runs.
    const auto shown = onProgramThread<boost::shared_ptr<ContentFeed>>(
        [] { return UIController::instance()->currentFeed(); });
    const auto feed = boost::dynamic_pointer_cast<RssContentFeed>(shown);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->url(), L"http://127.0.0.1:9/caf\u00e9/feed.xml");
    EXPECT_EQ(feed->startKey(), L"uid");
    EXPECT_EQ(feed->startValue(), L"item-7");

    // Without a key or a value no item is to be selected; null counts as empty.
    HalvoranLaunchFromFeed("http://127.0.0.1:9/other.xml", nullptr, "item-7");
    const auto other = boost::dynamic_pointer_cast<RssContentFeed>(onProgramThread<boost::shared_ptr<ContentFeed>>(
        [] { return UIController::instance()->currentFeed(); }));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->url(), L"http://127.0.0.1:9/other.xml");
    EXPECT_EQ(other->startKey(), L"");

    onProgramThread<bool>([] {
        UIController::instance()->setCurrentFeed(boost::shared_ptr<ContentFeed>());
        return true;
    });
}
