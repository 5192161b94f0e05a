// test-labels: selftest
#include "test/CoreSelfTests.h"

#include "support/SelfTestRun.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tesvara;

namespace {

// Runs self tests by name through test::SelfTestRun and checks the text they print;
// extractHeaderField is also called directly. Calling the run object with a list of names gives a
// status, 0 in these cases, and leaves the printed text in run.output. This function cuts that
// text at newlines so that tests can address lines by index. A newline at the end adds no empty
// entry, so out.back() is the last printed line, while blank lines in between keep their place and
// count. Settings for a self test go in through setConfig before the call.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string each; std::getline(in, each);)
        result.push_back(each);
    return result;
}

} // namespace

TEST(CoreSelfTests, GzipRoundTripChecksItsCrcAndLeavesTheFileInTheTemporaryFolder)
{
    test::SelfTestRun run;
    ASSERT_EQ(0, run({"gzipTest"}));
    const std::vector<std::string> out = lines(run.output);
    // The checks below index into out, so too short an output has to stop the test here.
    ASSERT_GE(out.size(), 4u) << run.output;
    EXPECT_EQ("crc check: ok", out[1]);
    // A find result of 0 means the line starts with this text; the number after get_in_size is
    // left open.
    EXPECT_EQ(0u, out[2].find("get_out_size 453, get_in_size ")) << out[2];
    // The newline in front pins the number to a line's start. 453 is the size reported above, and
    // the rejoined text is one longer because of its final blank.
    EXPECT_NE(std::string::npos, run.output.find("\n453, The polar bear is")) << run.output;
    // The words come back joined by single blanks, one after the last.
    EXPECT_NE(std::string::npos, run.output.find("\n454, The polar bear is")) << run.output;

    const std::string file = run.dir.read("polar.gz");
    EXPECT_EQ(std::to_string(file.size()), out[0]);
    // A gzip file has a header of at least 10 bytes and a trailer of 8 (CRC and length), so 18 is
    // the least possible. The assertion also makes the two indexed reads below valid.
    ASSERT_GE(file.size(), 18u);
    EXPECT_EQ('\x1f', file[0]);
    EXPECT_EQ('\x8b', file[1]);
}

TEST(CoreSelfTests, ExtractHeaderFieldReadsWholeLinesByName)
{
    // The lines differ on purpose: one ends in CR LF, one has a lower-case name and no blank after
    // its colon. Looking up "Content-Type" must still give "image/jpeg", without the CR.
    const std::string headers = "HTTP/1.1 200 OK\nContent-Length: 25359\ncontent-type:image/jpeg\r\n"
                                "X-Note: a|b^c\nX-Content-Type: text/html\n";
    std::string value = "untouched";
    // A missing field gives false and leaves the caller's string as it was.
    EXPECT_FALSE(extractHeaderField(headers, "Expires", value));
    EXPECT_EQ("untouched", value);
    ASSERT_TRUE(extractHeaderField(headers, "Content-Type", value));
    EXPECT_EQ("image/jpeg", value);
    ASSERT_TRUE(extractHeaderField(headers, "Content-Length", value));
    EXPECT_EQ("25359", value);
    // The value runs to the line's end, "|" and "^" included.
    ASSERT_TRUE(extractHeaderField(headers, "X-Note", value));
    EXPECT_EQ("a|b^c", value);
    // A name is matched at a line's start only.
    ASSERT_TRUE(extractHeaderField("X-Content-Type: text/html\n", "X-Content-Type", value));
    // This text has no plain Content-Type line, so a match in the middle of "X-Content-Type" would
    // show up here.
    EXPECT_FALSE(extractHeaderField("X-Content-Type: text/html\n", "Content-Type", value));

    test::SelfTestRun run;
    ASSERT_EQ(0, run({"headerFieldTest"}));
    EXPECT_EQ("25359\n", run.output);
}

TEST(CoreSelfTests, RegexTestReadsSubjectAndPatternFromTheDeveloperConfiguration)
{
    test::SelfTestRun bare;
    ASSERT_EQ(0, bare({"regexTest"}));
    // An empty pattern matches the empty subject and has no groups.
    EXPECT_EQ("Email: \nReg Expr: \n\n", bare.output);

    test::SelfTestRun configured;
    configured.setConfig("<Test><String1>ann.lee@example.com</String1>"
                         "<String2>([a-z.]+)@(example)\\.(com|org)</String2></Test>");
    // The pattern has three groups, and one "Match" line is printed for each group: the part
    // before the "@", "example" and "com". The whole match is not printed.
    ASSERT_EQ(0, configured({"regexTest"}));
    EXPECT_EQ("Email: ann.lee@example.com\nReg Expr: ([a-z.]+)@(example)\\.(com|org)\n\n"
              "Match ann.lee\nMatch example\nMatch com\n",
              configured.output);

    configured.setConfig("<Test><String1>x</String1><String2>y</String2></Test>");
    // The same object runs again. Comparing the whole output works because it holds the latest
    // run's text alone.
    ASSERT_EQ(0, configured({"regexTest"}));
    EXPECT_EQ("Email: x\nReg Expr: y\n\nNo match\n", configured.output);

    // A pattern that does not compile is reported, not fatal.
    configured.setConfig("<Test><String1>x</String1><String2>(x</String2></Test>");
    // The group in "(x" is left open, so the pattern cannot compile, yet the status stays 0.
    ASSERT_EQ(0, configured({"regexTest"}));
    EXPECT_NE(std::string::npos, configured.output.find("\n\nBad regular expression: ")) << configured.output;
}

TEST(CoreSelfTests, CannedContactsAreBuiltOncePerProcess)
{
    test::SelfTestRun run;
    // The three tests share one process, and their order matters: the first one builds the contact
    // list that the other two then find.
    ASSERT_EQ(0, run({"contactMatchTest", "contactSortTest", "addContactsTest"}));
    const std::vector<std::string> out = lines(run.output);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ("Adding contacts to the contact manager", out.front());
    // Nine contacts carry the ids 1000 to 1008. Finding the first and the last id exactly once
    // shows that the list was not built a second time.
    EXPECT_EQ(9u, test::occurrences(run.output, "<Contact>"));
    EXPECT_EQ(1u, test::occurrences(run.output, "\t<Id>1000</Id>"));
    EXPECT_EQ(1u, test::occurrences(run.output, "\t<Id>1008</Id>"));
    // Counts the addresses whose "@mail" is not followed by ".example". Each "@mail.example" is
    // also counted as "@mail", so the unsigned difference cannot drop below zero.
    EXPECT_EQ(6u, test::occurrences(run.output, "@mail") - test::occurrences(run.output, "@mail.example"));
    // The manager holds none of the canned contacts.
    EXPECT_NE(std::string::npos, run.output.find("Testing match with string 'a'\nNo results found\n"));
    // The sort test then refuses; the add test finds the list built and
    // sends nothing.
    EXPECT_EQ("Some tests already ran, please restart firefox", out.back());
    EXPECT_EQ(std::string::npos, run.output.find("Testing sort by id"));
    EXPECT_EQ(std::string::npos, run.output.find("Adding contacts\n"));
}

TEST(CoreSelfTests, TextAndRequestChecksPrintTheirLines)
{
    test::SelfTestRun run;
    ASSERT_EQ(0, run({"boolTest", "xmlEscapeTest", "printElapsedTime", "sha256Test", "allContactsTest",
                      "contactXmlTest", "dateTest"}));
    const std::vector<std::string> out = lines(run.output);
    ASSERT_GE(out.size(), 12u) << run.output;
    const std::vector<std::string> bools = {"boolTest 1 : ",      "boolTest 2: true",  "boolTest 3 : true",
                                            "boolTest 4 : false", "boolTest 5 : false", "boolTest 6 : false"};
    // The first six lines are compared as a block, so their order and the uneven blanks around the
    // colons count too.
    EXPECT_EQ(bools, std::vector<std::string>(out.begin(), out.begin() + 6));
    EXPECT_NE(std::string::npos,
              out[7].find(", xml-encoded: Tom said &quot;5 &lt; 7 &amp; 9 &gt; 3&quot; isn&#039;t news"))
        << out[7];
    // Decoding gives the sentence back.
    const std::string sentence = out[7].substr(0, out[7].find(", xml-encoded: "));
    EXPECT_EQ(sentence, out[7].substr(out[7].size() - sentence.size()));
    EXPECT_EQ("Time elapsed in msec: 0", out[8]);
    EXPECT_EQ(0u, out[9].find("sha256 hash of string1: "));
    // A SHA-256 hash has 32 bytes, written as 64 hexadecimal digits.
    EXPECT_EQ(64u, out[9].size() - std::string("sha256 hash of string1: ").size());
    EXPECT_EQ("All Contacts, sorted by id", out[11]);
    EXPECT_EQ("Number of contacts: 0", out[12]);
    EXPECT_NE(std::string::npos, run.output.find("readXml<Contact>, detail contact: 2001\n"));
    // The tabs and the newline are part of the match, so the id must be directly followed by the
    // last name at that depth.
    EXPECT_EQ(1u, test::occurrences(run.output, "<Id>2001</Id>\n\t\t\t\t<Lastname>Kowalska"));
    EXPECT_NE(std::string::npos, run.output.find("deleteXml\n"));
    EXPECT_EQ(0u, out.back().find("dateTest ")) << out.back();
}
