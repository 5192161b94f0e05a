// test-labels: failures-shown msg-store
// An object the managers refuse is logged by kind, ids and the fields that
// failed, never with its text.
#include "core/msg/MessageManager.h"
#include "core/msg/message/AttachmentManager.h"
#include "support/LogLines.h"
#include "support/MessagingTesting.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

// The members are built in the order written and destroyed in reverse, so the log recorder starts
// once the queue and the messaging reset are in place and ends before either goes.
class InvalidObjectLogTest : public ::testing::Test {
protected:
    ManualThreadQueue queue;
    test::MessagingReset reset;
    test::LogLines lines;
};

// No logged line holds the text.
void expectNowhere(const test::LogLines& lines, const std::string& text)
{
    // An empty text would be found at position 0 of every line and fail, so callers must pass a
    // real fragment.
    for (const std::string& line : lines.lines())
        EXPECT_EQ(line.find(text), std::string::npos) << line;
}

} // namespace

TEST_F(InvalidObjectLogTest, ARejectedMessageLeavesItsBodyOutOfTheLog)
{
    Message message;
    message.Id = 41;
    message.Revision = 3;
    message.ThreadId = 77;
    message.RecipientId.push_back(5);
    message.Body = L"meet me at the old mill, the code is 4471";
    // No time stamp and no sender: the message is refused.
    EXPECT_EQ(MessageManager::getInstance()->handleDsObject(message).action, L"Error");

    const std::vector<std::string> refused = lines.matching("Invalid object");
    // The checks below index refused[0], so the test has to stop here when nothing matched.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("[error]"), std::string::npos) << refused[0];
    EXPECT_NE(refused[0].find("Message Id 41"), std::string::npos) << refused[0];
    // Both names stand in one search text, so their order in the log line is checked as well.
    EXPECT_NE(refused[0].find("missing: Timestamp SenderId"), std::string::npos) << refused[0];
    expectNowhere(lines, "old mill");
    expectNowhere(lines, "4471");
    // Rules out a dump of the object as markup, even one with the text itself cut out.
    expectNowhere(lines, "<Body>");
}

TEST_F(InvalidObjectLogTest, ARejectedAttachmentLeavesItsAddressesOutOfTheLog)
{
    Attachment attachment;
    attachment.Id = 9;
    attachment.Revision = 1;
    attachment.RoleType = 1;
    attachment.ContentType = 0;
    // "holiday" appears nowhere else in the attachment, so a logged line that holds it shows that
    // the address was written out.
    attachment.HiResContentUrls.push_back(L"http://pictures.example/private/holiday.jpg");
    EXPECT_EQ(AttachmentManager::getInstance()->handleDsObject(attachment).action, L"Error");

    const std::vector<std::string> refused = lines.matching("Invalid object");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("Attachment Id 9"), std::string::npos) << refused[0];
    EXPECT_NE(refused[0].find("missing: ThumbnailUrls ContentSource"), std::string::npos) << refused[0];
    expectNowhere(lines, "holiday");
}
