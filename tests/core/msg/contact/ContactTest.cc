// test-labels: msg-objects
#include "core/msg/contact/Contact.h"
#include "core/msg/contact/ContactRoute.h"
#include "core/msg/dsobject/Archive.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

using namespace tesvara;

// Tests how an e-mail address is picked out of text and how a contact uses it. An EmailRoute takes
// the first address it finds, lowered, or stays as it was when there is none. A contact holds
// general routes in Route and derives its e-mail routes from them in buildEmailRoutes or
// afterLoad. Of these two lists Route is the one that is marshalled, so a contact read from an
// archive has no e-mail routes until afterLoad has run.
TEST(EmailRoute, FindsTheFirstAddressLowerCased)
{
    struct Case {
        std::wstring text;
        std::wstring address;
    } cases[] = {
        {L"  Joe.Smith@Example.COM \t", L"joe.smith@example.com"},
        {L"ann@example.com, bob@example.org", L"ann@example.com"},
        {L"write to me at ann.b+tag%x-y@mail.example.co.uk today", L"ann.b+tag%x-y@mail.example.co.uk"},
        {L"ann!b@example.com", L"b@example.com"},
        {L"<ann@example.com>", L"ann@example.com"},
        {L"joe@example.museum", L"joe@example.muse"},
        {L"J\u00d6E@example.com", L"e@example.com"},
    };
    for (const Case& c : cases) {
        const EmailRoute route(c.text);
        EXPECT_EQ(route.address(), c.address) << toUtf8(c.text);
        EXPECT_TRUE(route.isValid());
    }
}

// The four refusals are a missing @, a domain without a dot, nothing before the @, and a last
// label of a single letter.
TEST(EmailRoute, RefusedAddressesAreLoggedAndLeaveTheRouteAsItWas)
{
    // Started before the first route is built, so that all four refusals are captured.
    test::LogLines log;
    const wchar_t* refused[] = {L"joe.example.com", L"joe@localhost", L"@example.com", L"joe@example.c"};
    for (const wchar_t* text : refused) {
        const EmailRoute route(text);
        EXPECT_EQ(route.address(), L"") << toUtf8(text);
        EXPECT_FALSE(route.isValid());
    }
    const std::vector<std::string> lines = log.matching("[error] Bad Email Address ");
    ASSERT_EQ(lines.size(), 4u);
    // The log line carries the refused text and the source file it came from; the number after the
    // colon is left open.
    EXPECT_NE(lines[0].find("[error] Bad Email Address joe.example.com"), std::string::npos);
    EXPECT_NE(lines[0].find("src/core/msg/contact/ContactRoute.cc:"), std::string::npos);

    // setEmail replaces the address only when it finds a new one, so failing text keeps the old
    // value. Four lines from the loop and one from "no address here" make the five counted below.
    EmailRoute kept(L"ann@example.com");
    kept.setEmail(L"no address here");
    EXPECT_EQ(kept.address(), L"ann@example.com");
    kept.setEmail(L"");
    EXPECT_EQ(kept.address(), L"ann@example.com");
    EXPECT_EQ(log.matching("Bad Email Address").size(), 5u) << "the empty text is not logged";
}

// The kind is compared with its case and with blanks counted. A route of another kind converts to
// an empty EmailRoute and leaves no error line, unlike a bad address of the right kind.
TEST(EmailRoute, OnlyTheExactEmailKindConverts)
{
    test::LogLines log;
    EXPECT_EQ(EmailRoute(GenericRoute(L"Email", L"Ann@Example.com")).address(), L"ann@example.com");
    EXPECT_EQ(EmailRoute(GenericRoute(L"email:ann@example.com")).address(), L"");
    EXPECT_EQ(EmailRoute(GenericRoute(L"EMAIL:ann@example.com")).address(), L"");
    EXPECT_EQ(EmailRoute(GenericRoute(L" Email:ann@example.com")).address(), L"");
    EXPECT_EQ(EmailRoute(GenericRoute(L"Phone:555")).address(), L"");
    EXPECT_FALSE(log.contains("Bad Email Address")) << "other kinds are not e-mail";
    // A general route's address includes its kind and a colon, while an EmailRoute's is the bare
    // address.
    EXPECT_EQ(GenericRoute(L"Email", L"a@b.cd").address(), L"Email:a@b.cd");
    EXPECT_FALSE(GenericRoute(L"").isValid());
}

// Each row empties the sources ahead of the one it names, and most leave later ones filled, so a
// changed order would show. Names keep their case here, unlike in sort keys.
TEST(Contact, DisplayNameChain)
{
    struct Case {
        const char* what;
        std::wstring nickname, firstname, lastname;
        std::vector<std::wstring> alt;
        std::wstring email;
        std::wstring shown;
    } cases[] = {
        {"nickname first", L"Jo", L"Joan", L"Doe", {L"J"}, L"j@example.com", L"Jo"},
        {"both names", L"", L"Joan", L"Doe", {L"J"}, L"j@example.com", L"Joan Doe"},
        {"first name", L"", L"Joan", L"", {L"J"}, L"", L"Joan"},
        {"last name", L"", L"", L"Doe", {L"J"}, L"", L"Doe"},
        {"first alternative", L"", L"", L"", {L"J", L"K"}, L"j@example.com", L"J"},
        {"e-mail address", L"", L"", L"", {}, L"J@Example.com", L"j@example.com"},
        {"nothing", L"", L"", L"", {}, L"", L""},
    };
    for (const Case& c : cases) {
        Contact contact(c.nickname, c.firstname, c.lastname, 0, L"", L"", L"", L"", true, c.alt, {});
        // displayName sees an address added this way without afterLoad. The check keeps an invalid
        // route out of the rows that have no address.
        if (!c.email.empty())
            contact.addEmailRoute(EmailRoute(c.email));
        EXPECT_EQ(contact.displayName(), c.shown) << c.what;
    }
}

TEST(Contact, EmailRoutesAreBuiltFromEmailKindRoutesAndAppended)
{
    test::LogLines log;
    Contact contact(L"", L"", L"", 0, L"", L"", L"", L"", true, {},
                    {GenericRoute(L"Email:Ann@Example.com"), GenericRoute(L"Phone:555"),
                     GenericRoute(L"Email:not an address"), GenericRoute(L"Email:bob@example.org")});
    // Two of the four routes are kept: the phone route is passed over silently, and the bad
    // address is logged and left out.
    contact.buildEmailRoutes();
    ASSERT_EQ(contact.emailRoutes().size(), 2u);
    EXPECT_EQ(contact.emailRoutes()[0].address(), L"ann@example.com");
    EXPECT_EQ(contact.emailRoutes()[1].address(), L"bob@example.org");
    EXPECT_EQ(log.matching("Bad Email Address").size(), 1u);

    // The list is added to and not cleared first, so two routes become four. Code that needs each
    // address once must build the list once.
    contact.afterLoad();
    EXPECT_EQ(contact.emailRoutes().size(), 4u) << "a second run lists each route again";

    EXPECT_TRUE(contact.hasEmailRoute(EmailRoute(L"ANN@example.com")));
    EXPECT_FALSE(contact.hasEmailRoute(GenericRoute(L"Email:ann@example.com"))) << "addresses compare exactly";
    EXPECT_FALSE(contact.hasEmailRoute(EmailRoute(L"carl@example.com")));

    const Contact copy(contact);
    EXPECT_EQ(copy.emailRoutes().size(), 4u) << "a copy keeps the e-mail routes";
}

TEST(Contact, AddedEmailRouteSurvivesMarshalling)
{
    Contact contact;
    contact.Revision = 1;
    contact.addEmailRoute(EmailRoute(L"Carl@Example.com"));
    ASSERT_EQ(contact.Route.size(), 1u);
    EXPECT_EQ(contact.Route[0].address(), L"Email:carl@example.com");

    Archive archive(true);
    contact.marshall(archive);
    // One archive serves both directions: it is made for writing and must be switched to reading
    // before unmarshall.
    archive.setMode(false);
    Contact readBack;
    readBack.unmarshall(archive);
    EXPECT_TRUE(readBack.emailRoutes().empty()) << "e-mail routes are not marshalled";
    readBack.afterLoad();
    ASSERT_EQ(readBack.emailRoutes().size(), 1u);
    EXPECT_EQ(readBack.emailRoutes()[0].address(), L"carl@example.com");
    // The local id travels in the archive, whereas an object read from the database gets a new
    // one.
    EXPECT_EQ(readBack.LocalId, contact.LocalId);
    EXPECT_EQ(readBack.typeName(), L"Contact");
}
