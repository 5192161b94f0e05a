// test-labels: msg-server
#include "core/msg/net/TQServerRequest.h"

#include "core/msg/contact/Contact.h"
#include "core/msg/message/SendMessageW.h"
#include "core/msg/net/TQServerApi.h"
#include "core/utils/AppData.h"
#include "core/utils/Digest.h"
#include "core/utils/TextUtils.h"
#include "core/utils/ZipStream.h"
#include "support/ConfigText.h"
#include "support/LogLines.h"
#include "support/MessagingTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <utility>

using namespace tesvara;

// A fresh data folder for the copies of compressed bodies.
static const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

// First in this program: the first envelope of the process carries 1000.
TEST(TQServerRequest, GoldenEnvelopes)
{
    // The clock is stopped a quarter second before the next full one. The envelope's time is
    // expected to be cut to 1700000000, not rounded up.
    test::TestClock clock(1700000000.75);
    TQServerRequest challenge(L"Auth", L"Challenge");
    // Empty content gives the short form of the Data element instead of an opening and a closing
    // tag.
    EXPECT_EQ(toUtf8(challenge.queryXml(L"")), "<?xml version=\"1.0\"?>\n"
                                                "<Request>\n"
                                                "\t<Version>1.0.0</Version>\n"
                                                "\t<Type>Auth</Type>\n"
                                                "\t<Method>Challenge</Method>\n"
                                                "\t<CorrelationId>1000</CorrelationId>\n"
                                                "\t<Timestamp>1700000000</Timestamp>\n"
                                                "\t<Data/>\n"
                                                "</Request>\n");

    // Type and Method are escaped; the Data content goes in as it is.
    TQServerRequest odd(L"A&B", L"<List>");
    // Because the content is copied unchanged, whoever builds it must escape its values first; the
    // Data builders do so, as their test below shows.
    EXPECT_EQ(toUtf8(odd.queryXml(L"\t\t<Raw>a & b < c</Raw>\n")), "<?xml version=\"1.0\"?>\n"
                                                                    "<Request>\n"
                                                                    "\t<Version>1.0.0</Version>\n"
                                                                    "\t<Type>A&amp;B</Type>\n"
                                                                    "\t<Method>&lt;List&gt;</Method>\n"
                                                                    "\t<CorrelationId>1001</CorrelationId>\n"
                                                                    "\t<Timestamp>1700000000</Timestamp>\n"
                                                                    "\t<Data>\n"
                                                                    "\t\t<Raw>a & b < c</Raw>\n"
                                                                    "\t</Data>\n"
                                                                    "</Request>\n");
    // The two envelopes above took 1000 and 1001 from one counter shared by the process. Any
    // request built before this test would shift all three numbers.
    EXPECT_EQ(TQServerRequest::nextCorrelationId(), L"1002");
}

TEST(TQServerRequest, SigningChoicesAndNoAddressWithoutAService)
{
    test::MessagingReset reset;
    // Only the two requests that lead to a session go unsigned. The type alone does not decide it:
    // Logout and Reauthenticate are Auth requests too and are signed.
    struct Case {
        const wchar_t* type;
        const wchar_t* method;
        bool signedRequest;
    } cases[] = {
        {L"Auth", L"Challenge", false}, {L"Auth", L"Authenticate", false},
        {L"Auth", L"Logout", true},     {L"Auth", L"Reauthenticate", true},
        // Not only Auth: every request carries the session.
        {L"Messages", L"List", true},   {L"Object", L"Poll", true},
    };
    // No service is configured in this program until the test of its
    // addresses below (whose configuration would also set up the logging,
    // once per process, before the logging test).
    EXPECT_FALSE(TQServerRequest::isServiceConfigured());
    for (const Case& c : cases) {
        TQServerRequest request(c.type, c.method);
        EXPECT_EQ(request.needsSignature(), c.signedRequest) << toUtf8(c.method);
        // Without a configured service the address is empty for every kind here, signed or not.
        EXPECT_EQ(request.url(), L"");
    }
    EXPECT_TRUE(TQServerRequest(L"Contacts", L"Edit").isEditMethod());
    // The method name is compared with regard to case, so "edit" is a different method.
    EXPECT_FALSE(TQServerRequest(L"Contacts", L"edit").isEditMethod());
}

TEST(TQServerRequest, LogLinesHideTheSecrets)
{
    // Covers the shapes that a simple replacement could miss: elements side by side on one line,
    // the same element twice, and a value containing an entity.
    const std::string text = "<Data>\n\t<Username>ann</Username>\n\t<Response>abc123</Response>\n"
                             "\t<Session>s1</Session><Secret>k&amp;1</Secret><Secret>two</Secret>\n</Data>";
    EXPECT_EQ(TQServerRequest::loggableText(text),
              "<Data>\n\t<Username>ann</Username>\n\t<Response>(hidden)</Response>\n"
              "\t<Session>(hidden)</Session><Secret>(hidden)</Secret><Secret>(hidden)</Secret>\n</Data>");
    // Text that ends before the closing tag is hidden from the opening tag on, and no closing tag
    // is made up for it.
    EXPECT_EQ(TQServerRequest::loggableText("<Secret>cut off"), "<Secret>(hidden)");
}

TEST(TQServerRequest, EnvelopesAreLoggedUnderTheirSettingWithoutSecrets)
{
    // Both settings are on: the log level lets debug lines through, and Logging turns on the lines
    // for envelopes.
    const std::string on = "<Tesvara><LogManager><Level>Debug</Level></LogManager>"
                           "<TQServerRequest><Logging>true</Logging></TQServerRequest></Tesvara>";
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(on.begin(), on.end())));
    test::LogLines log;
    // Building the envelope is what writes the log line, so nothing has to be sent and the
    // returned text is not needed.
    TQServerRequest(L"Auth", L"Authenticate").queryXml(TQServerApi::authenticateXml(L"ann", L"c1", L"answer"));
    TQServerRequest(L"Object", L"Poll").queryXml(L"");
    // An empty configuration puts the settings back. The captured lines are kept in the log object
    // and can still be checked afterwards.
    const std::string none = "<Tesvara/>";
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(none.begin(), none.end())));

    EXPECT_TRUE(log.contains("<Response>(hidden)</Response>"));
    EXPECT_TRUE(log.contains("<Username>ann</Username>"));
    EXPECT_FALSE(log.contains("answer"));
    EXPECT_FALSE(log.contains("Object/Poll")) << "polls are logged under LogPolling only";
}

TEST(TQServerRequest, EveryRequestGoesOverHttpsToTheConfiguredServer)
{
    test::MessagingReset reset;
    // The port belongs to the setting and must appear unchanged in the address, followed by the
    // version, type and method, each closed by a slash.
    test::applyConfigText("<Tesvara><TQServerRequest><Server>messaging.example.com:8443</Server>"
                          "</TQServerRequest></Tesvara>");
    EXPECT_TRUE(TQServerRequest::isServiceConfigured());
    for (const auto& kind : {std::make_pair(L"Auth", L"Challenge"), std::make_pair(L"Messages", L"List"),
                             std::make_pair(L"Object", L"Poll")})
        EXPECT_EQ(TQServerRequest(kind.first, kind.second).url(),
                  std::wstring(L"https://messaging.example.com:8443/v1.0/") + kind.first + L"/" + kind.second + L"/");
    // A host and port only: anything else is no service at all.
    for (const char* server :
         {"https://messaging.example.com", "messaging.example.com/v2", "user@messaging.example.com"}) {
        // Each value breaks the rule in one way: a scheme in front, a path behind, or a user name
        // before the host.
        test::applyConfigText(std::string("<Tesvara><TQServerRequest><Server>") + server +
                              "</Server></TQServerRequest></Tesvara>");
        EXPECT_FALSE(TQServerRequest::isServiceConfigured()) << server;
        EXPECT_EQ(TQServerRequest(L"Auth", L"Challenge").url(), L"") << server;
    }
    // Leaves no service configured for the tests that follow in the same process.
    test::applyConfigText("<Tesvara/>");
}

TEST(TQServerRequest, GzipBodyHasTheMagicAndAValidTrailer)
{
    // The long run of one letter compresses well, so the body must come out shorter than the plain
    // text despite the gzip header and trailer.
    const std::string plain = "<?xml version=\"1.0\"?>\n<Request>" + std::string(5000, 'x') + "</Request>\n";
    std::string body = plain;
    TQServerRequest::dumpGzipBody(body);
    // A gzip file has at least 10 bytes of header and 8 of trailer. Anything not longer than these
    // 18 has no compressed data in it.
    ASSERT_GT(body.size(), 18u);
    // The first two bytes of every gzip stream are 1f 8b.
    EXPECT_EQ(static_cast<unsigned char>(body[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(body[1]), 0x8b);
    EXPECT_LT(body.size(), plain.size());

    std::istringstream in(body);
    zip_istream unzip(in);
    // Reads to the end of the stream, which is needed to reach the trailer. The extra parentheses
    // keep the line from being taken as a function declaration.
    std::string back((std::istreambuf_iterator<char>(unzip)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, plain);
    EXPECT_FALSE(unzip.bad()) << "trailer checked";

    // A flipped trailer byte is refused.
    std::string broken = body;
    // The trailer is a four-byte CRC-32 followed by a four-byte length. Six bytes from the end is
    // the third byte of the CRC, and the XOR is sure to change it.
    broken[broken.size() - 6] ^= 0x55;
    std::istringstream brokenIn(broken);
    zip_istream brokenUnzip(brokenIn);
    // The text itself does not matter; reading it all is what makes the stream compare the trailer
    // and fail.
    std::string ignored((std::istreambuf_iterator<char>(brokenUnzip)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(brokenUnzip.fail());
}

TEST(TQServerRequest, GzipOutputCopiesGoToTheUsersDataFolder)
{
    const std::string on = "<Tesvara><TQServerRequest><GzipOutput>true</GzipOutput></TQServerRequest></Tesvara>";
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(on.begin(), on.end())));
    const std::string plain = "<Request><Response>answer</Response></Request>\n";
    std::string body = plain;
    // The call replaces the body with its compressed form and, with this setting on, also writes
    // both forms to files. The plain text is kept aside for the comparison.
    TQServerRequest::dumpGzipBody(body);
    const std::string none = "<Tesvara/>";
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(none.begin(), none.end())));

    // The plain copy must match the text before compression, and the .gz copy the very bytes that
    // would be sent. The number is still 0 although an earlier test compressed a body, since the
    // setting was off then.
    const struct {
        const wchar_t* name;
        std::string bytes;
    } copies[] = {{L"request0.xml", plain}, {L"zrequest0.xml.gz", body}};
    for (const auto& copy : copies) {
        const std::string path = toUtf8(AppData::getInstance()->getFilePath(copy.name));
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), copy.bytes)
            << path;
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
        // Only the owner may read or write the copies. Unlike the log lines, they hold the body in
        // full, including the Response value.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
    }
}

TEST(TQServerApi, DataBuilders)
{
    // The expected texts fix details of the format: MemOnly appears only when it is true, zero ids
    // are left out with the order kept, and a kind missing from the revisions is polled from 0,
    // with contacts before messages.
    struct Case {
        std::wstring built;
        const char* expected;
    } cases[] = {
        {TQServerApi::listXml(0, false, 0, -1),
         "\t\t<DsObjects>\n\t\t\t<Revision>0</Revision>\n\t\t\t<Start>0</Start>\n\t\t\t<End>-1</End>\n"
         "\t\t</DsObjects>\n"},
        {TQServerApi::listXml(42, true, 0, -1),
         "\t\t<DsObjects>\n\t\t\t<Revision>42</Revision>\n\t\t\t<MemOnly>true</MemOnly>\n\t\t\t<Start>0</Start>\n"
         "\t\t\t<End>-1</End>\n\t\t</DsObjects>\n"},
        {TQServerApi::deleteXml(TQServerApi::nonZeroIds({0, 12, 0, 7})),
         "\t\t<DsObjects>\n\t\t\t<Id>12</Id>\n\t\t\t<Id>7</Id>\n\t\t</DsObjects>\n"},
        {TQServerApi::flagMessageXml({3}, L"Read"),
         "\t\t<DsObjects>\n\t\t\t<Message>\n\t\t\t\t<Id>3</Id>\n\t\t\t\t<Status>Read</Status>\n\t\t\t</Message>\n"
         "\t\t</DsObjects>\n"},
        {TQServerApi::authenticateXml(L"Ann & Bob", L"c<1>", L"r"),
         "\t\t<Username>Ann &amp; Bob</Username>\n\t\t<Challenge>c&lt;1&gt;</Challenge>\n\t\t<Response>r</Response>\n"},
        {TQServerApi::pollXml({{L"Messages", RevisionStore(L"Messages", 9, false)}}),
         "\t\t<ContactsRevision>0</ContactsRevision>\n\t\t<MessagesRevision>9</MessagesRevision>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toUtf8(c.built), c.expected);
    // Nothing is left when every id is 0, which is how a caller can tell that there is no request
    // to send.
    EXPECT_TRUE(TQServerApi::nonZeroIds({0, 0}).empty());
}

TEST(TQServerApi, SendDataNestsTheNewAttachments)
{
    Attachment picture;
    picture.Title = L"Sea & sky";
    SendMessageW message(L"Look", 0, {}, {}, {GenericRoute(L"Email", L"bo@example.com")}, {}, {picture});
    // The copy differs from the message only in its id, so the single one that passes the filter
    // is decided by the id alone.
    SendMessageW sent(message);
    sent.Id = 5;
    EXPECT_EQ(TQServerApi::filterMessages({message, sent}, false).size(), 1u);

    const std::string text = toUtf8(TQServerApi::sendMessageXml({message}));
    // The builder adds only the enclosing element. The message writes itself, indented by three
    // tabs to sit inside it, and its new attachment goes one level deeper.
    EXPECT_EQ(text, "\t\t<DsObjects>\n" + toUtf8(message.toXmlString(3)) + "\t\t</DsObjects>\n");
    EXPECT_NE(text.find("\n\t\t\t<Message>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\t\t\t\t<Attachment>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("<Title>Sea &amp; sky</Title>"), std::string::npos) << text;
    // A generic route is written as its kind and address joined by a colon.
    EXPECT_NE(text.find("<Route>Email:bo@example.com</Route>"), std::string::npos) << text;
}
