// test-labels: selftest
#include "core/msg/test/MessageTest.h"
#include "core/msg/test/TestMessageSender.h"

#include "core/utils/logging/LogManager.h"
#include "core/utils/logging/LogStatement.h"
#include "support/Fixtures.h"
#include "support/LogLines.h"
#include "support/MessagingServerTesting.h"
#include "support/SelfTestRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace tesvara;

namespace {

// Runs the messaging self tests, some by name through SelfTestRun and some by direct calls, and
// checks what they print, log or send. Small text helpers cut the output at its heading lines, so
// that messages can be counted section by section. The set-up of the messages works once per
// process and answers each further try with the notice below, so the order of calls within a test
// matters. The sender tests look at the requests that reached the fake service.
const char kRestart[] = "Some tests already ran, please restart firefox\n";

// Binary mode keeps line breaks as they are for an exact comparison. A file that can't be opened
// gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text after the heading line.
std::string after(const std::string& text, const std::string& heading)
{
    // The line break belongs to the search, so a heading only matches where its line ends. A
    // heading that isn't found gives "(missing)", which makes the caller's comparison fail with a
    // readable text.
    const size_t at = text.find(heading + "\n");
    return at == std::string::npos ? std::string("(missing)") : text.substr(at + heading.size() + 1);
}

// If the second heading isn't there, find() gives npos and substr() returns everything up to the
// end.
std::string between(const std::string& text, const std::string& first, const std::string& second)
{
    const std::string rest = after(text, first);
    return rest.substr(0, rest.find(second + "\n"));
}

std::string joined(const test::LogLines& log)
{
    std::string text;
    for (const std::string& line : log.lines())
        text += line + "\n";
    return text;
}

} // namespace

TEST(MessageTest, SetUpRunsOncePerProcess)
{
    test::SelfTestRun run;
    // Only the first name adds messages. The other three each need the set-up again and print the
    // notice.
    ASSERT_EQ(0, run({"setUp", "setUp", "testSortOrders", "testConversations"}));
    EXPECT_EQ(0u, run.output.find("Adding messages to the message manager\n"));
    EXPECT_EQ(15u, test::occurrences(run.output, "<Message>"));
    EXPECT_EQ(7u, test::occurrences(run.output, "<Contact>"));
    // The closing tag is part of the pattern, since "Message 1" alone would also match "Message
    // 10" to "Message 15".
    for (int i = 1; i <= 15; ++i)
        EXPECT_EQ(1u, test::occurrences(run.output, "<Body>Message " + std::to_string(i) + "</Body>")) << i;
    EXPECT_EQ(1u, test::occurrences(run.output, "<Id>3014</Id>"));
    EXPECT_EQ(1u, test::occurrences(run.output, "<Id>1006</Id>\n"));
    // The second set-up and both tests that depend on it stop at the notice.
    const std::string tail = run.output.substr(run.output.rfind("</Contact>\n") + 11);
    EXPECT_EQ(std::string(kRestart) + kRestart + kRestart, tail);
}

TEST(MessageTest, RequestBodiesMatchTheGoldenText)
{
    test::SelfTestRun run;
    ASSERT_EQ(0, run({"printRequestBodies"}));
    // Compares the whole output, so a change of a single space or line break counts.
    EXPECT_EQ(readFile(test::fixturePath("selftest/request-bodies.txt")), run.output);
}

// In this process, logged in, so that the iterators see the messages.
TEST(MessageTest, OrdersAndTheLogOfConversations)
{
    test::ServerTestBed bed;
    bed.logIn();

    testing::internal::CaptureStdout();
    MessageTest::testSortOrders();
    const std::string sorted = testing::internal::GetCapturedStdout();
    EXPECT_EQ(15u, test::occurrences(between(sorted, "Testing sort by id", "Testing sort by timestamp"), "<Body>Message "))
        << sorted;
    // Kind 3 with key 0 is empty: the count line alone ends the output.
    EXPECT_EQ("Number of messages: 15\n", after(sorted, "Testing sort by contact"));

    testing::internal::CaptureStdout();
    MessageTest::testConversations();
    // testSortOrders() above has already used up this process's set-up.
    EXPECT_EQ(kRestart, testing::internal::GetCapturedStdout());

    // Each conversation with its contact, the last one included.
    testing::internal::CaptureStdout();
    // Prints the messages that the earlier call added. It needs no set-up of its own, so it still
    // works after the notice.
    MessageTest::printOrders();
    const std::string orders = testing::internal::GetCapturedStdout();
    EXPECT_EQ(15u, test::occurrences(between(orders, "Messages, sorted by id", "Messages, sorted by Timestamp Contact"),
                         "<Body>Message "));
    const std::string withContacts = after(orders, "Messages, also sorted by Timestamp Contact");
    EXPECT_EQ(15u, test::occurrences(withContacts, "<Body>Message ")) << withContacts;
    // Set-up prints seven contacts, but only the six with a conversation appear here.
    EXPECT_EQ(6u, test::occurrences(withContacts, "<Contact>")) << withContacts;

    // A reference to the setting of the whole process, so the old value is kept and put back at
    // the end. The checks in between are all EXPECT, which don't leave the test early.
    std::atomic<int>& threshold = getLogLevelThreshold();
    const int previous = threshold.load();
    {
        test::LogLines log;
        // At this level the heading still goes to standard output, but the threads themselves must
        // not reach the log.
        threshold.store(LogInfo);
        testing::internal::CaptureStdout();
        MessageTest::testThreads();
        EXPECT_EQ("Messages, sorted by SORT_TIMESTAMP_THREAD\n", testing::internal::GetCapturedStdout());
        EXPECT_EQ(std::string::npos, joined(log).find("ThreadId: ")) << joined(log);
        EXPECT_EQ(std::string::npos, joined(log).find("<Message>")) << joined(log);

        threshold.store(LogDebug);
        // Goes through the same order as before, now with debug lines let through, so the missing
        // lines above were a matter of level and not of an empty list.
        MessageManager::Iterator threads(MessageManager::Iterator::SORT_TIMESTAMP_THREAD, TQInt64());
        MessageTest::output4(threads);
        // Every message is its own thread.
        EXPECT_EQ(15u, test::occurrences(joined(log), "ThreadId: 20")) << joined(log);
        EXPECT_EQ(15u, test::occurrences(joined(log), "<Message>")) << joined(log);
    }
    threshold.store(previous);
}

TEST(TestMessageSender, SendsTwoMessagesARequestAndAnOddLastOneAlone)
{
    test::ServerTestBed bed;
    const uint64_t user = bed.logIn();

    // Two recipients, five messages and three content sources for each message. Five messages in
    // pairs make three requests, of 2, 2 and 1.
    TestMessageSender().sendTestMessages(2, 5, 3, "odd_");
    ASSERT_TRUE(bed.settle());

    // The requests may reach the service in any order.
    std::multiset<size_t> perRequest;
    std::string alone;
    for (const auto& request : bed.service.requests())
        if (request.type == "Messages" && request.method == "Send") {
            const size_t messages = test::occurrences(request.envelope, "This is message ");
            // A multiset keeps both twos and ignores the order in which the requests came.
            perRequest.insert(messages);
            if (messages == 1)
                alone = request.envelope;
        }
    EXPECT_EQ((std::multiset<size_t>{1, 2, 2}), perRequest);
    EXPECT_EQ(std::vector<std::string>(), bed.service.problems());
    EXPECT_EQ((std::set<std::string>{"odd_1@tesvara.example.com", "odd_2@tesvara.example.com"}),
              bed.service.emailContacts(user));
    // The "<" ends the number, so this has to be message 5 itself: the odd one is the last.
    EXPECT_NE(std::string::npos, alone.find("This is message 5<")) << alone;
    EXPECT_EQ(3u, test::occurrences(alone, "<ContentSource>"));
}

TEST(TestMessageSender, TheSmallCannedRunSendsOneRequest)
{
    test::ServerTestBed bed;
    bed.logIn();
    // Stops the test before the first run is read if the table has another size.
    ASSERT_EQ(7u, TestMessageSender::runs().size());
    EXPECT_STREQ("foo_", TestMessageSender::runs()[0].prefix);
    TestMessageSender::perform(TestMessageSender::runs()[0]);
    ASSERT_TRUE(bed.settle());
    EXPECT_EQ(1, bed.sent("Messages/Send"));
    EXPECT_EQ(std::vector<std::string>(), bed.service.problems());
}
