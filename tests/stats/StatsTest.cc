// test-labels: stats-core
#include "stats/Stats.h"

#include "core/utils/Base64.h"
#include "core/utils/HtmlText.h"
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "support/Fixtures.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/StatsServer.h"

#include <gtest/gtest.h>


#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

using namespace tesvara;
using tesvara::test::TestClock;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new tesvara::test::PreferencesEnvironment);

Storage& store()
{
    // The singleton keeps ownership; callers only borrow the reference.
    return *Storage::getInstance();
}

// Reads the raw saved text. It is empty if nothing is saved, which the dump test relies on.
std::string storedValue()
{
    std::wstring value;
    store().getValue(L"Stats", L"Overview", L"UpdateInfo", value);
    return toUtf8(value);
}

// Has to run before a Stats is constructed, because the constructor is what reads the value.
void setStoredValue(const std::string& value)
{
    store().setValue(L"Stats", L"Overview", L"UpdateInfo", fromUtf8(value));
}

// Undoes the stored form in reverse order: first Base64 with "#" as padding, then the deflate data
// behind the gzip header.
std::string storedText()
{
    return test::inflateHeaderedDeflate(base64Decode(storedValue(), '#'));
}

// The pair text in the stored form, as another writer would store it.
std::string encodeStored(const std::string& text)
{
    return base64Encode(Stats::gzipWithoutTrailer(text), '#');
}

// Works on its own copy, so the caller's text stays usable for the next variant. Only the first
// occurrence is replaced; a pattern that isn't there fails the test, since the case would
// otherwise run on unspoiled text.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // An EXPECT lets the function go on, and replace() would throw for npos. ASSERT is no option
    // in a function that returns a value.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

std::string readFixture(const std::string& name)
{
    // Binary mode keeps line ends as they are in the fixture, because golden texts are compared
    // byte by byte.
    std::ifstream in(test::fixturePath(name), std::ios::binary);
    EXPECT_TRUE(in.is_open()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Stats loads its counters from the store when constructed and saves them back there, so tests
// would see each other's numbers. The fixture empties the groups in use, and a Stats must be
// constructed after that.
class StatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts on an empty store.
        store().removeGroup(L"Stats", L"Overview");
        store().removeGroup(L"Stats", L"Searches");
        // The usage report writes a partner id from this group, so a leftover would change the
        // golden text.
        store().removeGroup(L"Prefs", L"DownloadPartner");
    }

    // Counts what lies in the store, not the search counters that Stats keeps in memory.
    size_t searchRows()
    {
        Storage::ValueList rows;
        store().getGroupValues(L"Stats", L"Searches", rows);
        return rows.size();
    }

    // The start value reappears as the period start of a fresh Stats.
    TestClock clock{1.0e9};
};

// A launch by the toolbar button that shows the wall.
void launchToWall(Stats& stats)
{
    stats.recordLaunch(2);
    // The first mode after a launch needs no announced method and isn't counted as a mode
    // transition.
    stats.setMode(Stats::ModeWall);
}

void wallToDetail(Stats& stats)
{
    // The method has to be announced first; a mode change without one is ignored while the viewer
    // is in a mode.
    stats.setModeTransitionMethod(1);
    stats.setMode(Stats::ModeDetail);
}

} // namespace

// Each row plays a script on a new Stats and then checks the result. The clock runs on from row to
// row, which does no harm because the checks look at durations, not at absolute times.
TEST_F(StatsTest, CountingRules)
{
    const struct Case {
        const char* name;
        std::function<void(Stats&, TestClock&)> script;
        std::function<void(const Stats&)> check;
    } cases[] = {
        {"an announced transition is counted and the wall's time added",
         [](Stats& s, TestClock& c) {
             launchToWall(s);
             c.step(10);
             // The method 3 is what the count is filed under; it is also the number of the detail
             // mode, but the two are unrelated.
             s.setModeTransitionMethod(3);
             s.setMode(Stats::ModeDetail);
         },
         [](const Stats& s) {
             EXPECT_EQ(s.numModeTransitions(), 1u);
             EXPECT_EQ(s.modeTransitionsByMethod(3), 1u);
             EXPECT_DOUBLE_EQ(s.timeByMode(1), 10);
             EXPECT_EQ(s.currentMode(), 3);
             // The change uses up the announcement, so the next change needs one of its own.
             EXPECT_EQ(s.pendingModeTransitionMethod(), Stats::NoModeTransition);
         }},
        {"an unannounced mode change is ignored",
         [](Stats& s, TestClock& c) {
             launchToWall(s);
             c.step(4);
             // Nothing was announced, so the viewer stays in wall mode: 4 s before this call and 6
             // s after it both go to mode 1.
             s.setMode(Stats::ModeDetail);
             c.step(6);
             s.recordExit(1);
         },
         [](const Stats& s) {
             EXPECT_EQ(s.numModeTransitions(), 0u);
             EXPECT_DOUBLE_EQ(s.timeByMode(1), 10) << "the wall's time runs on";
             EXPECT_DOUBLE_EQ(s.timeByMode(3), 0);
             EXPECT_DOUBLE_EQ(s.totalViewerTime(), 10);
         }},
        {"a slide left before it loaded is a failed load",
         [](Stats& s, TestClock& c) {
             launchToWall(s);
             wallToDetail(s);
             // Slide changes follow the same pattern as mode changes: first the method, then the
             // view it belongs to.
             s.setContentChangeMethod(8);
             s.startSlideView(1, 1, 6);
             c.step(2);
             s.setContentChangeMethod(1);
             // No recordSlideLoaded() came in between, so this call closes the first view as
             // failed. Its 2 s still enter the average view time.
             s.startSlideView(1, 1, 6);
         },
         [](const Stats& s) {
             EXPECT_EQ(s.failedLoads(1, 1, 6), 1u);
             EXPECT_EQ(s.slideViews(1, 1, 6), 2u);
             // An average gets its value when a view ends. The second view is open, so there is
             // one value although two views are counted.
             EXPECT_EQ(s.averageSlideTime(1, 1, 6).count(), 1);
             EXPECT_DOUBLE_EQ(s.averageSlideTime(1, 1, 6).mean(), 2);
             EXPECT_EQ(s.contentChangesByMethod(8), 1u);
             EXPECT_EQ(s.contentChangesByMethod(1), 1u);
             EXPECT_EQ(s.viewsByMode(3), 2u);
             EXPECT_TRUE(s.slideLoadPending());
         }},
        {"loaded slides average their load and view times",
         [](Stats& s, TestClock& c) {
             launchToWall(s);
             wallToDetail(s);
             // The loads take 1 s and 3 s, with a mean of 2. The first view lasts 1 s of loading
             // plus 1 s of viewing until the second one starts, which makes its view time 2 s.
             for (double load : {1.0, 3.0}) {
                 s.setContentChangeMethod(3);
                 s.startSlideView(2, 5, 32);
                 c.step(load);
                 // Ends the load time only; the view itself runs on until the next slide or the
                 // exit.
                 s.recordSlideLoaded();
                 c.step(1);
             }
         },
         [](const Stats& s) {
             EXPECT_EQ(s.failedLoads(2, 5, 32), 0u);
             EXPECT_EQ(s.averageLoadTime(2, 5, 32).count(), 2);
             EXPECT_DOUBLE_EQ(s.averageLoadTime(2, 5, 32).mean(), 2);
             EXPECT_EQ(s.averageSlideTime(2, 5, 32).count(), 1) << "the second still runs";
             EXPECT_DOUBLE_EQ(s.averageSlideTime(2, 5, 32).mean(), 2);
             EXPECT_FALSE(s.slideLoadPending());
         }},
        {"an unannounced slide change is neither counted nor timed",
         [](Stats& s, TestClock& c) {
             launchToWall(s);
             wallToDetail(s);
             c.step(1);
             // The method is missing, so the call leaves no view, no mode count and no pending
             // load.
             s.startSlideView(1, 1, 6);
         },
         [](const Stats& s) {
             EXPECT_EQ(s.slideViews(1, 1, 6), 0u);
             EXPECT_EQ(s.viewsByMode(3), 0u);
             EXPECT_FALSE(s.slideLoadPending());
         }},
        {"an exit with a slide still loading closes it",
         [](Stats& s, TestClock& c) {
             launchToWall(s);
             c.step(5);
             wallToDetail(s);
             s.setContentChangeMethod(8);
             s.startSlideView(1, 2, 3);
             c.step(3);
             // The exit ends three measurements at once: the slide (3 s, never loaded), the detail
             // mode (3 s) and the whole session (5 + 3 = 8 s).
             s.recordExit(2);
         },
         [](const Stats& s) {
             EXPECT_EQ(s.failedLoads(1, 2, 3), 1u);
             EXPECT_EQ(s.averageSlideTime(1, 2, 3).count(), 1);
             EXPECT_DOUBLE_EQ(s.averageSlideTime(1, 2, 3).mean(), 3);
             EXPECT_EQ(s.exitsByMethod(2), 1u);
             EXPECT_EQ(s.currentMode(), Stats::ModeNotRunning);
             EXPECT_DOUBLE_EQ(s.timeByMode(1), 5);
             EXPECT_DOUBLE_EQ(s.timeByMode(3), 3);
             EXPECT_DOUBLE_EQ(s.totalViewerTime(), 8);
         }},
        {"an exit outside the viewer times no mode",
         [](Stats& s, TestClock& c) {
             // No mode follows this launch. The 2 s count towards the total but belong to no mode.
             s.recordLaunch(1);
             c.step(2);
             s.recordExit(8);
         },
         [](const Stats& s) {
             EXPECT_DOUBLE_EQ(s.totalViewerTime(), 2);
             EXPECT_EQ(s.exitsByMethod(8), 1u);
             for (int mode = 0; mode < 4; ++mode)
                 EXPECT_EQ(s.timeByMode(mode), 0) << mode;
         }},
        {"wall views count by slide type and mode",
         [](Stats& s, TestClock&) {
             launchToWall(s);
             s.countWallView(1, 1, 6);
             s.countWallView(1, 1, 6);
             // A selected view has its own counter and doesn't raise the views by mode, which stay
             // at the two plain wall views.
             s.countSelectedWallView(1, 1, 6);
             s.countWallAction(14);
         },
         [](const Stats& s) {
             EXPECT_EQ(s.wallViews(1, 1, 6), 2u);
             EXPECT_EQ(s.selectedWallViews(1, 1, 6), 1u);
             EXPECT_EQ(s.viewsByMode(1), 2u);
             EXPECT_EQ(s.wallActionsByMethod(14), 1u);
         }},
        {"indices outside their tables are not counted",
         [](Stats& s, TestClock&) {
             // The valid methods are 0 to 4, so both launches miss the table, one at each end. The
             // calls below do the same for wall actions (0 to 14) and for the three slide indices
             // (up to 3, 5 and 32), one index at a time.
             s.recordLaunch(5);
             s.recordLaunch(-1);
             s.countWallAction(15);
             s.countWallView(4, 0, 0);
             s.countWallView(0, 6, 0);
             s.countWallView(0, 0, 33);
             s.countSelectedWallView(-1, 0, 0);
             s.setModeTransitionMethod(9);
             s.setMode(1);
         },
         [](const Stats& s) {
             EXPECT_EQ(s.numLaunches(), 2u) << "the launches themselves count";
             for (int m = 0; m < 5; ++m)
                 EXPECT_EQ(s.launchesByMethod(m), 0u);
             // Reading outside a table is covered too: index 15 here and mode 4 below give 0.
             EXPECT_EQ(s.wallActionsByMethod(15), 0u);
             EXPECT_EQ(s.viewsByMode(4), 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise the new Stats would load the counters that the previous row saved.
        store().removeGroup(L"Stats", L"Overview");
        Stats stats;
        c.script(stats, clock);
        c.check(stats);
    }
}

TEST_F(StatsTest, SearchesAreCountedAndKeptAsRowsUntilTheReset)
{
    Stats stats;
    stats.recordSearch(1, L"cats");
    // The same words again: the store keeps one row per search and doesn't merge equal ones.
    stats.recordSearch(1, L"cats");
    EXPECT_EQ(stats.searchesByType(1), 2u);
    EXPECT_EQ(searchRows(), 2u);

    // Gives several kinds of counters a value, so that the zeros after the reset mean something.
    launchToWall(stats);
    stats.countWallView(1, 1, 1);
    stats.countAdThumbClick();
    stats.recordExit(1);
    // Moves the clock away from the first period start; without it, old and new start would look
    // the same.
    clock.step(100);
    stats.resetAfterReport();
    EXPECT_EQ(stats.periodStart(), clock.now());
    EXPECT_EQ(stats.numLaunches(), 0u);
    EXPECT_EQ(stats.searchesByType(1), 0u);
    EXPECT_EQ(stats.wallViews(1, 1, 1), 0u);
    EXPECT_EQ(stats.exitsByMethod(1), 0u);
    EXPECT_EQ(stats.numAdThumbClicks(), 0u);
    EXPECT_EQ(stats.totalViewerTime(), 0);
    EXPECT_EQ(stats.currentMode(), Stats::ModeNotRunning);
    EXPECT_EQ(searchRows(), 0u);
    // Had the reset stayed in memory, this object would read the earlier saved start, 100 s before
    // now.
    Stats reloaded;
    EXPECT_EQ(reloaded.periodStart(), clock.now()) << "the reset was saved";
}

// A launch first resumes the login and then reports the active state; an exit reports only the
// inactive state. The second launch shows that resuming happens at each launch, not just once.
TEST_F(StatsTest, LaunchesAndExitsTellTheMessagingSide)
{
    std::vector<std::string> calls;
    Stats::setMessagingHooks([&calls] { calls.push_back("resume"); },
                             [&calls](const std::wstring& state) { calls.push_back(toUtf8(state)); });
    Stats stats;
    stats.recordLaunch(2);
    stats.recordExit(1);
    stats.recordLaunch(1);
    // The hooks are static and refer to the local vector, so they must be taken out before it goes
    // out of scope.
    Stats::setMessagingHooks(Stats::ResumeLoginHook(), Stats::ActivityStateHook());
    EXPECT_EQ(calls, (std::vector<std::string>{"resume", "TesvaraActive", "TesvaraInactive", "resume",
                                               "TesvaraActive"}));
}

// A whole of zero gives 0 rather than a division by zero.
TEST(Stats, PercentOf)
{
    EXPECT_NEAR(percentOf(1, 3), 33.333333, 1e-6);
    EXPECT_EQ(percentOf(5, 0), 0);
    EXPECT_EQ(percentOf(3, 3), 100);
    EXPECT_EQ(Stats::downloadSiteId(), 1);
}

// --- Persistence -----------------------------------------------------------------

TEST_F(StatsTest, AFreshStoreIsSavedAtOnce)
{
    // Construction alone writes the store; no counter has to change first.
    Stats stats;
    const std::string text = storedText();
    // rfind with position 0 can match only at the very start, so this tests a prefix. The pairs
    // that follow it are covered by the comparison below.
    EXPECT_EQ(text.rfind("storedStatsVersion=14&swRendererStatus=2&numLaunches=0&statPeriodStartTime="
                         "1000000000.000000&totalTesvaraTime=0.000000&",
                         0),
              0u)
        << text.substr(0, 120);
    EXPECT_EQ(text, stats.storedCountersText());
}

// The tolerances below come from the text format. Single times are written with six decimals,
// hence 1e-6; times in arrays and averages have six significant digits, hence a relative 1e-5.
TEST_F(StatsTest, SavedCountersLoadBackExceptLaunchesByMethod)
{
    // Seven decimals, one more than is stored: .1234567 is saved as .123457, off by 3e-7.
    clock.set(1.0e9 + 0.1234567);
    // The Stats below must start afresh at the clock's new time.
    store().removeGroup(L"Stats", L"Overview");
    Stats saved;
    // Fills many counters in one go, among them the clicks checked below (7, 1, 2, 3) and one of
    // the two launches.
    saved.selfTest();
    clock.step(1.0 / 3);
    saved.recordLaunch(3);
    saved.setMode(Stats::ModeWall);
    // The highest index in each of the three directions, so the last cell of the cube must survive
    // as well.
    saved.countWallView(3, 5, 32);
    saved.setModeTransitionMethod(4);
    saved.setMode(Stats::ModeDetail);
    saved.setContentChangeMethod(5);
    saved.startSlideView(3, 5, 32);
    clock.step(0.7);
    saved.recordSlideLoaded();
    saved.setSoftwareRendererStatus(1);
    // The exit saves the counters, so the next object can load them without a separate call to
    // save.
    saved.recordExit(5);

    Stats loaded;
    EXPECT_NEAR(loaded.periodStart(), saved.periodStart(), 1e-6);
    EXPECT_NEAR(loaded.totalViewerTime(), saved.totalViewerTime(), 1e-6);
    EXPECT_EQ(loaded.softwareRendererStatus(), 1);
    EXPECT_EQ(loaded.numLaunches(), 2u);
    EXPECT_EQ(loaded.numModeTransitions(), saved.numModeTransitions());
    EXPECT_EQ(loaded.numAdThumbClicks(), 7u);
    EXPECT_EQ(loaded.numShareFeedbackClicks(), 1u);
    EXPECT_EQ(loaded.numEnableClicks(), 2u);
    EXPECT_EQ(loaded.numShareTesvaraClicks(), 3u);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(loaded.searchesByType(i), saved.searchesByType(i)) << i;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(loaded.exitsByMethod(i), saved.exitsByMethod(i)) << i;
        EXPECT_EQ(loaded.contentChangesByMethod(i), saved.contentChangesByMethod(i)) << i;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(loaded.viewsByMode(i), saved.viewsByMode(i)) << i;
        EXPECT_NEAR(loaded.timeByMode(i), saved.timeByMode(i), 1e-5 * saved.timeByMode(i)) << i;
    }
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(loaded.wallActionsByMethod(i), saved.wallActionsByMethod(i)) << i;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(loaded.modeTransitionsByMethod(i), saved.modeTransitionsByMethod(i)) << i;
    // Launches by method are not restored. This check makes sure there was something to lose;
    // otherwise the zeros below would prove nothing.
    EXPECT_GT(saved.launchesByMethod(2), 0u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loaded.launchesByMethod(i), 0u) << i;
    int typesSeen = 0;
    for (int r = 0; r < Stats::RoleTypes; ++r)
        for (int t = 0; t < Stats::ContentTypes; ++t)
            for (int s = 0; s < Stats::ContentSources; ++s) {
                SCOPED_TRACE(std::to_string(r) + "/" + std::to_string(t) + "/" + std::to_string(s));
                EXPECT_EQ(loaded.slideViews(r, t, s), saved.slideViews(r, t, s));
                EXPECT_EQ(loaded.failedLoads(r, t, s), saved.failedLoads(r, t, s));
                EXPECT_EQ(loaded.wallViews(r, t, s), saved.wallViews(r, t, s));
                EXPECT_EQ(loaded.selectedWallViews(r, t, s), saved.selectedWallViews(r, t, s));
                // Runs the same comparison for both averages through pointers to members, which
                // works because the two getters share one signature.
                for (auto average : {&Stats::averageSlideTime, &Stats::averageLoadTime}) {
                    const RunningAverage a = (saved.*average)(r, t, s);
                    const RunningAverage b = (loaded.*average)(r, t, s);
                    EXPECT_EQ(b.count(), a.count());
                    EXPECT_NEAR(b.mean(), a.mean(), 1e-5 * a.mean());
                }
                // The comparison yields 0 or 1, so this counts slide types that have at least one
                // view of either sort.
                typesSeen += saved.slideViews(r, t, s) + saved.wallViews(r, t, s) > 0;
            }
    // Guards the loop above: with an all-zero cube, every comparison in it would pass as well.
    EXPECT_EQ(typesSeen, 3) << "(1,1,6), (1,2,6) and (3,5,32)";
}

// Loading is all or nothing. Each value below spoils a good one in a single respect, and any of
// them must lead to zero counters, a new period start and an immediate save over the bad value.
TEST_F(StatsTest, StoredValuesThatDoNotReadStartAfresh)
{
    Stats source;
    // Two counters are made nonzero so that even a partial load would show.
    source.recordLaunch(1);
    source.countWallAction(3);
    const std::string good = source.storedCountersText();
    ASSERT_NE(good.find("numLaunches=1&"), std::string::npos);

    // The gzip header remains intact, but the compressed data breaks off halfway.
    std::string cutDeflate = Stats::gzipWithoutTrailer(good);
    cutDeflate.resize(cutDeflate.size() / 2);
    // The versions of the text go through encodeStored, so they unpack properly and fail only when
    // their pairs are read; the last three fail while being unpacked. viewsByMode has three
    // numbers for a table of four, as index 0 isn't written.
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"version 13", encodeStored(replaced(good, "storedStatsVersion=14&", "storedStatsVersion=13&"))},
        {"two views by mode", encodeStored(replaced(good, "viewsByMode=[0,0,0]", "viewsByMode=[0,0]"))},
        {"a cube without its last bracket",
         encodeStored(replaced(good, "0]]]&avgSlideTimeByType", "0]]&avgSlideTimeByType"))},
        {"a missing key", encodeStored(replaced(good, "&numEnableClicks=0", ""))},
        {"a piece without a value ends the pairs", encodeStored(replaced(good, "&numModeTransitions=0", "&junk"))},
        {"not Base64", "!!!! ???"},
        {"cut deflate data", base64Encode(cutDeflate, '#')},
        {"no compression", base64Encode(good, '#')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setStoredValue(c.value);
        // Makes a fresh start visible: the period start in the good text is older than now.
        clock.step(1);
        Stats stats;
        EXPECT_EQ(stats.numLaunches(), 0u);
        EXPECT_EQ(stats.wallActionsByMethod(3), 0u);
        EXPECT_EQ(stats.periodStart(), clock.now());
        EXPECT_EQ(storedText(), stats.storedCountersText()) << "saved at once";
    }
    // The counter-check: were the encoding helper at fault, this one would fail too.
    setStoredValue(encodeStored(good));
    Stats stats;
    EXPECT_EQ(stats.numLaunches(), 1u) << "the same text unchanged loads";
}

TEST_F(StatsTest, AFixtureWrittenTheStoredWayLoads)
{
    // Written apart from this code (tests/fixtures/stats/make-update-info.py):
    // the gzip header, raw deflate data, no trailer, Base64 padded with "#".
    std::string value = readFixture("stats/UpdateInfo.txt");
    // The fixture is a text file and may end in line breaks, which are not part of the stored
    // value.
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    setStoredValue(value);
    Stats stats;
    EXPECT_EQ(stats.numLaunches(), 12u);
    // An exact comparison is possible because a fraction of .5 has an exact binary form.
    EXPECT_EQ(stats.periodStart(), 1234567890.5);
    EXPECT_DOUBLE_EQ(stats.totalViewerTime(), 321.25);
    EXPECT_EQ(stats.softwareRendererStatus(), 1);
    // Type 10 is the last in its table, as are exit method 8 and wall action 14 below. A reader
    // that stops one short would miss them.
    EXPECT_EQ(stats.searchesByType(10), 4u);
    EXPECT_EQ(stats.exitsByMethod(8), 2u);
    EXPECT_DOUBLE_EQ(stats.timeByMode(3), 12.5);
    EXPECT_EQ(stats.wallActionsByMethod(14), 9u);
    EXPECT_EQ(stats.slideViews(1, 1, 1), 7u);
    EXPECT_EQ(stats.wallViews(3, 5, 32), 5u);
    EXPECT_EQ(stats.averageSlideTime(1, 1, 1).count(), 7);
    EXPECT_DOUBLE_EQ(stats.averageSlideTime(1, 1, 1).mean(), 2.5);
    EXPECT_EQ(stats.launchesByMethod(2), 0u) << "not read back";
}

// The tables measure 4 by 6 by 33, but index 0 is left out in each direction, so the text holds 3
// * 5 = 15 groups of 32 numbers.
TEST(StatsFormat, AnAllZeroCubeIsFifteenGroupsOfThirtyTwo)
{
    static uint32_t zeros[Stats::RoleTypes][Stats::ContentTypes][Stats::ContentSources] = {};
    std::string group = "[0";
    for (int i = 1; i < 32; ++i)
        group += ",0";
    group += "]";
    std::string expected = "cube=[";
    for (int r = 0; r < 3; ++r) {
        // Commas stand between elements only, so the first one of each level gets none.
        expected += r ? ",[" : "[";
        for (int t = 0; t < 5; ++t)
            expected += (t ? "," : "") + group;
        expected += "]";
    }
    expected += "]";
    const std::string text = Stats::formatIntCube("cube", zeros, false);
    EXPECT_EQ(text, expected);
    // 15 groups of 32 zeros are 480, counted without relying on the text built above.
    EXPECT_EQ(std::count(text.begin(), text.end(), '0'), 480);

    static uint32_t read[Stats::RoleTypes][Stats::ContentTypes][Stats::ContentSources];
    // The first and last cells that are read get a value beforehand, so the zeros afterwards must
    // come from the parser.
    read[1][1][1] = read[3][5][32] = 9;
    read[0][0][0] = 5;
    // Skips "cube=", which is five characters long; the parser takes the value without its key.
    EXPECT_TRUE(Stats::parseIntCube(text.substr(5), read));
    EXPECT_EQ(read[1][1][1], 0u);
    EXPECT_EQ(read[3][5][32], 0u);
    EXPECT_EQ(read[0][0][0], 5u) << "index 0 is never read";
}

TEST(StatsFormat, PairsAndValues)
{
    EXPECT_EQ(Stats::formatInt("a", -3, false), "a=-3");
    // The last argument asks for a leading "&", which every pair but the first in a text needs.
    EXPECT_EQ(Stats::formatDouble("b", 0.5, true), "&b=0.500000");
    // The count 3 stands for indices 1 to 3, so the 9 at index 0 isn't written. Array elements get
    // six significant digits (1234567 becomes 1.23457e+06), unlike the six decimals of
    // formatDouble.
    const double times[4] = {9, 12.5, 1.0 / 3, 1234567.0};
    EXPECT_EQ(Stats::formatDoubleArray("t", times, 3, true), "&t=[12.5,0.333333,1.23457e+06]");

    std::map<std::string, std::string> pairs;
    // A pair is split at its first "=", so the value of b keeps the second one. When a key comes
    // twice, the later value wins.
    EXPECT_TRUE(Stats::parseStoredCounters("a=1&b=x=y&a=2", pairs));
    EXPECT_EQ(pairs, (std::map<std::string, std::string>{{"a", "2"}, {"b", "x=y"}}));
    pairs.clear();
    // Reading stops at the piece without "=": a is already in the map, c is never reached.
    EXPECT_FALSE(Stats::parseStoredCounters("a=1&b&c=3", pairs));
    EXPECT_EQ(pairs, (std::map<std::string, std::string>{{"a", "1"}}));

    // The parser fills indices 1 to 3 and needs at least three numbers; a fourth in the text is
    // ignored. The 7 at index 0 must still be there at the end, after good and bad lists alike.
    uint32_t list[4] = {7, 0, 0, 0};
    const struct {
        const char* text;
        bool ok;
    } lists[] = {
        {"[1,2,3]", true}, {"[1,2,3,4]", true}, {"[1,2]", false}, {"[]", false},
        {"1,2,3", false},  {"[1,x,3]", false},  {"", false},
    };
    for (const auto& c : lists)
        EXPECT_EQ(Stats::parseIntArray(c.text, list, 3), c.ok) << c.text;
    EXPECT_EQ(list[0], 7u);
    int value = 0;
    // Leading digits are enough and the rest is ignored. A text that doesn't begin with a number
    // fails, as the two checks below show.
    EXPECT_TRUE(Stats::parseInt("42abc", value));
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(Stats::parseInt("", value));
    double number = 0;
    EXPECT_FALSE(Stats::parseDouble("x1", number));
}

// --- Reports ---------------------------------------------------------------------

namespace {

// The instance id belongs to the store at hand, so the golden files hold a placeholder instead.
std::string withInstanceId(std::string text)
{
    return replaced(text, "@UUID@", toUtf8(store().getInstanceId()));
}

// The document inside a form body.
std::string documentOfBody(const std::vector<char>& body)
{
    // The body is a vector without a terminating zero, so its range is copied rather than its
    // pointer passed.
    return test::documentOfFormBody(std::string(body.begin(), body.end()));
}

// The Stats is held by pointer because a plain member would be constructed before SetUp empties
// the store, and would load what another test left there.
class StatsReportTest : public StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        stats.reset(new Stats);
        // The fourth name contains most of the fifth but is a different extension, so a search for
        // mere substrings could be misled.
        stats->setGLExtensionsForTesting("GL_ARB_multitexture GL_EXT_texture GL_ARB_texture_float "
                                         "WGL_EXT_framebuffer_object_x GL_EXT_framebuffer_object");
    }

    // Writing a report doesn't reset the counters, so a test may call this repeatedly and get the
    // same text while the clock stands still.
    std::string report()
    {
        std::string text;
        EXPECT_TRUE(stats->writeReportXml(text));
        return text;
    }

    std::unique_ptr<Stats> stats;
};

} // namespace

TEST_F(StatsReportTest, FreshReportsMatchTheirGoldenText)
{
    // A day and half a second, so the period in the report has a fraction to print.
    clock.step(86400.5);
    EXPECT_EQ(report(), withInstanceId(readFixture("stats/fresh-report.xml")));
    std::string welcome;
    EXPECT_TRUE(stats->writeWelcomeXml(3, welcome));
    EXPECT_EQ(welcome, withInstanceId(readFixture("stats/welcome.xml")));

    std::vector<char> body;
    // The form body must carry the same document as the plain report. The clock hasn't moved, so a
    // second report() is a fair comparison.
    stats->reportFormBody(body);
    EXPECT_EQ(documentOfBody(body), report());
    // The vector still holds the report's body here; the welcome body has to replace it, not
    // follow it.
    stats->welcomeFormBody(3, body);
    EXPECT_EQ(documentOfBody(body), welcome);
}

TEST_F(StatsReportTest, GlExtensionsAreFoundAnywhereInTheList)
{
    std::vector<bool> available;
    stats->glExtensionSupport(available);
    // Ids run from 1 to 12 and serve directly as indices, which leaves index 0 as an extra entry.
    ASSERT_EQ(available.size(), 13u);
    for (int id = 1; id <= 12; ++id)
        EXPECT_EQ(available[id], id == 1 || id == 8 || id == 12) << id;
    stats->setGLExtensionsForTesting("");
    // The vector is passed in with three entries set, so an empty list must also clear old
    // results.
    stats->glExtensionSupport(available);
    EXPECT_EQ(std::count(available.begin(), available.end(), true), 0);
}

// The length is measured in UTF-8 bytes before escaping. Ten digits and an accented letter are 11
// characters but 12 bytes and pass; an id ending in "<" passes although it is written longer. 11
// or 13 bytes give the default id.
TEST_F(StatsReportTest, PartnerIdsOfTwelveBytesAreWrittenEscaped)
{
    const struct {
        const wchar_t* stored;
        const char* written;
    } cases[] = {
        {L"12345678901", "<partnerID>000000000001</partnerID>"},
        {L"123456789012", "<partnerID>123456789012</partnerID>"},
        {L"1234567890123", "<partnerID>000000000001</partnerID>"},
        {L"12345678901<", "<partnerID>12345678901&lt;</partnerID>"},
        {L"1234567890\u00e9", "<partnerID>1234567890\xc3\xa9</partnerID>"},
    };
    for (const auto& c : cases) {
        // The Stats already exists at this point, so the id is read when the report is written,
        // not at construction.
        store().setValue(L"Prefs", L"DownloadPartner", L"dlpId", c.stored);
        EXPECT_NE(report().find(std::string("\t") + c.written + "\n"), std::string::npos) << c.written;
    }
}

TEST_F(StatsReportTest, SearchesModesAndSlidesAreWritten)
{
    // Type 10 is recorded before type 4. The list of searches keeps that order, whereas the counts
    // by type are in ascending order.
    stats->recordSearch(10, L"rock & \"roll\" <live>");
    stats->recordSearch(4, L"sky");
    stats->recordLaunch(2);
    stats->setMode(Stats::ModeWall);
    // The wall gets 12.5 s; with the 2 s and 1 s of the two slides below, the total comes to 15.5.
    clock.step(12.5);
    // Adds a view time of 0 for this slide type, which pulls the average down to (0 + 2 + 1) / 3 =
    // 1.
    stats->countSelectedWallView(1, 1, 6);
    stats->setModeTransitionMethod(1);
    stats->setMode(Stats::ModeDetail);
    stats->setContentChangeMethod(8);
    stats->startSlideView(1, 1, 6);
    clock.step(2);
    stats->setContentChangeMethod(1);
    // The first view was never loaded, so one of two views failed: 50 percent. The second loads in
    // 1 s and is the only value in the average load time.
    stats->startSlideView(1, 1, 6);
    clock.step(1);
    stats->recordSlideLoaded();
    stats->recordExit(2);

    const std::string text = report();
    // Each fragment is looked up on its own, so the order of sections isn't tested, but within a
    // fragment every tab and line must match.
    const char* const expected[] = {
        "\t\t<Search query=\"rock &amp; &quot;roll&quot; &lt;live&gt;\" type=\"10\"/>\n"
        "\t\t<Search query=\"sky\" type=\"4\"/>\n",
        "\t<ViewsByMode>\n"
        "\t\t<viewByMode>\n"
        "\t\t\t<viewingModeID>1</viewingModeID>\n"
        "\t\t\t<numViews>0</numViews>\n"
        "\t\t\t<time>12.5</time>\n"
        "\t\t</viewByMode>\n"
        "\t\t<viewByMode>\n"
        "\t\t\t<viewingModeID>3</viewingModeID>\n"
        "\t\t\t<numViews>2</numViews>\n"
        "\t\t\t<time>3</time>\n"
        "\t\t</viewByMode>\n"
        "\t</ViewsByMode>\n",
        "\t\t<slideDatumByType>\n"
        "\t\t\t<roleTypeID>1</roleTypeID>\n"
        "\t\t\t<contentTypeID>1</contentTypeID>\n"
        "\t\t\t<contentSourceID>6</contentSourceID>\n"
        "\t\t\t<numSlideViews>2</numSlideViews>\n"
        "\t\t\t<viewTimeAvg>1</viewTimeAvg>\n" // 0 (the focused wall cell's), 2, 1
        "\t\t\t<loadTimeAvg>1</loadTimeAvg>\n"
        "\t\t\t<loadFailedPctg>50</loadFailedPctg>\n"
        "\t\t\t<numSelectedWallViews>1</numSelectedWallViews>\n"
        "\t\t\t<numWallViews>0</numWallViews>\n"
        "\t\t</slideDatumByType>\n",
        "\t\t<searchByType>\n"
        "\t\t\t<searchTypeID>4</searchTypeID>\n"
        "\t\t\t<numSearches>1</numSearches>\n"
        "\t\t</searchByType>\n"
        "\t\t<searchByType>\n"
        "\t\t\t<searchTypeID>10</searchTypeID>\n",
        "\t<numModeTransitions>1</numModeTransitions>\n",
        "\t<tesvaraTime>15.5</tesvaraTime>\n",
    };
    for (const char* part : expected)
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;

    std::vector<char> body;
    stats->reportFormBody(body);
    EXPECT_EQ(documentOfBody(body), text);
}

TEST_F(StatsReportTest, TheDumpPrintsBothReportsAndTheirBodies)
{
    // The expected texts are made first. The clock stands still and no counter changes, so the
    // dump has to produce the same ones.
    std::string welcome, usage;
    stats->writeWelcomeXml(2, welcome);
    std::vector<char> welcomeBody;
    stats->welcomeFormBody(2, welcomeBody);
    stats->writeReportXml(usage);
    std::vector<char> usageBody;
    stats->reportFormBody(usageBody);

    // Construction already saved the counters. Removing them here means that a value found at the
    // end was written by the dump.
    store().removeGroup(L"Stats", L"Overview");
    testing::internal::CaptureStdout();
    stats->dump();
    const std::string printed = testing::internal::GetCapturedStdout();
    // The welcome texts above were made with argument 2, so a match shows that the dump uses 2 as
    // well.
    EXPECT_EQ(printed, "DEBUG DUMP\n----------\n\nwelcome data: \n" + welcome + "\n\nand encoded it is:\n" +
                           std::string(welcomeBody.begin(), welcomeBody.end()) + "\nupdate data: \n" + usage +
                           "\n\nand encoded it is:\n" + std::string(usageBody.begin(), usageBody.end()) + "\n");
    EXPECT_FALSE(storedValue().empty()) << "the dump saves";
}
