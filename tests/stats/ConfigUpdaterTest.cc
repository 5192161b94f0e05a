// test-labels: stats-net hostile-input
#include "stats/ConfigUpdater.h"

#include "core/utils/AppData.h"
#include "core/utils/Digest.h"
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "stats/EmConfig.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/StatsServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace tesvara;
using tesvara::test::StatsServer;
using tesvara::test::TestClock;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new tesvara::test::PreferencesEnvironment);

// Equals the "1000000000" stored as LoadTime in the cached-file test, so the cache there has age
// zero when the first updater starts.
const double kStart = 1.0e9;
const char* const kConfig =
    "<emConfig duration=\"86400\"><cookie>k</cookie><uriFilter regex=\"x\"><logSampling percent=\"100\"/>"
    "</uriFilter></emConfig>";

// An absent key reads as "(none)" and a key stored with empty text as "". The tests rely on the
// difference: after a refusal or a failure the keys are expected to be present but empty.
std::wstring pref(const wchar_t* key)
{
    std::wstring value;
    return Storage::getInstance()->getValue(L"Prefs", L"EmConfig", key, value) ? value : L"(none)";
}

std::string fileText(const std::wstring& path)
{
    std::ifstream in(toUtf8(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ConfigUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.install();
        server.setConfig(kConfig);
        BaseUpdater::setViewerVisibleHook([this] { return visible; });
        Storage::getInstance()->removeGroup(L"Prefs", L"EmConfig");
        // A null root resets the singleton, so a configuration left by an earlier test cannot
        // satisfy this one's checks.
        EmConfig::instance()->parse(boost::shared_ptr<DomNode>());
    }
    void TearDown() override
    {
        // The updater goes first, then the queue is drained, and the visibility hook is removed
        // after both because it captures this fixture.
        updater.reset();
        queue.runUntilIdle();
        BaseUpdater::setViewerVisibleHook(BaseUpdater::VisibleHook());
        std::remove(toUtf8(cachePath()).c_str());
    }

    static std::wstring cachePath() { return AppData::getInstance()->getFilePath(L"emConfig.xml"); }
    void make()
    {
        // The new updater is built before reset() destroys the one it replaces, so two exist for a
        // moment when a test calls make() again.
        updater.reset(new ConfigUpdater);
        settle();
    }
    void settle()
    {
        ASSERT_TRUE(test::runQueueUntil(queue, [this] { return updater->pendingCount() == 0; }));
    }
    // Steps the clock in ticks and lets what each sent complete.
    void run(double seconds)
    {
        // Rounds up to whole minutes: run(90) would step 120 seconds. Settling after each step
        // means a download has finished before the next tick is looked at.
        for (double done = 0; done < seconds; done += 60) {
            clock.step(60);
            settle();
        }
    }
    int gets() { return static_cast<int>(server.requestsTo(StatsServer::configPath).size()); }

    // Members are destroyed in reverse order, so the updater goes before the server, clock and
    // queue even where TearDown() has not reset it.
    ManualThreadQueue queue;
    TestClock clock{kStart};
    StatsServer server;
    std::unique_ptr<ConfigUpdater> updater;
    bool visible = false;
};

} // namespace

TEST_F(ConfigUpdaterTest, WithoutCacheTheFirstHiddenTickDownloads)
{
    std::remove(toUtf8(cachePath()).c_str());
    visible = true;
    make();
    EXPECT_EQ(updater->cachePath(), cachePath());
    run(120);
    EXPECT_EQ(gets(), 0) << "nothing while the viewer shows";
    visible = false;
    // Two visible ticks have passed, so this third one falls at kStart + 180, the load time
    // checked below.
    run(60);
    ASSERT_EQ(gets(), 1);
    const StatsServer::Request request = server.requestsTo(StatsServer::configPath)[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, StatsServer::configPath + toUtf8(Storage::getInstance()->getInstanceId()));
    EXPECT_EQ(request.header("Connection"), "close");

    EXPECT_EQ(EmConfig::instance()->cookie(), L"k");
    EXPECT_EQ(EmConfig::instance()->filters().size(), 1u);
    EXPECT_EQ(pref(L"XmlFile"), cachePath());
    const std::string cached = fileText(cachePath());
    EXPECT_EQ(fromUtf8(cached), EmConfig::instance()->serialize()) << "the cache holds what was kept";
    // The digest covers the serialized text in the file, not the bytes of the reply.
    EXPECT_EQ(pref(L"XmlFileHash"), sha256Hex(fromUtf8(cached)));
    EXPECT_EQ(std::stod(toUtf8(pref(L"LoadTime"))), kStart + 180);

    // Valid for a day from the download: nothing before it ends, one GET at
    // the first hidden tick after.
    run(86400 - 60);
    EXPECT_EQ(gets(), 1);
    // The download is now 86340 seconds old. Two visible ticks take it to 86460, past its
    // duration, yet the GET waits for the hidden tick at 86520.
    visible = true;
    run(120);
    EXPECT_EQ(gets(), 1);
    visible = false;
    run(60);
    EXPECT_EQ(gets(), 2);
    run(600);
    EXPECT_EQ(gets(), 2);
}

TEST_F(ConfigUpdaterTest, ACachedFileIsInstalledOnlyWhenItsDigestMatches)
{
    // The replacement hits the percent, because "86400" does not contain "100". The digest stored
    // for both cases is that of kConfig, so it does not fit the edited file.
    const struct {
        const char* name;
        std::string fileText;
        bool installed;
    } cases[] = {
        {"as downloaded", kConfig, true},
        {"edited", std::string(kConfig).replace(std::string(kConfig).find("100"), 3, "50"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeTextFile(cachePath(), fromUtf8(c.fileText)));
        Storage* storage = Storage::getInstance();
        storage->setValue(L"Prefs", L"EmConfig", L"XmlFile", cachePath());
        // Stored in lower case on purpose: the digest still has to match, and afterwards the key
        // has to read exactly as sha256Hex writes it.
        storage->setValue(L"Prefs", L"EmConfig", L"XmlFileHash", lowerCaseCopy(sha256Hex(fromUtf8(kConfig))));
        storage->setValue(L"Prefs", L"EmConfig", L"LoadTime", L"1000000000");
        EmConfig::instance()->parse(boost::shared_ptr<DomNode>());

        make();
        EXPECT_EQ(gets(), 0) << "the cache is read, not the server";
        EXPECT_EQ(EmConfig::instance()->cookie(), c.installed ? L"k" : L"");
        EXPECT_EQ(EmConfig::instance()->filters().size(), c.installed ? 1u : 0u);
        EXPECT_EQ(pref(L"XmlFileHash"), c.installed ? sha256Hex(fromUtf8(kConfig)) : L"");
        EXPECT_EQ(pref(L"XmlFile"), c.installed ? cachePath() : L"");
        EXPECT_EQ(pref(L"LoadTime"), c.installed ? L"1000000000" : L"");
        EXPECT_EQ(fileText(cachePath()), c.fileText) << "the file stays";

        // Installed, it holds until a day after its load time; refused, the
        // server is asked at the first tick.
        run(60);
        EXPECT_EQ(gets(), c.installed ? 0 : 1);
        server.clearRequests();
    }
}

TEST_F(ConfigUpdaterTest, AFailureClearsTheConfigurationAndRetriesAtTheNextHiddenTick)
{
    std::remove(toUtf8(cachePath()).c_str());
    make();
    run(60);
    ASSERT_EQ(gets(), 1);
    ASSERT_EQ(EmConfig::instance()->filters().size(), 1u);

    // The 500 reply has a well-formed body, so its status alone has to make it fail. The other two
    // come with status 200 and fail on their content.
    const struct {
        const char* name;
        const char* body;
        int status;
    } failures[] = {
        {"a server error", "<emConfig duration=\"86400\"/>", 500},
        {"not XML", "<emConfig duration=", 200},
        {"an empty reply", "", 200},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        server.setConfig(kConfig);
        // Expire the configuration: the next tick downloads.
        Storage::getInstance()->setValue(L"Prefs", L"EmConfig", L"LoadTime", L"0");
        run(3600);
        server.clearRequests();
        server.setConfig(f.body, f.status);
        // Changing the stored value is enough to expire the configuration, since the running
        // updater goes by what is in storage.
        Storage::getInstance()->setValue(L"Prefs", L"EmConfig", L"LoadTime", L"0");
        run(3600);
        // The count is left open because a failed download is tried again at later ticks within
        // this hour.
        ASSERT_GE(gets(), 1);
        EXPECT_TRUE(EmConfig::instance()->filters().empty());
        EXPECT_EQ(EmConfig::instance()->cookie(), L"");
        EXPECT_EQ(pref(L"XmlFileHash"), L"");
        EXPECT_EQ(pref(L"LoadTime"), L"");

        server.clearRequests();
        server.setConfig(kConfig);
        visible = true;
        run(60);
        EXPECT_EQ(gets(), 0);
        visible = false;
        run(60);
        EXPECT_EQ(gets(), 1) << "no hourly limit after a failure";
        EXPECT_EQ(EmConfig::instance()->cookie(), L"k");
    }
}

TEST_F(ConfigUpdaterTest, RefusedAndSurplusFiltersNeverReachTheCache)
{
    // A reply of a thousand and two filters, two of them refused.
    std::string reply = "<emConfig duration=\"86400\"><cookie>k</cookie>"
                        "<uriFilter regex=\"(a)\\1\"><logSampling percent=\"100\"/></uriFilter>"
                        "<uriFilter regex=\"x(?!y)\"><logSampling percent=\"100\"/></uriFilter>";
    for (int i = 0; i < 1000; ++i)
        reply += "<uriFilter regex=\"/" + std::to_string(i) + "/\"><logSampling percent=\"100\"/></uriFilter>";
    reply += "</emConfig>";
    // Counts opening tags in the plain text, so the result does not depend on the parser under
    // test.
    const auto filtersIn = [](const std::string& text) {
        size_t count = 0;
        for (size_t at = text.find("<uriFilter "); at != std::string::npos; at = text.find("<uriFilter ", at + 1))
            ++count;
        return count;
    };
    // Refused filters use up places in the limit. They come first in the reply, so of the first
    // maxFilters read two are lost, and the thousand good ones behind them do not fill the gap.
    const size_t kept = EmConfig::maxFilters - 2;

    std::remove(toUtf8(cachePath()).c_str());
    server.setConfig(reply);
    make();
    run(60);
    ASSERT_EQ(gets(), 1);
    ASSERT_EQ(EmConfig::instance()->filters().size(), kept);
    const std::string cached = fileText(cachePath());
    EXPECT_EQ(filtersIn(cached), kept);
    EXPECT_EQ(cached.find("(a)"), std::string::npos);
    EXPECT_EQ(cached.find("x(?!y)"), std::string::npos);

    // The next start reads the cache to the same configuration.
    const std::wstring installed = EmConfig::instance()->serialize();
    // Empties the singleton first, so that equal text afterwards can only come from the cache.
    EmConfig::instance()->parse(boost::shared_ptr<DomNode>());
    make();
    EXPECT_EQ(gets(), 1) << "the cache is read, not the server";
    EXPECT_EQ(EmConfig::instance()->serialize(), installed);

    // A cache written before, holding the whole reply, is read under the
    // same rules.
    ASSERT_TRUE(writeTextFile(cachePath(), fromUtf8(reply)));
    // The digest is made to fit the full reply, so the file is accepted and the limits have to be
    // applied while it is read.
    Storage::getInstance()->setValue(L"Prefs", L"EmConfig", L"XmlFileHash", sha256Hex(fromUtf8(reply)));
    EmConfig::instance()->parse(boost::shared_ptr<DomNode>());
    make();
    EXPECT_EQ(EmConfig::instance()->serialize(), installed);
}
