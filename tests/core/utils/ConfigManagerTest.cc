// test-labels: platform-net threads
#include "core/utils/ConfigManager.h"

#include "core/utils/DomDocument.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CXmlDomDocument.h"
#include "support/Fixtures.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

using namespace tesvara;

namespace {

// Publishes XML documents to the shared ConfigManager and reads the values back through its typed
// readers. Most of the documents are parsed here, from a fixture file or a literal, and handed to
// applyConfig; the file tests go through fetchConfigFile instead. getInstance is used as one
// object for the whole process and no test restores it, so a configuration stays in force until
// another replaces it. A test that depends on a starting state therefore applies one first.
boost::shared_ptr<DomDocument> parseFixture(const std::string& name)
{
    std::ifstream in(test::fixturePath(name), std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function named body instead of reading the stream.
    const std::vector<char> body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto doc = CXmlDomDocument::parse(body);
    // A fatal assertion cannot be used in a function that returns a value, so a failed parse is
    // recorded and the null document still goes to the caller.
    EXPECT_TRUE(doc) << name;
    return doc;
}

boost::shared_ptr<DomDocument> parseText(const std::string& text)
{
    return CXmlDomDocument::parse(std::vector<char>(text.begin(), text.end()));
}

ConfigManager* config()
{
    return ConfigManager::getInstance();
}

} // namespace

TEST(ConfigManager, ReadersGetTheirDefaultsWithoutAConfiguration)
{
    // An empty root replaces whatever an earlier test left behind, so the lookups below find
    // neither domain nor key.
    config()->applyConfig(parseText("<Tesvara/>"));
    EXPECT_EQ(config()->get(L"LogManager", L"Level", L"Info"), L"Info");
    EXPECT_TRUE(config()->getBool(L"DsObjectDb", L"Schema", true));
    EXPECT_EQ(config()->getDouble(L"PollManager", L"ChatActive", 2), 2);
}

TEST(ConfigManager, ValuesAndTheirReadings)
{
    config()->applyConfig(parseFixture("config/values.xml"));

    // Present but empty: the empty text, not the default.
    EXPECT_EQ(config()->get(L"LogManager", L"Level", L"Info"), L"");
    EXPECT_EQ(config()->get(L"TQServerRequest", L"Server", L"default"), L"messaging.example.com");
    // A repeated key keeps its last text; a repeated domain merges.
    EXPECT_EQ(config()->get(L"PollManager", L"Style", L""), L"Heavy");
    EXPECT_EQ(config()->get(L"PollManager", L"State", L""), L"TesvaraInactive");
    // Names compare exactly.
    EXPECT_EQ(config()->get(L"pollmanager", L"State", L"none"), L"none");

    // Where the text decides, the default is the opposite of the expected result, so falling back
    // by mistake would fail. "yes" with default true reads false: a non-empty word that is not
    // recognised counts as false, and only the empty or absent value takes the default.
    struct BoolCase {
        const wchar_t* domain;
        const wchar_t* key;
        bool defaultValue;
        bool expected;
    } bools[] = {
        {L"DsObjectDb", L"Schema", true, false},     // "False"
        {L"DsObjectDb", L"Login", true, false},      // "0"
        {L"DsObjectDb", L"DsObjects", false, true},  // "TRUE"
        {L"TQServerRequest", L"Logging", true, false}, // "yes"
        {L"LogManager", L"Level", true, true},       // empty: default
        {L"LogManager", L"Level", false, false},
        {L"Absent", L"Key", true, true},
    };
    for (const BoolCase& c : bools)
        EXPECT_EQ(config()->getBool(c.domain, c.key, c.defaultValue), c.expected) << c.domain << "/" << c.key;

    // The whole text must be a number: "2s" gives 1800, not 2, and "6 0" gives 1800, not 6 or 60.
    struct DoubleCase {
        const wchar_t* key;
        double expected;
    } doubles[] = {
        {L"ChatActive", 2.5},      // "2.5"
        {L"TesvaraActive", 1800},  // "2s": default
        {L"TesvaraInactive", 1800}, // "6 0": default
        {L"Missing", 1800},
    };
    for (const DoubleCase& c : doubles)
        EXPECT_EQ(config()->getDouble(L"PollManager", c.key, 1800), c.expected) << c.key;
}

TEST(ConfigManager, OnlyARootNamedExactlyTesvaraReplacesTheConfiguration)
{
    config()->applyConfig(parseText("<Tesvara><A><k>kept</k></A></Tesvara>"));
    config()->applyConfig(parseFixture("config/wrong-root.xml"));
    // A null document must be ignored, neither dereferenced nor taken as an empty configuration.
    config()->applyConfig(boost::shared_ptr<DomDocument>());
    EXPECT_EQ(config()->get(L"A", L"k", L""), L"kept");
    // The default comes back, so neither the rejected documents nor the configuration replaced at
    // the start left a level behind.
    EXPECT_EQ(config()->get(L"LogManager", L"Level", L"none"), L"none");

    // A new configuration replaces the whole map.
    config()->applyConfig(parseText("<Tesvara><B><k>new</k></B></Tesvara>"));
    EXPECT_EQ(config()->get(L"A", L"k", L"gone"), L"gone");
    EXPECT_EQ(config()->get(L"B", L"k", L""), L"new");
}

TEST(ConfigManager, FetchAppliesTheFileBeforeItReturns)
{
    // What the start runs next (the welcome report, the updaters) already
    // reads the file's values: nothing is left for a later job.
    ManualThreadQueue queue;
    // Emptied first, so that "Heavy" below can only have come from the file.
    config()->applyConfig(parseText("<Tesvara/>"));
    config()->fetchConfigFile(fromUtf8(test::fixturePath("config/values.xml")));
    EXPECT_EQ(config()->get(L"PollManager", L"Style", L""), L"Heavy");
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(ConfigManager, MissingOrUnreadableFilesLeaveTheConfiguration)
{
    ManualThreadQueue queue;
    test::TempDir dir;
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // it is fetched. The unclosed element makes it malformed.
    std::ofstream(dir.file("config.xml")) << "<Tesvara><broken></Tesvara>";
    config()->applyConfig(parseText("<Tesvara><A><k>kept</k></A></Tesvara>"));
    // Three ways to fail: a path that does not exist, a file that does not parse, and a directory.
    for (const std::string& path : {dir.file("missing.xml"), dir.file("config.xml"), dir.path()}) {
        config()->fetchConfigFile(fromUtf8(path));
        EXPECT_EQ(config()->get(L"A", L"k", L""), L"kept") << path;
    }
    // A relative path is no location at all: nothing is read.
    config()->fetchConfigFile(L"relative/config.xml");
    EXPECT_EQ(config()->get(L"A", L"k", L""), L"kept");
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(ConfigManager, ReadersOnOtherThreadsWhileItIsApplied)
{
    // Under ThreadSanitizer: reading while configurations are published is
    // free of races, and every value read is one that was published.
    std::atomic<bool> stop{false};
    // The reader threads only count odd values; the one assertion is made after they have been
    // joined.
    std::atomic<int> strange{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                // The default 1 lies inside the accepted range, so a read that comes before the
                // first configuration is published passes too.
                const double value = config()->getDouble(L"D", L"value", 1);
                if (value < 1 || value > 200 || value != static_cast<int>(value))
                    ++strange;
            }
        });
    for (int round = 1; round <= 200; ++round)
        config()->applyConfig(parseText("<Tesvara><D><value>" + std::to_string(round) + "</value></D></Tesvara>"));
    // Must come before the joins: the readers loop until they see it, so joining first would wait
    // for ever.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(strange.load(), 0);
    EXPECT_EQ(config()->get(L"D", L"value", L""), L"200");
}
