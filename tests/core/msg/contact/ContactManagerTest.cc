// test-labels: msg-store
#include "core/msg/contact/ContactManager.h"
#include "support/MessagingTesting.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

using namespace tesvara;

namespace {

// Tests how contacts match search text, which key they sort by, and how the contact manager lists,
// merges and finds them. Person values are turned into contacts by makeContact; the plain tests
// call afterLoad and ask the contact directly, while the fixture's tests pass batches through hold
// to the one shared manager and read it back by iterator, local id or route. Listing gives nothing
// until logIn has run, which also adds the own contact shown as "me" in the expected orders.
struct Person {
    const wchar_t* nickname;
    const wchar_t* firstname;
    const wchar_t* lastname;
    int rank;
    std::vector<std::wstring> alt;
    const wchar_t* email;
};

// Builds the contact as it would arrive, before afterLoad; a test that queries the contact itself
// has to call that afterwards.
boost::shared_ptr<Contact> makeContact(uint64_t serverId, const Person& person)
{
    const boost::shared_ptr<Contact> made = boost::make_shared<Contact>();
    made->Id = serverId;
    made->Revision = 1;
    made->Nickname = person.nickname;
    made->Firstname = person.firstname;
    made->Lastname = person.lastname;
    made->Rank = person.rank;
    made->Alt = person.alt;
    // An empty address adds no route at all, instead of an e-mail route with nothing after its
    // kind. The pointer is read without a check, so pass L"" and not null.
    if (*person.email)
        made->Route.push_back(GenericRoute(GenericRoute::kEmailKind, person.email));
    return made;
}

// Nicknames (or the sort key where there is none) in the iterator's order.
std::vector<std::wstring> names(ContactManager::Iterator iterator)
{
    std::vector<std::wstring> result;
    // The key is taken with the first name first whatever the iterator's order. A listing by last
    // name therefore reads cleo, abe, bert, although it was ordered by Adams, Young, Zola.
    while (Contact* contact = iterator.next())
        result.push_back(contact->sortKey(true));
    return result;
}

class ContactManagerTest : public ::testing::Test {
protected:
    // Calls the manager's handler directly, so the contacts can be looked up as soon as this
    // returns; the snapshot test asks for the local id of 15 right after it.
    void hold(const std::vector<boost::shared_ptr<DsObject>>& batch)
    {
        DsObjectManager::Objects objects(batch);
        contacts->handleDsObjects(objects);
    }

    // Members are built in this order and destroyed in reverse, so the queue is there before the
    // reset and the manager lookup, and outlives the reset.
    ManualThreadQueue queue;
    test::MessagingReset reset;
    ContactManager* contacts = ContactManager::getInstance();
};

} // namespace

// A single word may start a name, an alternative name or an address. With two words, both must
// start a first or last name.
TEST(Contact, OneAndTwoWordQueries)
{
    const boost::shared_ptr<Contact> anna = makeContact(1, {L"", L"Anna", L"Berg", 0, {L"Nana"}, L"ab@example.com"});
    anna->afterLoad();
    struct Case {
        const wchar_t* query;
        bool matches;
        // Hits are counted even when the query fails as a whole: in "anna nana" the word anna
        // finds the first name and leaves one hit, but nana starts neither name, so the result is
        // false.
        size_t hits;
    } cases[] = {
        {L"an", true, 1},          // first name, ignoring case
        {L"BER", true, 1},         // last name
        {L"nan", true, 1},         // an alternative name
        {L"ab@", true, 1},         // an e-mail address
        {L"nna", false, 0},        // inside a name, not at its start
        {L"anna berg", true, 2},   // two names
        {L"berg anna", true, 2},   // in either order
        {L"anna anna", true, 2},   // the same name twice
        {L"anna nana", false, 1},  // alternative names do not count for two words
        {L"anna ab@", false, 1},   // nor addresses
        {L" anna", false, 0},      // a leading blank
        {L"anna berg x", false, 0},// three words
        {L"anna   ", true, 1},     // trailing blanks
        {L"", true, 1},            // the empty query
    };
    for (const Case& c : cases) {
        // A new list for each row keeps the hits of one query out of the next one's count.
        ContactMatches hits;
        EXPECT_EQ(anna->matches(c.query, hits), c.matches) << toUtf8(c.query);
        EXPECT_EQ(hits.size(), c.hits) << toUtf8(c.query);
    }
    ContactMatches hits;
    // Asserted because hits[0] is read next. The hit holds the whole name as it is spelled, not
    // the typed "ber", and leads back to the contact.
    ASSERT_TRUE(anna->matches(L"ber", hits));
    EXPECT_EQ(hits[0].text(), L"Berg");
    EXPECT_EQ(hits[0].contact(), anna);
}

// The key is the first text that is not empty among nickname, names, first alternative name and
// address. The flag only decides which name is tried first: Anna Berg gives anna or berg, while
// the nickname Zed gives zed both ways.
TEST(Contact, SortKeys)
{
    struct Case {
        Person person;
        const wchar_t* firstNameFirst;
        const wchar_t* lastNameFirst;
    } cases[] = {
        {{L"Zed", L"Anna", L"Berg", 0, {}, L""}, L"zed", L"zed"},
        {{L"", L"Anna", L"Berg", 0, {}, L""}, L"anna", L"berg"},
        {{L"", L"Anna", L"", 0, {}, L""}, L"anna", L"anna"},
        {{L"", L"", L"Berg", 0, {}, L""}, L"berg", L"berg"},
        {{L"", L"", L"", 0, {L"Nana", L"Other"}, L"x@example.com"}, L"nana", L"nana"},
        {{L"", L"", L"", 0, {}, L"X@Example.com"}, L"x@example.com", L"x@example.com"},
        {{L"", L"", L"", 0, {}, L""}, L"", L""},
        {{L"\u00c9mile", L"", L"", 0, {}, L""}, L"\u00c9mile", L"\u00c9mile"}, // A to Z only
    };
    for (const Case& c : cases) {
        const boost::shared_ptr<Contact> made = makeContact(1, c.person);
        made->afterLoad();
        EXPECT_EQ(made->sortKey(true), c.firstNameFirst);
        EXPECT_EQ(made->sortKey(false), c.lastNameFirst);
    }
}

// Of the five contacts, 14 has no key and 15 is made invisible, so neither is listed. Bert has
// rank 0 and is missing from the rank order only.
TEST_F(ContactManagerTest, SnapshotsPerKindWithTheOwnContact)
{
    hold({makeContact(11, {L"", L"Cleo", L"Adams", 3, {}, L""}),
          makeContact(12, {L"", L"Bert", L"Zola", 0, {}, L""}),
          makeContact(13, {L"", L"Abe", L"Young", 2, {}, L""}),
          makeContact(14, {L"", L"", L"", 5, {}, L""}), // no sort key: never listed
          makeContact(15, {L"Hidden", L"", L"", 1, {}, L""})});
    // The server id is turned into a local id first, since get takes local ids. It returns the
    // held contact itself, so later listings see the change.
    contacts->get(contacts->localIdOf(15))->Visible = false;
    EXPECT_TRUE(names(ContactManager::Iterator(ContactManager::Iterator::SORT_ID, L"")).empty())
        << "nobody is logged in";

    test::logIn(1000);
    struct Case {
        int kind;
        const wchar_t* query;
        // By id, cleo and the own contact change places, which leaves cleo last. In the name
        // orders the others stay sorted behind "me". With the query "b" the own contact does not
        // match and is left out as well.
        std::vector<std::wstring> order;
    } cases[] = {
        // Exchanged with the first: the first takes the own contact's place.
        {ContactManager::Iterator::SORT_ID, L"", {L"me", L"bert", L"abe", L"cleo"}},
        {ContactManager::Iterator::SORT_RANK, L"", {L"me", L"abe", L"cleo"}},
        {ContactManager::Iterator::SORT_FIRST_NAME, L"", {L"me", L"abe", L"bert", L"cleo"}},
        {ContactManager::Iterator::SORT_LAST_NAME, L"", {L"me", L"cleo", L"abe", L"bert"}},
        {ContactManager::Iterator::SORT_FIRST_NAME, L"b", {L"bert"}},
        {9, L"", {L"me", L"bert", L"abe", L"cleo"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(ContactManager::Iterator(c.kind, c.query)), c.order) << "kind " << c.kind << " query "
                                                                            << toUtf8(c.query);

    // By rank the own contact (rank 1) takes its place among the others.
    hold({makeContact(16, {L"Top", L"", L"", 0, {}, L""})});
    // Set on the held contact after delivery. A rank of -1 sorts before the own contact's 1, while
    // Bert's 0 is still left out: zero is unlisted, a negative rank is not.
    contacts->get(contacts->localIdOf(16))->Rank = -1;
    EXPECT_EQ(names(ContactManager::Iterator(ContactManager::Iterator::SORT_RANK, L"")),
              (std::vector<std::wstring>{L"top", L"me", L"abe", L"cleo"}));
}

// A repeated log-in of the same user keeps the own contact and its local id. Leaving the logged-in
// state drops it, so the next log-in gets a different id.
TEST_F(ContactManagerTest, TheOwnContactKeepsItsLocalIdAcrossLogins)
{
    const TQInt64 first = test::logIn(1000);
    const boost::shared_ptr<Contact> me = contacts->get(first);
    ASSERT_TRUE(me);
    EXPECT_EQ(me->Nickname, L"Me");
    EXPECT_EQ(me->Rank, 1);
    EXPECT_EQ(me->Revision, TQInt64(1));
    ASSERT_EQ(me->Route.size(), 1u);
    // The own contact's route is the bare kind with no address. FindByRoute relies on this when it
    // checks that a bad or empty address does not find the own contact.
    EXPECT_EQ(me->Route[0].address(), L"Email:");

    // Marks the list as loaded first, so that the false result after the second log-in shows a
    // change and not merely the starting state.
    contacts->load(true);
    EXPECT_EQ(test::logIn(1000), first) << "merged by server id";
    EXPECT_FALSE(contacts->isLoaded()) << "the next contact batch announces the whole list";

    LoginManager::getInstance()->setState(LoginManager::kNotLoggedIn);
    EXPECT_FALSE(contacts->get(first));
    EXPECT_NE(test::logIn(1000), first) << "made anew after a log-out";
}

TEST_F(ContactManagerTest, FindByRoute)
{
    // Logging in puts the own contact, with its empty e-mail route, among the candidates that the
    // bad and empty addresses must pass over.
    test::logIn(1000);
    hold({makeContact(21, {L"Ann", L"", L"", 0, {}, L"ann@example.com"}),
          makeContact(22, {L"Ann2", L"", L"", 0, {}, L"ann@example.com"}),
          makeContact(23, {L"Bob", L"", L"", 0, {}, L"bob@example.com"})});
    struct Case {
        const wchar_t* route;
        uint64_t serverId;
    } cases[] = {
        {L"Email:ann@example.com", 21},      // the first by local id
        {L"Email:Bob@Example.COM", 23},      // lowered by the e-mail check
        {L"Email:nobody@example.com", 0},
        {L"Email:not an address", 0},        // never the own contact's empty route
        {L"Email:", 0},
        {L"Phone:ann@example.com", 0},
    };
    for (const Case& c : cases) {
        const boost::shared_ptr<Contact> found = contacts->findByRoute(GenericRoute(c.route));
        // A null result is turned into an empty id, so the rows can write 0 for "nobody found".
        EXPECT_EQ(found ? found->Id : TQInt64(), TQInt64(c.serverId)) << toUtf8(c.route);
    }
}
