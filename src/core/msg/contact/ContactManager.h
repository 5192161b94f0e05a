#pragma once

#include "core/msg/contact/Contact.h"
#include "core/msg/dsobject/DsObjectManagerT.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

// The user's address book in memory: every contact the service sent or the
// local store gave back, and the user's own contact ("Me"), which the
// program makes at login.
class ContactManager : public DsObjectSingletonManagerT<Contact, ContactManager> {
public:
    // A snapshot of the visible contacts that match a query, in the order of
    // its kind; it keeps them alive and does not follow later changes. Empty
    // while nobody is logged in.
    class Iterator {
    public:
        enum Kind {
            // Ascending local id, the own contact first.
            SORT_ID = 0,
            // Ranked contacts only, by rank then local id.
            SORT_RANK = 1,
            // The own contact first, the rest by sortKey(true).
            SORT_FIRST_NAME = 2,
            // The own contact first, the rest by sortKey(false).
            SORT_LAST_NAME = 3,
        };

        // Any other kind selects as SORT_ID and does not sort.
        Iterator(int kind, const std::wstring& query);

        // The contact at the cursor, which then advances; null at the end.
        Contact* next();

    private:
        std::vector<boost::shared_ptr<Contact>> contacts_;
        size_t cursor_ = 0;
    };

    // The user's own contact for the user id: "Me", rank 1, revision 1, and
    // one e-mail route with an empty address.
    static boost::shared_ptr<Contact> createMyContact(const TQInt64& userId);
    // Applies the own contact (keeping its local id when it is still held)
    // and clears the loaded flag, so that the first contact batch after the
    // login announces the whole list.
    void ensureMyContact(const TQInt64& userId);

    // The first contact, by ascending local id, that has the route's e-mail
    // address among its e-mail routes; empty when none has, and always for a
    // route that holds no e-mail address (the own contact's empty route
    // must never take a mistyped address).
    boost::shared_ptr<Contact> findByRoute(const GenericRoute& route) const;

    // Asks the service to delete the held contacts of these local ids that
    // it knows; nothing when none.
    void deleteContacts(const std::vector<TQInt64>& localIds);
    // Asks the service to add the contacts; one whose service id is set, or
    // whose e-mail address a held contact has, becomes an edit of that one
    // instead.
    void addContacts(const std::vector<Contact>& contacts);

private:
    friend class DsObjectSingletonManagerT<Contact, ContactManager>;
    ContactManager() {}
};

// Ranked contacts (rank not 0) first, by ascending rank; then the others;
// equal ranks by ascending local id.
bool compareContactsByRank(const boost::shared_ptr<Contact>& a, const boost::shared_ptr<Contact>& b);

} // namespace tesvara
