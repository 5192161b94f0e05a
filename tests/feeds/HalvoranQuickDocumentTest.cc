// test-labels: feeds-syndication
#include "feeds/HalvoranQuickDocument.h"

#include "platform/ie/CXmlDomDocument.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

boost::shared_ptr<DomDocument> parse(const std::string& xml)
{
    return CXmlDomDocument::parse(std::vector<char>(xml.begin(), xml.end()));
}

// The values are put into the XML as they are, without escaping, so a caller that needs "<" or "&"
// in a pattern has to write it as an entity.
std::string quickDocument(const std::string& src, const std::string& dst, const std::string& version = "1.0")
{
    return "<halvoran-quick version='" + version + "'><src>" + src + "</src><dst>" + dst +
           "</dst></halvoran-quick>";
}

} // namespace

TEST(HalvoranQuickDocument, RewritesMatchingImageUrls)
{
    HalvoranQuickDocument quick;
    ASSERT_TRUE(quick.read(parse(quickDocument("(.*)-small\\.jpg", "{1}-large.jpg"))));
    std::wstring full;
    EXPECT_EQ(quick.rewrite(L"http://h/a/p1-small.jpg", full), HalvoranQuickDocument::Rewritten);
    EXPECT_EQ(full, L"http://h/a/p1-large.jpg");
    EXPECT_EQ(quick.rewrite(L"http://h/a/p1-small.png", full), HalvoranQuickDocument::NoMatch);
    // A failed match clears the output, so the address from the previous call does not linger in
    // it.
    EXPECT_EQ(full, L"");
    // The pattern has to cover the whole address: the trailing "?x" is enough to prevent a match.
    EXPECT_EQ(quick.rewrite(L"http://h/a/p1-small.jpg?x", full), HalvoranQuickDocument::NoMatch);
}

TEST(HalvoranQuickDocument, ExpandsPlaceholdersGroupByGroup)
{
    const struct {
        const wchar_t* pattern;
        std::vector<std::wstring> groups; // [0] is the whole match
        const wchar_t* expanded;
    } cases[] = {
        {L"{1}/{2}/{1}", {L"", L"a", L"b"}, L"a/b/a"},               // a group named twice
        {L"{1}{3}", {L"", L"a", L"b"}, L"a{3}"},                     // beyond the groups
        {L"{0}{1}", {L"whole", L"a"}, L"{0}a"},                      // {0} stays
        {L"x{1}y", {L"", L"{1}"}, L"x{1}y"},                          // not expanded again
        {L"{2}{1}", {L"", L"{2}", L"b"}, L"bb"},                      // a later group's placeholder is
        {L"{1}{10}", {L"", L"a", L"", L"", L"", L"", L"", L"", L"", L"", L"j"}, L"aj"},
        {L"{ 1}{1 }{01}", {L"", L"a"}, L"{ 1}{1 }{01}"},
        {L"{1}", {L"", L""}, L""},                                   // a group that took no part
    };
    // Groups are filled in one after the other, each over the whole text so far. With "{2}{1}",
    // group 1 as "{2}" and group 2 as "b", the first step gives "{2}{2}" and the second "bb". A
    // group's own placeholder inside its value stays, as its turn has passed.
    for (const auto& c : cases) {
        std::wstring out;
        ASSERT_TRUE(HalvoranQuickDocument::expandTemplate(c.pattern, c.groups, 100, out)) << c.pattern;
        EXPECT_EQ(out, c.expanded) << c.pattern;
    }
    std::wstring out;
    // The limit of 100 characters is inclusive: three times 40 makes 120 and is refused, twice 50
    // makes exactly 100 and passes.
    EXPECT_FALSE(HalvoranQuickDocument::expandTemplate(L"{1}{1}{1}", {L"", std::wstring(40, L'x')}, 100, out));
    EXPECT_TRUE(HalvoranQuickDocument::expandTemplate(L"{1}{1}", {L"", std::wstring(50, L'x')}, 100, out));
}

TEST(HalvoranQuickDocument, RefusesDocumentsOfAnotherShape)
{
    // Each entry departs in one respect from a document that would be accepted, so a refusal
    // points to that one rule. A prefix on the root element is refused, although prefixed children
    // are accepted further down.
    const std::string cases[] = {
        quickDocument("(.*)", "{1}", "1.1"),
        quickDocument("(.*)", "{1}", ""),
        "<halvoran-quick><src>(.*)</src><dst>{1}</dst></halvoran-quick>",
        "<q:halvoran-quick xmlns:q='urn:q' version='1.0'><src>(.*)</src><dst>{1}</dst></q:halvoran-quick>",
        "<other version='1.0'><src>(.*)</src><dst>{1}</dst></other>",
        quickDocument("", "{1}"),
        quickDocument("(.*)", ""),
        quickDocument("(unclosed", "{1}"),
        quickDocument(std::string(UntrustedRegex::maxPatternLength + 1, 'a'), "{1}"),
        // The last "src" counts.
        "<halvoran-quick version='1.0'><src>(.*)</src><src></src><dst>{1}</dst></halvoran-quick>",
    };
    for (const std::string& xml : cases) {
        // A new object for each document, so that nothing read earlier can affect the answer.
        HalvoranQuickDocument quick;
        EXPECT_FALSE(quick.read(parse(xml))) << xml;
    }
    HalvoranQuickDocument quick;
    EXPECT_FALSE(quick.read(boost::shared_ptr<DomDocument>()));
    // Prefixed children are read by their local name; the last of each wins.
    ASSERT_TRUE(quick.read(parse("<halvoran-quick version='1.0' xmlns:q='urn:q'><q:src>x</q:src>"
                                 "<src>(.*)</src><dst>a</dst><q:dst>b{1}</q:dst><other/></halvoran-quick>")));
    // The winning "src" has no prefix and the winning "dst" has one: position decides, not the
    // prefix.
    EXPECT_EQ(quick.sourcePattern(), L"(.*)");
    EXPECT_EQ(quick.destinationTemplate(), L"b{1}");
}

TEST(HalvoranQuickDocument, HostilePatternAnswersWithoutBacktracking)
{
    HalvoranQuickDocument quick;
    // A run of the letter a can be divided between "a" and "aa" in a number of ways that grows
    // exponentially with its length. An engine that backtracks would try them all before giving up
    // on a text without a final b.
    ASSERT_TRUE(quick.read(parse(quickDocument("(a|aa)+(b)", "{2}"))));
    std::wstring almost(UntrustedRegex::maxSubjectLength, L'a');
    std::wstring full;
    EXPECT_EQ(quick.rewrite(almost, full), HalvoranQuickDocument::NoMatch);
    // Replacing the last letter keeps the text at the maximum length, which is therefore still
    // tried. It now matches, and {2} yields the single "b".
    almost.back() = L'b';
    EXPECT_EQ(quick.rewrite(almost, full), HalvoranQuickDocument::Rewritten);
    EXPECT_EQ(full, L"b");
    // Longer image URLs are not tried at all, matching or not.
    EXPECT_EQ(quick.rewrite(L'a' + almost, full), HalvoranQuickDocument::NoMatch);
}
