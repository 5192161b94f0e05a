// test-labels: stats-net hostile-input
#include "stats/EmConfig.h"

#include "core/utils/DomDocument.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CXmlDomDocument.h"

#include <gtest/gtest.h>

#include <boost/ref.hpp>

#include <algorithm>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

// Feeds small XML documents to EmConfig and checks what it keeps, which sampling entry it picks
// for an address and what it writes back. Text goes through rootOf() to parse(), then
// decideSampling() matches an address against the kept filters and takes draws, and
// currentSampling() shows the result. Where the choice matters, a Draws object replaces the random
// generator, so a test sets the draw and counts how many were taken. Text that gives no document
// becomes a null root, which parse() accepts as an empty configuration.
boost::shared_ptr<DomNode> rootOf(const std::string& xml)
{
    const boost::shared_ptr<DomDocument> document = CXmlDomDocument::parse(std::vector<char>(xml.begin(), xml.end()));
    return document ? document->documentElement() : boost::shared_ptr<DomNode>();
}

// Every draw from 0 to 99 once, in order, counting the draws taken.
struct Draws {
    int next = 0;
    int taken = 0;
    // Returns next without advancing it, so both draws of a matching filter see the same number
    // until the test changes it.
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
            // Compares addresses, not contents, so two entries with equal settings stay distinct.
            // The index runs on across filters: with one entry in each of two filters, the second
            // filter's entry is 1. With no current sampling nothing compares equal and the result
            // is -1.
            if (sampling.get() == config.currentSampling())
                return index;
            ++index;
        }
    return -1;
}

} // namespace

// A number counts only if the whole text is one: "1 day" and an empty text give 0, and so does
// "3.5" for the integer maxEvents, rather than 1 or 3.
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
    // One object serves all cases, so a value that parse() failed to reset would show up as the 5,
    // 9 or "old" of the filling document.
    EmConfig config;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A full configuration first: the parse replaces all of it.
        config.parse(rootOf("<c duration='5'><cookie>old</cookie><logBufferingParams maxEvents='9' maxDelay='9'/>"
                            "<uriFilter regex='.'><logSampling percent='100'/></uriFilter></c>"));
        // The pattern "." matches any address and 100 percent covers every draw, so a sampling is
        // certain to be current before the parse that must clear it.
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

// Values such as "yes", "1" and the empty text leave a switch off. An entry whose numbers cannot
// be read is still kept, with zeros, so the list sizes stay those of the document.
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

// An entry is chosen when the draw is below the sum of percents up to and including it. With 30
// and 70, draw 29 takes entry 0 and draw 30 takes entry 1. With a single 50, draws from 50 on
// choose nothing.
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
        // Passed by reference, because a copied functor would not see the changes to next made in
        // the loop or report its count back.
        config.setDrawsForTesting(boost::ref(draws));
        config.parse(rootOf(c.xml));
        for (int draw = 0; draw < 100; ++draw) {
            int expected = -1;
            // The last run that starts at or below the draw wins, so runs have to be listed in
            // ascending order. For 30 and 70, draw 45 passes both starts and ends with entry 1.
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

// The pattern "a)(b" is a case of its own: wrapped in a group it would become the valid "(a)(b)",
// so it has to be refused as it stands. One bad expression costs its own filter and not the
// document.
TEST(EmConfig, AnExpressionThatDoesNotCompileIsDroppedAtParse)
{
    EmConfig config;
    // Malformed, or only for a backtracking engine: a back-reference, a
    // look-ahead.
    config.parse(rootOf("<c><uriFilter regex='(unclosed'><logSampling percent='100'/></uriFilter>"
                        "<uriFilter regex='a)(b'><logSampling percent='100'/></uriFilter>"
                        "<uriFilter regex='(f)\\1'><logSampling percent='100'/></uriFilter>"
                        "<uriFilter regex='f(?=e)'><logSampling percent='100'/></uriFilter>"
                        "<uriFilter regex='feed'><logSampling percent='100'/></uriFilter></c>"));
    ASSERT_EQ(config.filters().size(), 1u);
    EXPECT_EQ(config.filters()[0]->regex(), L"feed");
    config.decideSampling(L"http://x/feed");
    EXPECT_TRUE(config.currentSampling());
}

TEST(EmConfig, PatternsThatBacktrackForMinutesAnswerAndStay)
{
    // Patterns of the server's reply that a backtracking engine takes
    // minutes over against an ordinary address, one with an inline flag, and
    // a nested one of 246 four-byte characters against an address of a
    // thousand of them, twenty times over.
    const std::string four = "\xF0\xA0\x80\x80"; // U+20000
    const std::string other = "\xF0\xA0\x80\x81";
    std::string nested;
    // Each round adds five characters, so 49 rounds and the closing one make the 246. The address
    // of repeated U+20000 satisfies all the groups but lacks the final U+20001.
    for (int i = 0; i < 49; ++i)
        nested += "(" + four + "*)*";
    nested += other;
    std::string thousandFours;
    for (int i = 0; i < 1000; ++i)
        thousandFours += four;
    const struct {
        std::string pattern;
        int copies;
        std::string almost; // an address the pattern does not match
        std::string matching;
    } cases[] = {
        {"(.*)*z", 1, "http://" + std::string(60, 'a') + "/feed", "http://" + std::string(60, 'a') + "/z/feed"},
        {"(a*)*b", 1, "http://" + std::string(60, 'a') + "/feed", "http://" + std::string(60, 'a') + "b/feed"},
        {"(x+x+)+y", 1, "http://" + std::string(60, 'x') + "/feed", "http://" + std::string(60, 'x') + "y/feed"},
        {"(?-i)a", 1, "http://b/feed", "http://a/feed"},
        {nested, 20, "http://h/" + thousandFours + "/feed", "http://h/" + thousandFours + other + "/feed"},
    };
    // No time is measured here; an engine that backtracks would show as a test that does not end.
    // The slow filters set adEvents and the ordinary one wallEvents, which tells them apart in the
    // result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string xml = "<c>";
        for (int i = 0; i < c.copies; ++i)
            xml += "<uriFilter regex='" + c.pattern + "'><logSampling percent='100' adEvents='true'/></uriFilter>";
        xml += "<uriFilter regex='feed'><logSampling percent='100' wallEvents='true'/></uriFilter></c>";
        EmConfig config;
        Draws draws;
        config.setDrawsForTesting(boost::ref(draws));
        config.parse(rootOf(xml));
        ASSERT_EQ(config.filters().size(), static_cast<size_t>(c.copies) + 1);

        // Each matching filter draws twice; the ordinary one samples last.
        config.decideSampling(fromUtf8(c.almost));
        EXPECT_EQ(draws.taken, 2);
        ASSERT_TRUE(config.currentSampling());
        EXPECT_TRUE(config.currentSampling()->wallEvents);
        draws.taken = 0;
        config.decideSampling(fromUtf8(c.matching));
        // For the nested pattern that is 2 * 21 = 42 draws, for the others 4. Any filter that gave
        // up on its match would lower the count.
        EXPECT_EQ(draws.taken, 2 * (c.copies + 1));
        EXPECT_EQ(config.filters().size(), static_cast<size_t>(c.copies) + 1) << "nothing is dropped";
    }
}

TEST(EmConfig, OneDocumentKeepsABoundedNumberOfFiltersAndProgram)
{
    // A thousand filters: the first hundred are read, in order.
    std::string xml = "<c>";
    for (int i = 0; i < 1000; ++i)
        xml += "<uriFilter regex='/" + std::to_string(i) + "/'><logSampling percent='100'/></uriFilter>";
    EmConfig config;
    config.parse(rootOf(xml + "</c>"));
    ASSERT_EQ(config.filters().size(), EmConfig::maxFilters);
    EXPECT_EQ(config.filters().front()->regex(), L"/0/");
    EXPECT_EQ(config.filters().back()->regex(), L"/" + std::to_wstring(EmConfig::maxFilters - 1) + L"/");
    // The slashes around the number keep "/10/" or "/0/" from matching inside "/100/", so each
    // address can match just the filter with its own number.
    config.decideSampling(L"http://h/99/feed");
    EXPECT_TRUE(config.currentSampling());
    config.decideSampling(L"http://h/100/feed");
    EXPECT_FALSE(config.currentSampling());

    // Large programs are kept while they fit together; a small filter after
    // them still fits.
    const std::wstring large = L"[^#]{900}#";
    UntrustedRegex expression;
    ASSERT_TRUE(expression.compile(large));
    // Whole division gives how many large programs fit. The check that this is below 30 makes sure
    // the document really exceeds the total; otherwise the test would pass without reaching the
    // limit.
    const size_t fitting = EmConfig::maxProgramTotal / expression.programSize();
    ASSERT_LT(fitting, 30u);
    xml = "<c>";
    for (int i = 0; i < 30; ++i)
        xml += "<uriFilter regex='" + toUtf8(large) + "'><logSampling percent='100'/></uriFilter>";
    xml += "<uriFilter regex='feed'><logSampling percent='100'/></uriFilter></c>";
    config.parse(rootOf(xml));
    // A program that does not fit is skipped without ending the read, so the small filter at the
    // end takes room the large ones left over.
    ASSERT_EQ(config.filters().size(), fitting + 1);
    EXPECT_EQ(config.filters().back()->regex(), L"feed");
    Draws draws;
    config.setDrawsForTesting(boost::ref(draws));
    // The address has 9 + (maxSubjectLength - 20) + 1 characters, ten short of the limit. It does
    // not contain "feed", so the draws come from the large filters alone, two for each one kept.
    config.decideSampling(L"http://h/" + std::wstring(UntrustedRegex::maxSubjectLength - 20, L'x') + L"#");
    EXPECT_EQ(draws.taken, static_cast<int>(2 * fitting));
}

TEST(EmConfig, TheSerializedConfigurationReadsBackAsItWas)
{
    // Text to escape, numbers to keep to the last digit, tabs and line breaks
    // that an attribute would otherwise read as spaces, and filters refused.
    const char* xml = "<any duration='0.1'><cookie>a&amp;b &lt;\"c\"&gt;&#13;d</cookie>"
                      "<logBufferingParams maxEvents='-3' maxDelay='2.5e10'/>"
                      "<uriFilter regex='^http://a\\.&amp;[&lt;&gt;]&#9;&#10;&#13;&apos;\"'>"
                      "<logSampling percent='33.3' adEvents='TRUE'/><logSampling percent='x' contentEvents='true'/>"
                      "<everyNColumns percent='100' n='7'/></uriFilter>"
                      "<uriFilter regex='(refused'><logSampling percent='100'/></uriFilter>"
                      "<uriFilter regex='(?=refused)'><logSampling percent='100'/></uriFilter>"
                      "<uriFilter regex='\xE2\x82\xAC'><uriFilter regex='inner'/>"
                      "<logSampling percent='50' wallEvents='true'/></uriFilter></any>";
    EmConfig config;
    config.parse(rootOf(xml));
    ASSERT_EQ(config.filters().size(), 3u);
    const std::wstring text = config.serialize();
    // The word occurs in the two refused patterns and nowhere else in the document, so its absence
    // shows that neither was written.
    EXPECT_EQ(text.find(L"refused"), std::wstring::npos);

    EmConfig again;
    again.parse(rootOf(toUtf8(text)));
    // Comparing text with text catches differences in values not checked one by one below.
    EXPECT_EQ(again.serialize(), text);
    EXPECT_EQ(again.duration(), 0.1f);
    // A bare carriage return in XML text is read as a line feed, so it survives only when written
    // as a character reference.
    EXPECT_EQ(again.cookie(), L"a&b <\"c\">\rd");
    EXPECT_EQ(again.maxEvents(), -3);
    EXPECT_EQ(again.maxDelay(), 2.5e10f);
    ASSERT_EQ(again.filters().size(), 3u);
    EXPECT_EQ(again.filters()[0]->regex(), L"^http://a\\.&[<>]\t\n\r'\"");
    ASSERT_EQ(again.filters()[0]->logSamplings.size(), 2u);
    EXPECT_EQ(again.filters()[0]->logSamplings[0]->percent, 33.3f);
    EXPECT_TRUE(again.filters()[0]->logSamplings[0]->adEvents);
    EXPECT_FALSE(again.filters()[0]->logSamplings[0]->contentEvents);
    // The unreadable percent was taken as 0 at the first parse and must come back as an entry with
    // 0, not vanish.
    EXPECT_EQ(again.filters()[0]->logSamplings[1]->percent, 0);
    EXPECT_TRUE(again.filters()[0]->logSamplings[1]->contentEvents);
    ASSERT_EQ(again.filters()[0]->everyNColumns.size(), 1u);
    EXPECT_EQ(again.filters()[0]->everyNColumns[0]->n, 7);
    // A filter inside another lends the outer one its entries, as read.
    EXPECT_EQ(again.filters()[1]->regex(), L"\u20AC");
    ASSERT_EQ(again.filters()[1]->logSamplings.size(), 1u);
    EXPECT_TRUE(again.filters()[1]->logSamplings[0]->wallEvents);
    // The nested filter comes out as a filter of its own, directly after the one that holds it.
    EXPECT_EQ(again.filters()[2]->regex(), L"inner");
    EXPECT_TRUE(again.filters()[2]->logSamplings.empty());
}

// Two objects with the same seed are asked in turn. If they shared one generator, they would split
// a single sequence between them and the two lists would not be expected to agree.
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
    // Both entries have to occur in 64 feeds. A generator seeded again from the clock at each feed
    // would repeat one draw while the clock stands still, and one of the counts would be zero.
    EXPECT_NE(std::count(a.begin(), a.end(), 1), 0);
}
