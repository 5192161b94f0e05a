// test-labels: msg-objects
#include "core/msg/contact/Contact.h"
#include "core/msg/db/DsObjectDb.h"
#include "core/msg/dsobject/Archive.h"
#include "core/msg/dsobject/DsObjectStore.h"
#include "core/msg/message/Attachment.h"
#include "core/msg/message/Message.h"
#include "core/msg/message/SendMessageW.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "platform/ie/CXmlDomDocument.h"
#include "support/Fixtures.h"
#include "support/LogLines.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace tesvara;

namespace {

// Opens in binary mode so that line ends reach the comparison as they are stored. A file that
// cannot be opened is reported by name, but the function goes on and returns empty text, so the
// caller's own comparison still runs.
std::wstring golden(const std::string& name)
{
    std::ifstream in(test::fixturePath("msg/" + name), std::ios::binary);
    EXPECT_TRUE(in.is_open()) << name;
    return fromUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Turns the text into UTF-8 bytes first, because the document parser is given a byte vector. XML
// that does not parse records a failure and gives a null pointer instead of ending the test;
// loadFromDom accepts null and then holds no entries.
boost::shared_ptr<DomNode> parseElement(const std::wstring& xml)
{
    const std::string bytes = toUtf8(xml);
    const boost::shared_ptr<DomDocument> document =
        CXmlDomDocument::parse(std::vector<char>(bytes.begin(), bytes.end()));
    EXPECT_TRUE(document) << bytes;
    return document ? document->documentElement() : boost::shared_ptr<DomNode>();
}

// The object read back from its XML as a reply carries it.
template <class T>
void readBack(const std::wstring& xml, T& object)
{
    // False makes this a reading archive. A storing one would take nothing from loadFromDom, and
    // unmarshall would leave the object as it was.
    Archive archive(false);
    archive.loadFromDom(parseElement(xml));
    object.unmarshall(archive);
}

// Gives one key per entry in the order of the container, so a key put twice appears twice and both
// sorting and repeats can be checked with one comparison.
std::vector<std::wstring> keysOf(const Archive& archive)
{
    std::vector<std::wstring> keys;
    for (const Archive::Entries::value_type& entry : archive.entries())
        keys.push_back(entry.first);
    return keys;
}

// The caller picks the local id, since a new object otherwise draws it from a process-wide counter
// and the expected text would depend on what ran before. The numbers 1, 2 and 3 differ from a new
// attachment's 3, 5 and 31, so a value read back can be told from an untouched one.
Attachment nested(uint64_t localId, const std::wstring& title, const std::wstring& thumbnail)
{
    Attachment a;
    a.LocalId = localId;
    a.Title = title;
    a.RoleType = 1;
    a.ContentType = 2;
    a.ContentSource = 3;
    a.ThumbnailUrls.push_back(thumbnail);
    return a;
}

} // namespace

TEST(Archive, ObjectsWriteTheirGoldenXml)
{
    // Ampersands stand in both a name and a URL to exercise the escaping. The routes use both
    // constructor forms: kind and address apart, and one joined text.
    Contact contact(L"Jo & Co", L"Joan", L"Doe", 2, L"http://example.com/p.jpg?s=1&t=2", L"", L"", L"", false,
                    {L"JD", L"Jojo"}, {GenericRoute(L"Email", L"joan@example.com"), GenericRoute(L"Phone:555")});
    // Replaces the counter's local id by a fixed one, so that the golden text does not depend on
    // how many objects were made earlier.
    contact.LocalId = 42;
    contact.Id = 7;
    contact.Revision = 3;
    EXPECT_EQ(contact.toXmlString(0), golden("contact.xml"));

    Message message;
    message.LocalId = 43;
    message.Id = 900;
    message.Revision = 5;
    message.MemOnly = true;
    message.Body = L"Hi <there> \"you\" 'all'";
    message.ThreadId = 77;
    // The trailing 0 is no recipient: marshall passes over it, so this list writes entries for 5
    // and 9 alone.
    message.RecipientId = {5, 9, 0};
    message.AttachmentId = {31};
    message.Timestamp = 1300000000;
    message.SenderId = 12;
    EXPECT_EQ(message.toXmlString(0), golden("message.xml"));

    Attachment attachment;
    attachment.LocalId = 44;
    attachment.Id = 300;
    attachment.Revision = 1;
    attachment.Title = L"Sunset \u00fcber Z\u00fcrich";
    attachment.ContentId = L"abc";
    attachment.Weblink = L"http://example.com/a?x=1&y=2";
    attachment.MimeType = L"image/jpeg";
    attachment.RoleType = -1;
    attachment.ContentType = 0;
    attachment.ContentSource = 12;
    // An empty URL between two real ones checks a gap inside a list, not just at its end.
    attachment.ThumbnailUrls = {L"http://example.com/t1.jpg", L"", L"http://example.com/t2.jpg"};
    attachment.MidResContentUrls = {L"http://example.com/m.jpg"};
    attachment.HiResContentUrls = {L"http://example.com/h.jpg"};
    EXPECT_EQ(attachment.toXmlString(0), golden("attachment.xml"));

    // Attachments reach the message in two ways: "One" through the constructor and "Two" through
    // the iterator range given to addAttachments. Both need fixed local ids, 46 and 47, for the
    // same reason as the message itself.
    SendMessageW outgoing(L"See these", 77, {5}, {31}, {GenericRoute(L"Email:ann@example.com")}, {},
                          {nested(46, L"One", L"http://example.com/1.jpg")});
    const std::vector<Attachment> more = {nested(47, L"Two", L"http://example.com/2.jpg")};
    outgoing.addAttachments(more.begin(), more.end());
    outgoing.LocalId = 45;
    outgoing.Id = 600;
    outgoing.Revision = 2;
    outgoing.Deleted = true;
    outgoing.MemOnly = true;
    outgoing.ParentId = 88;
    EXPECT_EQ(outgoing.toXmlString(0), golden("send-message.xml"));

    // The stream operator has to give the same XML as depth 0. The stream is narrow, so its bytes
    // are decoded from UTF-8 before they are compared.
    std::ostringstream streamed;
    streamed << contact;
    EXPECT_EQ(fromUtf8(streamed.str()), golden("contact.xml"));
}

TEST(Archive, DepthIndentsEveryLineAndEmptyArchivesWriteNothing)
{
    Attachment a = nested(46, L"One", L"http://example.com/1.jpg");
    std::wstring indented;
    // Derives the expected text from the depth 0 output by putting two tabs before each line, so
    // the element layout is not spelled out twice. getline strips the line end, hence the one
    // added back.
    std::wistringstream lines(a.toXmlString(0));
    for (std::wstring line; std::getline(lines, line);)
        indented += L"\t\t" + line + L"\n";
    EXPECT_EQ(a.toXmlString(2), indented);

    Archive untyped(true);
    untyped.putText(L"Body", L"x");
    EXPECT_EQ(untyped.toXml(0), L"") << "no type name";
    Archive empty(true);
    empty.setTypeName(L"Message");
    EXPECT_EQ(empty.toXml(0), L"") << "no entries";

    // A nested object that writes nothing is an entry, but no element.
    DsObjectStore blank(1, L"Contact", L"Nickname", L"");
    Archive parent(true);
    parent.setTypeName(L"Contact");
    parent.putText(L"Nickname", L"Ann");
    parent.putObject(L"Child", blank);
    // The count shows that the child was accepted as an entry, so its absence below comes from
    // toXml and not from putObject. The remaining Nickname line is indented by one tab inside its
    // parent.
    EXPECT_EQ(parent.entries().size(), 2u);
    EXPECT_EQ(parent.toXml(0), L"<Contact>\n\t<Nickname>Ann</Nickname>\n</Contact>\n");
}

TEST(Archive, KeysSortUpperCaseBeforeLowerCaseAndRepeatsKeepTheirOrder)
{
    Archive archive(true);
    archive.putText(L"b", L"1");
    archive.putText(L"Z", L"2");
    archive.putText(L"Ab", L"3");
    archive.putText(L"A", L"4");
    archive.putText(L"a", L"5");
    archive.putText(L"A", L"6");
    // Keys compare by character code: Z (90) comes before a (97), and "A" comes before "Ab"
    // because it is a prefix of it. The texts were put in a different order, so insertion order
    // cannot pass by chance.
    EXPECT_EQ(keysOf(archive), (std::vector<std::wstring>{L"A", L"A", L"Ab", L"Z", L"a", L"b"}));
    std::vector<std::wstring> repeated;
    // The entries under "A" were put as 4 and then 6, with others between them. List fields rely
    // on this, since each element is an entry of its own under the same key.
    archive.getTextList(L"A", repeated);
    EXPECT_EQ(repeated, (std::vector<std::wstring>{L"4", L"6"}));
}

TEST(Archive, RecipientListsWriteNonZeroIdsAndReadByAppending)
{
    Message message;
    message.RecipientId = {5, 9, 0};
    Archive archive(true);
    message.marshall(archive);
    std::vector<std::wstring> texts;
    archive.getTextList(L"RecipientId", texts);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"5", L"9"}));

    // Switching the mode keeps the entries, so what was just marshalled can be read back without
    // going through XML.
    archive.setMode(false);
    Message empty;
    empty.unmarshall(archive);
    EXPECT_EQ(empty.RecipientId, (std::vector<TQInt64>{5, 9}));

    Message holding;
    // The 7 already held stays in front of the 5 and 9 that are read. Reading the same archive
    // twice into one object would therefore repeat its recipients.
    holding.RecipientId = {7};
    holding.unmarshall(archive);
    EXPECT_EQ(holding.RecipientId, (std::vector<TQInt64>{7, 5, 9})) << "lists are not cleared first";

    archive.setMode(true);
    Message untouched;
    untouched.RecipientId = {7};
    untouched.unmarshall(archive);
    EXPECT_EQ(untouched.RecipientId, (std::vector<TQInt64>{7})) << "a storing archive is not read";
}

TEST(Archive, ScalarsReadTheFirstEntryAndKeepTheirValueWhenAbsent)
{
    Archive archive(false);
    archive.loadFromDom(parseElement(L"<Contact><Rank>12a</Rank><Nickname>One</Nickname>"
                                     L"<Nickname>Two</Nickname><Id>-4</Id></Contact>"));
    Contact contact;
    // These values are set beforehand so that a kept field can be told from a reset one. Rank and
    // Id have unusable entries and fall to 0 from 8 and 3, while Firstname and Revision have no
    // entry and keep theirs.
    contact.Firstname = L"Kept";
    contact.Rank = 8;
    contact.Id = 3;
    contact.Revision = 6;
    contact.unmarshall(archive);
    EXPECT_EQ(contact.Nickname, L"One");
    EXPECT_EQ(contact.Firstname, L"Kept");
    EXPECT_EQ(contact.Rank, 0) << "not a number";
    EXPECT_EQ(contact.Id, TQInt64()) << "no negative identifiers";
    EXPECT_EQ(contact.Revision, TQInt64(6));
    EXPECT_TRUE(contact.Visible) << "no Visible entry";

    Archive ints(false);
    ints.loadFromDom(parseElement(L"<Attachment><RoleType>-2</RoleType></Attachment>"));
    Attachment attachment;
    attachment.unmarshall(ints);
    // A plain int field accepts a minus sign, unlike the identifier above, which turns -4 into 0.
    // ContentType has no entry and keeps its starting 5.
    EXPECT_EQ(attachment.RoleType, -2);
    EXPECT_EQ(attachment.ContentType, 5);
}

TEST(Archive, FlagsAndVisible)
{
    // Deleted uses the flag form, Visible the bool form; both read alike.
    struct Case {
        const wchar_t* text; // null: no entry
        // The starting value matters because just the exact texts "true" and "false" change a
        // flag. "TRUE", "1" and a missing entry are tried from both starting values to show that
        // they keep the old one and do not clear it.
        bool before;
        bool after;
    } cases[] = {
        {L"true", false, true},   {L"false", true, false}, {L"TRUE", false, false},
        {L"TRUE", true, true},    {L"1", false, false},    {L"1", true, true},
        {L"yes", true, true},     {nullptr, true, true},   {nullptr, false, false},
    };
    for (const Case& c : cases) {
        const std::wstring value = c.text ? c.text : L"";
        const std::wstring xml = c.text ? L"<Contact><Deleted>" + value + L"</Deleted><Visible>" + value +
                                              L"</Visible></Contact>"
                                        : L"<Contact><Nickname>x</Nickname></Contact>";
        Contact contact;
        contact.Deleted = c.before;
        contact.Visible = c.before;
        readBack(xml, contact);
        EXPECT_EQ(contact.Deleted, c.after) << toUtf8(value) << " " << c.before;
        EXPECT_EQ(contact.Visible, c.after) << toUtf8(value) << " " << c.before;
    }

    Contact shown;
    Archive clear(true);
    shown.marshall(clear);
    EXPECT_EQ(clear.entries().count(L"Deleted"), 0u);
    EXPECT_EQ(clear.entries().count(L"MemOnly"), 0u);
    EXPECT_EQ(clear.entries().find(L"Visible")->second.text(), L"true") << "Visible is always written";
    // Visible starts as true and a missing entry leaves it alone, so false has to be written out.
    // Otherwise a hidden contact would be visible again after being read into a new object.
    shown.Visible = false;
    Archive hidden(true);
    shown.marshall(hidden);
    EXPECT_EQ(hidden.entries().find(L"Visible")->second.text(), L"false");
}

TEST(Archive, TextsSurviveTheirXmlRoundTrip)
{
    struct Case {
        std::wstring body;
        // Differs from body where the body already holds entity text. "Tom &amp; Jerry" has its
        // ampersand escaped on writing, comes out of the parser as it was sent, and then loses one
        // more level in the second decoding, leaving "Tom & Jerry".
        std::wstring readBack;
    } cases[] = {
        {L"a < b & \"c\" > 'd'", L"a < b & \"c\" > 'd'"},
        {L"\u65e5\u672c \u00e9\U0001F600", L"\u65e5\u672c \u00e9\U0001F600"},
        // The document decodes the escaping; the entity is then decoded again.
        {L"Tom &amp; Jerry", L"Tom & Jerry"},
        {L"&lt;b&gt;", L"<b>"},
        // An ampersand that starts none of the entities keeps the text as is.
        {L"&amp; &copy;", L"&amp; &copy;"},
    };
    for (const Case& c : cases) {
        Message sent;
        sent.Body = c.body;
        Message received;
        readBack(sent.toXmlString(0), received);
        EXPECT_EQ(received.Body, c.readBack) << toUtf8(c.body);
    }
}

TEST(Archive, LoadFromDomTakesOneLevelOfNamedTexts)
{
    // Mixes what is kept with what is dropped. The attribute, the comment, the stray text, the two
    // empty elements, the blank Icon and LocalId leave no entry; both Alt elements, Id, Nickname
    // and Route do.
    const std::wstring xml = L"<Contact attr=\"x\">\n"
                             L"  <Nickname>Ann</Nickname>\n"
                             L"  <!-- a comment -->\n"
                             L"  stray text\n"
                             L"  <Firstname></Firstname>\n"
                             L"  <Lastname/>\n"
                             L"  <Icon>   </Icon>\n"
                             L"  <Alt>A</Alt><Alt>B</Alt>\n"
                             L"  <Route><Kind>Email:</Kind><Value>x@example.com</Value></Route>\n"
                             L"  <LocalId>5</LocalId>\n"
                             L"  <Id>12</Id>\n"
                             L"</Contact>";
    Archive archive(false);
    archive.loadFromDom(parseElement(xml));
    EXPECT_EQ(keysOf(archive), (std::vector<std::wstring>{L"Alt", L"Alt", L"Id", L"Nickname", L"Route"}));
    for (const Archive::Entries::value_type& entry : archive.entries())
        EXPECT_TRUE(entry.second.isText());
    // Route has child elements but becomes a single text: the texts of Kind and Value are run
    // together, "Email:" followed by the address. No nested archive is made for it.
    EXPECT_EQ(archive.entries().find(L"Route")->second.text(), L"Email:x@example.com");
    EXPECT_EQ(archive.typeName(), L"") << "the element's own name is the caller's";

    // A reply does not choose the local identity of what it carries.
    Contact contact;
    // Remembers the id drawn at construction, which the 5 in the XML must not replace.
    const TQInt64 localId = contact.LocalId;
    contact.unmarshall(archive);
    EXPECT_EQ(contact.LocalId, localId);
    EXPECT_EQ(contact.Id, TQInt64(12));
    contact.afterLoad();
    // An assertion, because the next line indexes the list. The typed route gives the address
    // without the "Email:" in front of it.
    ASSERT_EQ(contact.emailRoutes().size(), 1u);
    EXPECT_EQ(contact.emailRoutes()[0].address(), L"x@example.com");

    Archive storing(true);
    storing.loadFromDom(parseElement(xml));
    EXPECT_TRUE(storing.entries().empty()) << "a storing archive takes nothing";
    Archive none(false);
    // A null element is what parseElement returns for text that does not parse, so it has to end
    // in an empty archive and not in a crash.
    none.loadFromDom(boost::shared_ptr<DomNode>());
    EXPECT_TRUE(none.entries().empty());
}

TEST(Archive, NestedAttachmentsReadBackFromTheArchive)
{
    SendMessageW outgoing(L"b", 1, {}, {}, {}, {},
                          {nested(46, L"One", L"http://example.com/1.jpg"), nested(47, L"Two", L"")});
    outgoing.Attachment[1].RoleType = 3;
    outgoing.Attachment[1].ContentType = 0;
    Archive archive(true);
    outgoing.marshall(archive);
    // Puts a text under the same key as the nested attachments, so the list reader has to tell the
    // two sorts of entry apart.
    archive.putText(L"Attachment", L"a leaf");
    archive.setMode(false);
    for (const Archive::Entries::value_type& entry : archive.entries()) {
        // A nested archive has a mode of its own. Were it left storing, unmarshalling from it
        // would read nothing and the attachments would keep their starting values.
        if (!entry.second.isText()) {
            EXPECT_FALSE(entry.second.child()->isStoring()) << "setMode reaches nested archives";
        }
    }

    // Starts with one default attachment at index 0, so the two that are read land at 1 and 2 and
    // the size becomes 3.
    std::vector<Attachment> attachments(1);
    archive.getAttachmentList(L"Attachment", attachments);
    ASSERT_EQ(attachments.size(), 3u) << "appended; the text leaf skipped";
    EXPECT_EQ(attachments[1].Title, L"One");
    // The local id is read here, although loadFromDom drops it: this archive was filled by
    // marshall and never passed through XML.
    EXPECT_EQ(attachments[1].LocalId, TQInt64(46));
    EXPECT_EQ(attachments[2].Title, L"Two");
    EXPECT_EQ(attachments[2].RoleType, 3);
    EXPECT_EQ(attachments[2].ContentType, 5) << "0 is not written, so the unset kind stays";
    EXPECT_TRUE(attachments[2].ThumbnailUrls.empty());

    Attachment first;
    // With several objects under one key, getObject takes the first.
    archive.getObject(L"Attachment", first);
    EXPECT_EQ(first.Title, L"One");
}

TEST(Archive, RoutesAndDebugText)
{
    Archive archive(true);
    archive.setTypeName(L"Contact");
    // The empty route in the middle leaves no entry, so two of the three are written.
    archive.putRouteList(L"Route", {GenericRoute(L"Email:Ann@Example.com"), GenericRoute(L""), GenericRoute(L"x")});
    Attachment child = nested(46, L"One", L"t");
    archive.putObject(L"Attachment", child);
    archive.putInt(L"Rank", -3);

    std::ostringstream text;
    archive.debugText(text);
    // Entries follow key order, each as key, colon, value and a comma. A nested archive prints its
    // own entries and line end first, which is why a comma stands alone after the inner line
    // break. The type name set above does not appear.
    EXPECT_EQ(text.str(), "Attachment: ContentSource: 3, ContentType: 2, LocalId: 46, RoleType: 1, "
                          "ThumbnailUrls: t, Title: One, \n, Rank: -3, Route: Email:Ann@Example.com, Route: x, \n");

    archive.setMode(false);
    std::vector<GenericRoute> routes;
    archive.getRouteList(L"Route", routes);
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].address(), L"Email:Ann@Example.com");
    std::vector<EmailRoute> stored;
    // Nothing is filtered or cut here: "x" becomes an email route too, and the first address keeps
    // its "Email:".
    archive.getEmailRouteList(L"Route", stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].address(), L"Email:Ann@Example.com") << "taken as it stands";
}

TEST(Archive, StoreOfADeletedObjectOnlyRemovesItsRows)
{
    // Declared before the database, so it is destroyed after it and the directory outlasts the
    // open file.
    test::TempDir dir;
    DsObjectDb db(fromUtf8(dir.file("objects.db")));
    // The previous instance is kept and put back at the end, because the database is a local
    // variable and the global pointer must not outlive it.
    DsObjectDb* previous = DsObjectDb::setInstanceForTesting(&db);
    test::LogLines log;
    Archive deleted(false);
    deleted.loadFromDom(parseElement(L"<Message><Deleted>true</Deleted><Id>600</Id></Message>"));
    deleted.store(600, L"Message");
    EXPECT_TRUE(log.contains("[debug] 600 has been deleted"));

    Archive notDeleted(false);
    // "1" leaves the Deleted flag alone when an object is read, and store applies the same exact
    // match to the entry's text.
    notDeleted.loadFromDom(parseElement(L"<Message><Deleted>1</Deleted><Id>601</Id></Message>"));
    notDeleted.store(601, L"Message");
    EXPECT_FALSE(log.contains("601 has been deleted")) << "only \"true\" deletes";
    DsObjectDb::setInstanceForTesting(previous);
}
