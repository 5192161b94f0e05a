// test-labels: stats-net hostile-input-2
#include "stats/EmConfig.h"

#include "core/utils/DomDocument.h"
#include "platform/ie/CXmlDomDocument.h"

#include <gtest/gtest.h>

#include <boost/ref.hpp>

#include <algorithm>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

boost::shared_ptr<DomNode> rootOf(const std::string& xml)
{
    const boost::shared_ptr<DomDocument> document = CXmlDomDocument::parse(std::vector<char>(xml.begin(), xml.end()));
    return document ? document->documentElement() : boost::shared_ptr<DomNode>();
}

// Every draw from 0 to 99 once, in order, counting the draws taken.
struct Draws {
    int next = 0;
    int taken = 0;
    int operator()()
    {
        ++taken;
        return next;
    }
};

// The index of the chosen sampling entry among all filters' entries, -1 for
// none.
int chosenIndex(const EmConfig& config)
{
    int index = 0;
    for (const auto& filter : config.filters())
        for (const auto& sampling : filter->logSamplings) {
            if (sampling.get() == config.currentSampling())
                return index;
            ++index;
        }
    return -1;
}

} // namespace

TEST(EmConfig, ReadsTheDocumentAndKeepsResetValuesForBadNumbers)
{
    const struct {
        const char* name;
        const char* xml;
        float duration;
        const wchar_t* cookie;
        int maxEvents;
        float maxDelay;
    } cases[] = {
        {"all", "<c duration='86400'><cookie>a&amp;b</cookie><logBufferingParams maxEvents='3' maxDelay='2.5'/></c>",
         86400, L"a&b", 3, 2.5f},
        {"any root name, no buffering", "<whatever duration='10'><cookie>x</cookie></whatever>", 10, L"x", 0, 0},
        {"bad numbers", "<c duration='1 day'><logBufferingParams maxEvents='3.5' maxDelay=''/></c>", 0, L"", 0, 0},
        {"a later cookie is not read", "<c><cookie>first</cookie><cookie>second</cookie></c>", 0, L"first", 0, 0},
        {"no document", "", 0, L"", 0, 0},
    };
    EmConfig config;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A full configuration first: the parse replaces all of it.
        config.parse(rootOf("<c duration='5'><cookie>old</cookie><logBufferingParams maxEvents='9' maxDelay='9'/>"
                            "<uriFilter regex='.'><logSampling percent='100'/></uriFilter></c>"));
        config.decideSampling(L"http://x/");
        ASSERT_TRUE(config.currentSampling());

        config.parse(rootOf(c.xml));
        EXPECT_EQ(config.duration(), c.duration);
        EXPECT_EQ(config.cookie(), c.cookie);
        EXPECT_EQ(config.maxEvents(), c.maxEvents);
        EXPECT_EQ(config.maxDelay(), c.maxDelay);
        EXPECT_TRUE(config.filters().empty());
        EXPECT_FALSE(config.currentSampling()) << "nothing applies until the next feed";
        EXPECT_FALSE(config.currentEveryN());
    }
}

TEST(EmConfig, SwitchesAreOnOnlyForTrueInAnyCase)
{
    EmConfig config;
    config.parse(rootOf("<c><uriFilter regex='x'>"
                        "<logSampling percent='25' adEvents='TRUE' contentEvents='yes' wallEvents='true'/>"
                        "<logSampling percent='75' adEvents='1' contentEvents='True' wallEvents=''/>"
                        "<everyNColumns percent='100' n='4'/><everyNColumns percent='x' n='x'/>"
                        "</uriFilter></c>"));
    ASSERT_EQ(config.filters().size(), 1u);
    const auto& samplings = config.filters()[0]->logSamplings;
    ASSERT_EQ(samplings.size(), 2u);
    EXPECT_EQ(samplings[0]->percent, 25);
    EXPECT_TRUE(samplings[0]->adEvents);
    EXPECT_FALSE(samplings[0]->contentEvents);
    EXPECT_TRUE(samplings[0]->wallEvents);
    EXPECT_FALSE(samplings[1]->adEvents);
    EXPECT_TRUE(samplings[1]->contentEvents);
    EXPECT_FALSE(samplings[1]->wallEvents);
    const auto& everyN = config.filters()[0]->everyNColumns;
    ASSERT_EQ(everyN.size(), 2u);
    EXPECT_EQ(everyN[0]->n, 4);
    EXPECT_EQ(everyN[1]->percent, 0);
    EXPECT_EQ(everyN[1]->n, 0);
}

TEST(EmConfig, DrawsWalkTheRunningSumOfPercents)
{
    const struct {
        const char* name;
        const char* xml;
        // The entry chosen by each draw from 0 to 99, in runs.
        std::vector<std::pair<int, int>> runs; // (first draw, entry)
    } cases[] = {
        {"30 and 70", "<c><uriFilter regex='feed'><logSampling percent='30'/><logSampling percent='70'/></uriFilter></c>",
         {{0, 0}, {30, 1}}},
        {"a sum of 50", "<c><uriFilter regex='feed'><logSampling percent='50'/></uriFilter></c>", {{0, 0}, {50, -1}}},
        {"the second matching filter wins where it finds one",
         "<c><uriFilter regex='feed'><logSampling percent='100'/></uriFilter>"
         "<uriFilter regex='example'><logSampling percent='40'/></uriFilter></c>",
         {{0, 1}, {40, 0}}},
        {"a filter that does not match",
         "<c><uriFilter regex='elsewhere'><logSampling percent='100'/></uriFilter></c>", {{0, -1}}},
        {"no filter", "<c/>", {{0, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmConfig config;
        Draws draws;
        config.setDrawsForTesting(boost::ref(draws));
        config.parse(rootOf(c.xml));
        for (int draw = 0; draw < 100; ++draw) {
            int expected = -1;
            for (const auto& run : c.runs)
                if (draw >= run.first)
                    expected = run.second;
            draws.next = draw;
            config.decideSampling(L"http://www.example.com/feed.xml");
            ASSERT_EQ(chosenIndex(config), expected) << "draw " << draw;
        }
    }
}

TEST(EmConfig, EveryNIsDrawnSeparatelyAndOnlyMatchingFiltersDraw)
{
    EmConfig config;
    Draws draws;
    config.setDrawsForTesting(boost::ref(draws));
    config.parse(rootOf("<c><uriFilter regex='^http://a\\.'><logSampling percent='100' wallEvents='true'/>"
                        "<everyNColumns percent='100' n='3'/></uriFilter>"
                        "<uriFilter regex='nomatch'><logSampling percent='100'/></uriFilter></c>"));
    config.decideSampling(L"http://a.example/x");
    EXPECT_EQ(draws.taken, 2) << "one draw for the sampling, one for every-n; none for the other filter";
    ASSERT_TRUE(config.currentSampling());
    EXPECT_TRUE(config.everyNActive());

    config.clearSampling();
    EXPECT_FALSE(config.currentSampling());
    EXPECT_FALSE(config.everyNActive());
    config.decideSampling(L"https://b.example/http://a.");
    EXPECT_FALSE(config.currentSampling()) << "the anchor holds inside the search";
}

TEST(EmConfig, AnExpressionThatDoesNotCompileIsDroppedAtParse)
{
    EmConfig config;
    config.parse(rootOf("<c><uriFilter regex='(unclosed'><logSampling percent='100'/></uriFilter>"
                        "<uriFilter regex='a)(b'><logSampling percent='100'/></uriFilter>"
                        "<uriFilter regex='feed'><logSampling percent='100'/></uriFilter></c>"));
    ASSERT_EQ(config.filters().size(), 1u);
    EXPECT_EQ(config.filters()[0]->regex(), L"feed");
    config.decideSampling(L"http://x/feed");
    EXPECT_TRUE(config.currentSampling());
}

TEST(EmConfig, APatternThatExplodesIsDroppedAndTheOthersStillSample)
{
    // Patterns of the server's reply that backtrack for minutes against an
    // ordinary address, and one with an inline flag.
    const char* const hostile[] = {"(.*)*z", "(a*)*b", "(x+x+)+y", "(?-i)a"};
    for (const char* pattern : hostile) {
        SCOPED_TRACE(pattern);
        EmConfig config;
        Draws draws;
        config.setDrawsForTesting(boost::ref(draws));
        config.parse(rootOf(std::string("<c><uriFilter regex='") + pattern +
                            "'><logSampling percent='100' adEvents='true'/></uriFilter>"
                            "<uriFilter regex='feed'><logSampling percent='100' wallEvents='true'/></uriFilter></c>"));
        for (const wchar_t* url : {L"http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/feed",
                                   L"http://xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx/feed",
                                   L"http://abcdefghijklmnopqrstuvwxy/feed"}) {
            config.decideSampling(url);
            ASSERT_TRUE(config.currentSampling()) << "the ordinary filter still samples";
            EXPECT_TRUE(config.currentSampling()->wallEvents);
        }
        // Each filter either never matched or was dropped once it gave up;
        // the ordinary one stays either way.
        ASSERT_FALSE(config.filters().empty());
        EXPECT_EQ(config.filters().back()->regex(), L"feed");
    }

    EmConfig config;
    config.parse(rootOf("<c><uriFilter regex='(a*)*b'><logSampling percent='100'/></uriFilter></c>"));
    config.decideSampling(L"http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/");
    EXPECT_TRUE(config.filters().empty()) << "a filter refused as too complex is dropped";
    EXPECT_FALSE(config.currentSampling());
}

TEST(EmConfig, TheGeneratorIsSeededOnceNotAtEachFeed)
{
    const char* xml = "<c><uriFilter regex='.'><logSampling percent='50'/><logSampling percent='50'/></uriFilter></c>";
    EmConfig first;
    EmConfig second;
    first.parse(rootOf(xml));
    second.parse(rootOf(xml));
    first.seedForTesting(7);
    second.seedForTesting(7);
    std::vector<int> a;
    std::vector<int> b;
    for (int i = 0; i < 64; ++i) {
        first.decideSampling(L"http://x/");
        second.decideSampling(L"http://x/");
        a.push_back(chosenIndex(first));
        b.push_back(chosenIndex(second));
    }
    EXPECT_EQ(a, b);
    // With the clock standing still the draws still vary.
    EXPECT_NE(std::count(a.begin(), a.end(), 0), 0);
    EXPECT_NE(std::count(a.begin(), a.end(), 1), 0);
}
